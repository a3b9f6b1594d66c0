#pragma once

// Signed 64-bit counts with three special values (plus infinity, minus
// infinity, not-a-number), shared by every microsecond and day count of the
// date and time types, and the rules by which they add, subtract and compare.

#include <cstdint>
#include <limits>

namespace vuri {
namespace ticks {

constexpr std::int64_t kPosInfinity = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kNegInfinity = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kNotANumber = std::numeric_limits<std::int64_t>::max() - 1;

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::int64_t kMicrosecondsPerMinute = 60 * kMicrosecondsPerSecond;
constexpr std::int64_t kMicrosecondsPerHour = 60 * kMicrosecondsPerMinute;
constexpr std::int64_t kMicrosecondsPerDay = 24 * kMicrosecondsPerHour;

constexpr bool IsSpecial(std::int64_t v) {
  return v == kPosInfinity || v == kNegInfinity || v == kNotANumber;
}

// Plain 64-bit arithmetic that wraps instead of overflowing.
constexpr std::int64_t WrapAdd(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t WrapSub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
constexpr std::int64_t WrapMul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
constexpr std::int32_t WrapMul32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// The low 32 bits as a signed number.
constexpr std::int32_t Low32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Sum: not-a-number absorbs everything, opposite infinities give
// not-a-number, an infinity absorbs finite operands.
constexpr std::int64_t Add(std::int64_t a, std::int64_t b) {
  if (!IsSpecial(a) && !IsSpecial(b)) return WrapAdd(a, b);
  if (a == kNotANumber || b == kNotANumber) return kNotANumber;
  if (IsSpecial(a) && IsSpecial(b)) return a == b ? a : kNotANumber;
  return IsSpecial(a) ? a : b;
}

// Difference: subtracting an infinity gives the opposite infinity.
constexpr std::int64_t Sub(std::int64_t a, std::int64_t b) {
  if (!IsSpecial(a) && !IsSpecial(b)) return WrapSub(a, b);
  if (a == kNotANumber || b == kNotANumber) return kNotANumber;
  if (IsSpecial(a) && IsSpecial(b)) return a != b ? a : kNotANumber;
  if (IsSpecial(a)) return a;
  return b == kPosInfinity ? kNegInfinity : kPosInfinity;
}

// Negation: infinities swap, not-a-number stays.
constexpr std::int64_t Negate(std::int64_t v) {
  if (v == kPosInfinity) return kNegInfinity;
  if (v == kNegInfinity) return kPosInfinity;
  if (v == kNotANumber) return kNotANumber;
  return WrapSub(0, v);
}

constexpr bool Equal(std::int64_t a, std::int64_t b) { return a == b; }

// False when either side is not-a-number; minus infinity lowest, plus
// infinity highest.
constexpr bool Less(std::int64_t a, std::int64_t b) {
  if (a == kNotANumber || b == kNotANumber) return false;
  return a < b;
}

}  // namespace ticks
}  // namespace vuri
