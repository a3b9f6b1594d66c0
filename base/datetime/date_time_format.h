#pragma once

// Text output of dates and times: the default formats, the format writer, the
// compact form of a time of day and the static formatter classes.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/time.h"
#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/destringify.h"
#include "base/strings/stringify.h"

namespace vuri {

VURI_EXPORT extern const std::wstring DEF_TIME_FORMAT;                     // "%H:%M:%S%N"
VURI_EXPORT extern const std::wstring TIME_WITHOUT_TIMEZONE_FORMAT;        // "%H:%M:%S%N"
VURI_EXPORT extern const std::wstring TIME_WITH_TIMEZONE_FORMAT;           // "%H:%M:%S%N%z"
VURI_EXPORT extern const std::wstring DEF_DATE_FORMAT;                     // "%Y-%m-%d"
VURI_EXPORT extern const std::wstring DEF_DATETIME_FORMAT;                 // "%Y-%m-%d%T%H:%M:%S%N"
VURI_EXPORT extern const std::wstring DATETIME_WITHOUT_TIMEZONE_FORMAT;
VURI_EXPORT extern const std::wstring DATETIME_WITH_TIMEZONE_FORMAT;
VURI_EXPORT extern const std::wstring DATETIME_WITH_FULL_TIMEZONE_FORMAT;  // "...%N%:z"
VURI_EXPORT extern const std::wstring STR_NOT_A_DATETIME;                  // "not-a-datetime"
VURI_EXPORT extern std::size_t STRLEN_NOT_A_DATETIME;

namespace detail {

// Appends the text of a date-time count by a format.
VURI_EXPORT void AppendFormatted(std::int64_t value, const std::wstring& format,
                                 std::wstring& out);

// Writes the compact text of a time of day ("10:00:00.500", "25:00:00",
// "infinity") into `out`, which has room for 18 characters, and returns its
// length; 0 when the text would need more than 18 characters.
VURI_EXPORT std::size_t WriteCompactTime(std::int64_t ticks, wchar_t* out);

// The compact text as a string.
VURI_EXPORT std::wstring CompactTimeText(const Time& time);

}  // namespace detail

// Static text functions over Date.
class VURI_EXPORT DateFormatter {
 public:
  static Date FromString(const std::wstring& text);
  static Date FromString(const wchar_t* text);
  static Date FromString(const std::wstring& text, const std::wstring& format);
  static Date FromString(const wchar_t* text, const wchar_t* format);
  static std::wstring ToString(const Date& date);
  static std::wstring ToString(const Date& date, const std::wstring& format);
  static std::wstring ToString(const Date& date, const wchar_t* format);
  // The default text of the date-time copied into dst as wcsncpy copies: at
  // most len characters, the rest up to len zero-filled; returns dst.
  static wchar_t* ToString(const DateTime& value, wchar_t* dst, std::size_t len);
};

// Static text functions over DateTime.
class VURI_EXPORT DateTimeFormatter {
 public:
  static DateTime FromString(const std::wstring& text);
  static DateTime FromString(const wchar_t* text);
  static DateTime FromString(const std::wstring& text, const std::wstring& format);
  static DateTime FromString(const wchar_t* text, const wchar_t* format);
  static std::wstring ToString(const DateTime& value);
  static std::wstring ToString(const DateTime& value, const std::wstring& format);
  static std::wstring ToString(const DateTime& value, const wchar_t* format);
  static std::wstring ToString(const DateTime& value, bool with_timezone);
  static wchar_t* ToString(const DateTime& value, wchar_t* dst, std::size_t len);
};

// Static text functions over Time.
class VURI_EXPORT TimeFormatter {
 public:
  static Time FromString(const std::wstring& text);
  static Time FromString(const wchar_t* text);
  static Time FromString(const std::wstring& text, const std::wstring& format);
  static Time FromString(const wchar_t* text, const wchar_t* format);
  static std::wstring ToString(const Time& time);
  static std::wstring ToString(const Time& time, const std::wstring& format);
  static std::wstring ToString(const Time& time, const wchar_t* format);
  static std::wstring ToString(const Time& time, bool with_timezone);
  static wchar_t* ToString(const DateTime& value, wchar_t* dst, std::size_t len);
};

// The default text of a date through an allocator; returns the view of what
// was written.
VURI_EXPORT StringView ToString(const Allocator<wchar_t>& a, const Date& date);
VURI_EXPORT BinaryStringView ToString(const Allocator<char>& a, const Date& date);

template <>
struct Stringify<Date> {
  static void ToString(const Allocator<wchar_t>& a, const Date& v) { vuri::ToString(a, v); }
  static void ToString(const Allocator<char>& a, const Date& v) { vuri::ToString(a, v); }
};

// The compact text of a time of day ("10:00:00.500", "25:00:00"); the special
// values as "infinity", "-infinity" and "not-a-datetime".
template <>
struct Stringify<Time> {
  VURI_EXPORT static void ToString(const Allocator<wchar_t>& a, const Time& v);
};

// The default text of a date-time, written straight into the allocator's
// window.
template <>
struct Stringify<DateTime> {
  VURI_EXPORT static void ToString(const Allocator<wchar_t>& a, const DateTime& v);
};

template <>
struct Stringify<DayOfWeek> {
  VURI_EXPORT static void ToString(const Allocator<wchar_t>& a, DayOfWeek v);
};

template <>
struct Stringify<MonthName> {
  VURI_EXPORT static void ToString(const Allocator<wchar_t>& a, MonthName v);
};

// Wide stream output of the default texts.
VURI_EXPORT std::wostream& operator<<(std::wostream& stream, const Date& date);
VURI_EXPORT std::wostream& operator<<(std::wostream& stream, const Time& time);
VURI_EXPORT std::wostream& operator<<(std::wostream& stream, const DateTime& value);
// Byte stream output: the same texts, which are ASCII.
VURI_EXPORT std::ostream& operator<<(std::ostream& stream, const Date& date);
VURI_EXPORT std::ostream& operator<<(std::ostream& stream, const Time& time);
VURI_EXPORT std::ostream& operator<<(std::ostream& stream, const DateTime& value);
// Wide stream input: Date and Time read one whitespace-delimited word,
// DateTime one line of at most 35 characters; a parse failure throws.
VURI_EXPORT std::wistream& operator>>(std::wistream& stream, Date& date);
VURI_EXPORT std::wistream& operator>>(std::wistream& stream, Time& time);
VURI_EXPORT std::wistream& operator>>(std::wistream& stream, DateTime& value);
// Byte stream input: the same, decoded from ASCII first.
VURI_EXPORT std::istream& operator>>(std::istream& stream, Date& date);
VURI_EXPORT std::istream& operator>>(std::istream& stream, Time& time);
VURI_EXPORT std::istream& operator>>(std::istream& stream, DateTime& value);

// Text to value for the library's conversion traits: the default forms (and
// the special words); failures come as DeStringifyError.
template <>
struct DeStringify<Date> {
  VURI_EXPORT static Date FromString(StringView text);
};
template <>
struct DeStringify<Time> {
  VURI_EXPORT static Time FromString(StringView text);
};
template <>
struct DeStringify<DateTime> {
  VURI_EXPORT static DateTime FromString(StringView text);
};
// The month whose text matches exactly, or unknown; never fails.
template <>
struct DeStringify<MonthName> {
  static MonthName FromString(StringView text) { return MonthNameFromString(text); }
};

}  // namespace vuri
