#pragma once

#include <cstdint>

namespace vuri {

// The mask of bit number n (taken modulo 32) of a 32-bit flag set.
constexpr uint32_t b2m(unsigned long n) noexcept { return uint32_t{1} << (n & 31u); }

}  // namespace vuri
