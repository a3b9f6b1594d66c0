#pragma once

// Reading dates, times of day and date-times from text: by a format string
// of the placeholders that the writers use, or, for an empty or default
// format, by the lenient fixed-form readers of the default texts. The Parse…
// functions throw DateTimeWarning on text that does not read; the TryParse…
// functions never throw: they hand their one failure message to the callback
// and return an empty optional.

#include <cstdint>
#include <functional>
#include <string>

#include <boost/optional.hpp>

#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/time.h"
#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// Values for the time fields a format lacks.
struct TimeDefaults {
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  std::int32_t nanoseconds = 0;
};

// Values for the date fields a format lacks; unset fields have no default.
struct DateDefaults {
  boost::optional<std::int32_t> year;
  boost::optional<std::int32_t> month;
  boost::optional<std::int32_t> day;
};

struct DateTimeDefaults {
  DateDefaults date;
  TimeDefaults time;
};

// Receives a parser's failure message.
using ParseWarningCallback = std::function<void(const std::wstring&)>;

VURI_EXPORT Time ParseTime(StringView source, StringView format,
                           TimeDefaults defaults);
VURI_EXPORT Time ParseTime(BinaryStringView source, StringView format,
                           TimeDefaults defaults);
VURI_EXPORT Date ParseDate(StringView source, StringView format,
                           DateDefaults defaults);
VURI_EXPORT Date ParseDate(BinaryStringView source, StringView format,
                           DateDefaults defaults);
VURI_EXPORT DateTime ParseDateTime(StringView source, StringView format,
                                   const DateTimeDefaults& defaults);
VURI_EXPORT DateTime ParseDateTime(BinaryStringView source, StringView format,
                                   const DateTimeDefaults& defaults);

// `position`, when given, receives on success the number of characters read,
// counted from the first non-blank character of the source.
VURI_EXPORT boost::optional<Time> TryParseTime(StringView source, StringView format,
                                               TimeDefaults defaults, unsigned long* position,
                                               const ParseWarningCallback& callback);
VURI_EXPORT boost::optional<Time> TryParseTime(BinaryStringView source, StringView format,
                                               TimeDefaults defaults, unsigned long* position,
                                               const ParseWarningCallback& callback);
VURI_EXPORT boost::optional<Date> TryParseDate(StringView source, StringView format,
                                               DateDefaults defaults, unsigned long* position,
                                               const ParseWarningCallback& callback);
VURI_EXPORT boost::optional<Date> TryParseDate(BinaryStringView source, StringView format,
                                               DateDefaults defaults, unsigned long* position,
                                               const ParseWarningCallback& callback);
VURI_EXPORT boost::optional<DateTime> TryParseDateTime(StringView source,
                                                       StringView format,
                                                       const DateTimeDefaults& defaults,
                                                       unsigned long* position,
                                                       const ParseWarningCallback& callback);
VURI_EXPORT boost::optional<DateTime> TryParseDateTime(BinaryStringView source,
                                                       StringView format,
                                                       const DateTimeDefaults& defaults,
                                                       unsigned long* position,
                                                       const ParseWarningCallback& callback);

namespace detail {

// The fixed-form readers of the default texts and the two lexical readers the
// format engine shares with them. Each reports at most one message and
// returns an empty optional on failure; `count` receives the characters read.
VURI_EXPORT boost::optional<Date> ParseFixedDate(StringView text, unsigned long* count,
                                                 const ParseWarningCallback& callback);
VURI_EXPORT boost::optional<Time> ParseFixedTime(StringView text, bool inside_date_time,
                                                 unsigned long* count,
                                                 const ParseWarningCallback& callback);
VURI_EXPORT boost::optional<DateTime> ParseFixedDateTime(StringView text,
                                                         unsigned long* count,
                                                         const ParseWarningCallback& callback);
// "Z", "+HH", "+HHMM", "+HH:MM", "+HH:MM:SS" (hours -12..14, minutes in
// quarters of an hour).
VURI_EXPORT boost::optional<TimeDelta> ParseTimezoneSuffix(StringView text,
                                                           unsigned long* count,
                                                           const ParseWarningCallback& callback);
// Digits after a decimal point: kind 6 milliseconds (3 digits), 7
// microseconds (6), 8 nanoseconds (9), 9 a decimal fraction of a second.
VURI_EXPORT boost::optional<FractionalSeconds> ParseFractionDigits(
    StringView text, int kind, unsigned long* count, const ParseWarningCallback& callback);

// Moves a value written at `offset` from UTC into the process offset.
VURI_EXPORT DateTime ShiftToProcessOffset(const DateTime& value, const TimeDelta& offset);
VURI_EXPORT Time ShiftToProcessOffset(const Time& value, const TimeDelta& offset);

}  // namespace detail
}  // namespace vuri
