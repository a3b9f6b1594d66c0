#pragma once

// Dense per-process numbers for event types: the first type asked for gets 0,
// the next new one 1, and so on. Safe for concurrent first use.

#include <cstdint>

namespace vuri {
namespace farhand {
namespace detail {

// Draws the next number from the process-wide counter.
std::uint32_t NextEventTypeIndex() noexcept;

}  // namespace detail

template <class E>
std::uint32_t EventTypeIndex() noexcept {
  static const std::uint32_t index = detail::NextEventTypeIndex();
  return index;
}

}  // namespace farhand
}  // namespace vuri
