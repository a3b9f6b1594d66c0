#pragma once

// The order of wide texts used by field values: character by character by
// the characters' code values taken as unsigned 32-bit numbers; when the
// common part is equal, the shorter text first. No locale, no case folding.

#include <cstdint>
#include <string>

namespace vuri {
namespace detail {

inline bool WideLess(const std::wstring& a, const std::wstring& b) noexcept {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<uint32_t>(a[i]);
    const auto cb = static_cast<uint32_t>(b[i]);
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

}  // namespace detail
}  // namespace vuri
