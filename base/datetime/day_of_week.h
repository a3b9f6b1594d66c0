#pragma once

#include <cstdint>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

enum class TypeDayOfWeek : std::int8_t {
  Unknown = -1,
  Sunday = 0,
  Monday = 1,
  Tuesday = 2,
  Wednesday = 3,
  Thursday = 4,
  Friday = 5,
  Saturday = 6
};

// A day of the week, 0 Sunday to 6 Saturday, or unknown (-1, the default).
class DayOfWeek {
 public:
  constexpr DayOfWeek() = default;
  constexpr DayOfWeek(TypeDayOfWeek value) : value_(value) {}
  // Values outside 0..6 give unknown.
  constexpr explicit DayOfWeek(int value)
      : value_(value >= 0 && value <= 6 ? static_cast<TypeDayOfWeek>(value)
                                        : TypeDayOfWeek::Unknown) {}

  constexpr TypeDayOfWeek ToEnumValue() const { return value_; }
  constexpr int ToIntValue() const { return static_cast<int>(value_); }
  constexpr operator int() const { return static_cast<int>(value_); }

 private:
  TypeDayOfWeek value_ = TypeDayOfWeek::Unknown;
};

// "Sun" .. "Sat", "Unknown" for any other value; the text is static.
VURI_EXPORT StringView DayOfWeekToString(DayOfWeek day);

}  // namespace vuri
