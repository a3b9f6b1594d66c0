#include "base/strings/string_arena.h"

#include <cstring>

#include "base/codecs/throw_helpers.h"

namespace vuri {
namespace sp {
namespace detail {

namespace {

uint64_t MakeHandle(uint16_t block, uint64_t slot, uint64_t length) {
  return static_cast<uint64_t>(block) | (slot << 16) | (length << 32);
}

}  // namespace

StringArena::StringArena() : StringArena(Limits()) {}

StringArena::StringArena(const Limits& limits) : limits_(limits) {
  if (limits_.max_blocks >= kEmptyBlock || limits_.block_size > 65536 || limits_.block_size < 2 ||
      limits_.max_overflow > 65536)
    vuri::detail::ThrowError(L"StringArena: limits do not fit the handle fields");
  own_.chars.reset(new wchar_t[limits_.block_size]);
}

StringArena::~StringArena() = default;

uint64_t StringArena::Put(Block& b, uint16_t number, StringView text) {
  uint64_t slot = b.used;
  if (!text.empty()) std::memcpy(b.chars.get() + slot, text.data(), text.size() * sizeof(wchar_t));
  b.chars[slot + text.size()] = 0;
  b.used += static_cast<uint32_t>(text.size() + 1);
  return MakeHandle(number, slot, text.size());
}

uint64_t StringArena::Store(StringView text) {
  const uint64_t n = text.size();
  if (n < limits_.block_size) {
    if (Fits(own_, n)) return Put(own_, kOwnBlock, text);
    for (size_t i = 0; i < blocks_.size(); ++i)
      if (Fits(*blocks_[i], n)) return Put(*blocks_[i], static_cast<uint16_t>(i), text);
    if (blocks_.size() < limits_.max_blocks) {
      Block block;
      block.chars.reset(new wchar_t[limits_.block_size]);
      blocks_.reserve(blocks_.size() + 1);
      further_.push_back(std::move(block));
      blocks_.push_back(&further_.back());
      return Put(further_.back(), static_cast<uint16_t>(blocks_.size() - 1), text);
    }
  }
  // The overflow index has 16 bits and the length 32: refuse what would wrap
  // into a handle of another text.
  if (overflow_.size() >= limits_.max_overflow)
    vuri::detail::ThrowError(L"StringArena: the overflow list of the string pool is full");
  if (n > 0xFFFFFFFFull) vuri::detail::ThrowError(L"StringArena: the text is too long for the string pool");
  overflow_.reserve(overflow_.size() + 1);
  overflow_.push_back(std::make_unique<std::wstring>(text.data(), text.size()));
  return MakeHandle(kOverflowBlock, overflow_.size() - 1, n);
}

StringView StringArena::Resolve(uint64_t handle) const {
  const uint16_t block = static_cast<uint16_t>(handle & 0xFFFF);
  const uint64_t slot = (handle >> 16) & 0xFFFF;
  const uint64_t length = handle >> 32;
  if (block == kEmptyBlock) return StringView();
  if (block == kOverflowBlock) return StringView(overflow_[slot]->data(), length);
  if (block == kOwnBlock) return StringView(own_.chars.get() + slot, length);
  return StringView(blocks_[block]->chars.get() + slot, length);
}

}  // namespace detail
}  // namespace sp
}  // namespace vuri
