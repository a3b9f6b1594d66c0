#pragma once

#include <cstdint>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// A month, 1 January to 12 December, or unknown (-1, the default).
class MonthName {
 public:
  enum Value : std::int32_t {
    Unknown = -1,
    January = 1,
    February,
    March,
    April,
    May,
    June,
    July,
    August,
    September,
    October,
    November,
    December
  };

  constexpr MonthName() = default;
  constexpr MonthName(Value value) : value_(value) {}
  // Values outside 1..12 give unknown.
  constexpr explicit MonthName(int value)
      : value_(value >= 1 && value <= 12 ? static_cast<Value>(value) : Unknown) {}

  constexpr Value enum_value() const { return value_; }
  constexpr int int_value() const { return value_; }
  constexpr operator int() const { return value_; }

 private:
  Value value_ = Unknown;
};

// "Jan" .. "Dec", "Unknown" for any other value; the text is static.
VURI_EXPORT StringView MonthNameToString(MonthName month);

// The month whose text ("Jan" or "JAN" .. "Dec" or "DEC") matches exactly, or
// unknown; never fails.
VURI_EXPORT MonthName MonthNameFromString(StringView text);
VURI_EXPORT MonthName MonthNameFromString(BinaryStringView text);

}  // namespace vuri
