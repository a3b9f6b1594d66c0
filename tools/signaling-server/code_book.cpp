#include "tools/signaling-server/code_book.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <stdexcept>

#include <utf8.h>

#include "tools/signaling-server/digit_value.h"

namespace signaling_server {
namespace {

constexpr std::uint32_t kLowest = 100000000;  // the smallest nine-digit number
constexpr std::uint32_t kSpan = 900000000;    // how many nine-digit numbers there are
// Draws at or above this are refused, so that every code is equally likely.
constexpr std::uint64_t kFairLimit = (std::uint64_t{1} << 32) / kSpan * kSpan;

// The characters a copy of a code may carry around and between its digits:
// those that show as blank space (Unicode White_Space) and those that show as
// nothing (Unicode Default_Ignorable_Code_Point), merged, in order. Checked
// against Perl's Unicode 14 tables:
//   /[\p{White_Space}\p{Default_Ignorable_Code_Point}]/
struct Range {
  std::uint32_t first, last;
};
constexpr Range kBlankOrInvisible[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F},
    {0x061C, 0x061C}, {0x115F, 0x1160}, {0x1680, 0x1680}, {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2000, 0x200F},
    {0x2028, 0x202F}, {0x205F, 0x206F}, {0x3000, 0x3000}, {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

bool BlankOrInvisible(std::uint32_t c) {
  const auto after = std::upper_bound(std::begin(kBlankOrInvisible), std::end(kBlankOrInvisible), c,
                                      [](std::uint32_t value, const Range& r) { return value < r.first; });
  return after != std::begin(kBlankOrInvisible) && c <= std::prev(after)->last;
}

std::uint32_t DrawFromDevice() {
  static std::random_device device;
  return static_cast<std::uint32_t>(device());
}

}  // namespace

CodeBook::CodeBook(Draw draw) : draw_(draw ? std::move(draw) : Draw(DrawFromDevice)) {}

std::string CodeBook::Take() {
  for (int i = 0; i < kMaxDraws; ++i) {
    const std::uint32_t value = draw_();
    if (value >= kFairLimit) continue;
    std::string code = std::to_string(kLowest + value % kSpan);
    if (held_.insert(code).second) return code;
  }
  throw std::runtime_error("no free connection code after " + std::to_string(kMaxDraws) + " draws");
}

void CodeBook::Release(const std::string& code) {
  if (held_.erase(code) == 0) return;
  const auto names = names_of_.find(code);
  if (names == names_of_.end()) return;
  for (const std::string& name : names->second) joined_.erase(name);
  names_of_.erase(names);
}

bool CodeBook::Join(const std::string& name, const std::string& holder) {
  if (!Held(holder) || name.empty() || name.size() > kMaxNameBytes || AsCode(name)) return false;
  const bool printable = std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  if (!printable) return false;
  const auto it = joined_.find(name);
  if (it != joined_.end() && it->second == holder) return true;
  std::set<std::string>& names = names_of_[holder];
  if (names.size() >= kMaxNamesPerHolder) {
    if (names.empty()) names_of_.erase(holder);
    return false;
  }
  names.insert(name);
  if (it == joined_.end()) {
    joined_.emplace(name, holder);
    return true;
  }
  // The name moves to its new holder.
  const auto before = names_of_.find(it->second);
  if (before != names_of_.end()) {
    before->second.erase(name);
    if (before->second.empty()) names_of_.erase(before);
  }
  it->second = holder;
  return true;
}

std::optional<std::string> CodeBook::Joined(const std::string& name) const {
  const auto it = joined_.find(name);
  if (it == joined_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> CodeBook::Find(const std::string& target) const {
  if (auto code = AsCode(target)) {
    if (Held(*code)) return code;
    return std::nullopt;
  }
  return Joined(target);
}

bool IsCode(const std::string& text) {
  if (text.size() != static_cast<std::size_t>(CodeBook::kDigits) || text[0] == '0') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::string> AsCode(const std::string& text) {
  if (text.size() > CodeBook::kMaxNameBytes || !utf8::is_valid(text.begin(), text.end())) return std::nullopt;
  std::string digits;
  for (auto it = text.begin(); it != text.end();) {
    const std::uint32_t c = utf8::unchecked::next(it);
    if (BlankOrInvisible(c)) continue;
    const int digit = DigitValue(c);
    if (digit < 0 || digits.size() == static_cast<std::size_t>(CodeBook::kDigits)) return std::nullopt;
    digits += static_cast<char>('0' + digit);
  }
  if (!IsCode(digits)) return std::nullopt;
  return digits;
}

}  // namespace signaling_server
