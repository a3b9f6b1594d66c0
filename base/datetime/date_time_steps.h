#pragma once

// Step literals from which durations are written in code, such as
// {10, TimeSteps::Milliseconds} or {1, DateSteps::Days}. The step kinds of all
// enumerations share one numbering.

#include <cstdint>

namespace vuri {

struct DateSteps {
  enum Kind : std::int32_t { Years = 0, Months = 1, Days = 2 };
};

struct TimeSteps {
  enum Kind : std::int32_t {
    Hours = 3,
    Minutes = 4,
    Seconds = 5,
    Milliseconds = 6,
    Microseconds = 7,
    Nanoseconds = 8
  };
};

struct DateTimeSteps {
  enum Kind : std::int32_t {
    Years = 0,
    Months = 1,
    Days = 2,
    Hours = 3,
    Minutes = 4,
    Seconds = 5,
    Milliseconds = 6,
    Microseconds = 7,
    Nanoseconds = 8
  };
};

struct FractionalSteps {
  enum Kind : std::int32_t { Milliseconds = 6, Microseconds = 7, Nanoseconds = 8, Fraction = 9 };
};

// A number of steps of one unit.
template <typename Kind>
struct DateTimeDeltaStepOf {
  std::int64_t count;
  Kind kind;
};

namespace detail {

// Microseconds of a time step; 0 for a kind that is not a time unit.
constexpr std::int64_t TimeStepMicroseconds(std::int64_t count, std::int32_t kind) {
  const auto low32 = [](std::int64_t v) {
    return static_cast<std::int64_t>(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v))));
  };
  const auto wrap_mul = [](std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
  };
  switch (kind) {
    case 3: return low32(count) * 3600000000LL;
    case 4: return low32(count) * 60000000LL;
    case 5: return low32(count) * 1000000LL;
    case 6: return wrap_mul(count, 1000);
    case 7: return count;
    case 8: return count / 1000;
    default: return 0;
  }
}

}  // namespace detail
}  // namespace vuri
