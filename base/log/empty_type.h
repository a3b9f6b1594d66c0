#pragma once

// The "empty" value of variant-like types: present, but without content.
// All empties are equal.

namespace vuri {

struct EmptyType {
  bool operator==(const EmptyType&) const noexcept { return true; }
  bool operator!=(const EmptyType&) const noexcept { return false; }
};

}  // namespace vuri
