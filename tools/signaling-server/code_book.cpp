#include "tools/signaling-server/code_book.h"

#include <random>
#include <stdexcept>

namespace signaling_server {
namespace {

constexpr std::uint32_t kLowest = 100000000;  // the smallest nine-digit number
constexpr std::uint32_t kSpan = 900000000;    // how many nine-digit numbers there are
// Draws at or above this are refused, so that every code is equally likely.
constexpr std::uint64_t kFairLimit = (std::uint64_t{1} << 32) / kSpan * kSpan;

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

void CodeBook::Release(const std::string& code) { held_.erase(code); }

bool IsCode(const std::string& text) {
  if (text.size() != static_cast<std::size_t>(CodeBook::kDigits) || text[0] == '0') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace signaling_server
