#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace sp {
namespace detail {

// Append-only store of the string pool's fast allocation strategy. Texts are
// copied, each followed by a zero character, into blocks of wide-character
// slots: the arena's own block first, then the further blocks in the order they
// were made, then a new block; texts too long for a block, and texts arriving
// when no further block may be made, go to an overflow list. Nothing is freed
// before the arena is destroyed, so views of stored texts stay valid.
//
// The place of a text is a 64-bit handle: bits 0-15 the block (kOwnBlock,
// kOverflowBlock or the number of a further block), bits 16-31 the first slot
// (for the overflow list, the index in the list), bits 32-63 the length. When a
// text cannot be given a handle that names it alone (the overflow index or the
// length would not fit its field), Store refuses with an error and changes
// nothing, so a handle never names another text.
//
// Not thread-safe: the pool calls it under its lock.
class VURI_EXPORT StringArena {
 public:
  static constexpr uint16_t kOwnBlock = 0xFFFF;
  static constexpr uint16_t kOverflowBlock = 0xFFFE;
  static constexpr uint16_t kEmptyBlock = 0xFFF6;  // a handle without characters

  struct Limits {
    uint32_t block_size = 32768;        // slots per block
    uint32_t max_blocks = 32768;        // further blocks
    uint64_t max_overflow = 65536;      // overflow texts addressable by 16 bits
  };

  StringArena();
  // Smaller limits let tests reach the edges; max_blocks must stay below
  // kEmptyBlock, block_size at most 65536 and max_overflow at most 65536.
  explicit StringArena(const Limits& limits);
  ~StringArena();
  StringArena(const StringArena&) = delete;
  StringArena& operator=(const StringArena&) = delete;

  // Copies the text into the arena and returns its handle. Throws
  // vuri::Exception when the text cannot be addressed; the arena is then unchanged.
  uint64_t Store(StringView text);

  // The text a handle names; empty for a kEmptyBlock handle. The handle must
  // have come from this arena's Store.
  StringView Resolve(uint64_t handle) const;

  size_t BlockCount() const noexcept { return blocks_.size(); }
  size_t OverflowCount() const noexcept { return overflow_.size(); }

 private:
  struct Block {
    std::unique_ptr<wchar_t[]> chars;
    uint32_t used = 0;
  };
  bool Fits(const Block& b, uint64_t n) const noexcept { return b.used + n + 1 < limits_.block_size; }
  static uint64_t Put(Block& b, uint16_t number, StringView text);

  Limits limits_;
  Block own_;
  std::list<Block> further_;
  std::vector<Block*> blocks_;  // further blocks by number
  std::vector<std::unique_ptr<std::wstring>> overflow_;
};

}  // namespace detail
}  // namespace sp
}  // namespace vuri
