#include "base/datetime/date_time_format.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <ostream>

#include "base/codecs/throw_helpers.h"
#include "base/datetime/ascii_text.h"
#include "base/datetime/datetime_warning.h"
#include "base/strings/allocator.h"
#include "base/datetime/utc_offset.h"

namespace vuri {

const std::wstring STR_NOT_A_DATETIME = L"not-a-datetime";
std::size_t STRLEN_NOT_A_DATETIME = STR_NOT_A_DATETIME.size();
const std::wstring DEF_TIME_FORMAT = L"%H:%M:%S%N";
const std::wstring TIME_WITHOUT_TIMEZONE_FORMAT = L"%H:%M:%S%N";
const std::wstring TIME_WITH_TIMEZONE_FORMAT = L"%H:%M:%S%N%z";
const std::wstring DEF_DATE_FORMAT = L"%Y-%m-%d";
const std::wstring DEF_DATETIME_FORMAT = L"%Y-%m-%d%T%H:%M:%S%N";
const std::wstring DATETIME_WITHOUT_TIMEZONE_FORMAT = L"%Y-%m-%d%T%H:%M:%S%N";
const std::wstring DATETIME_WITH_TIMEZONE_FORMAT = L"%Y-%m-%d%T%H:%M:%S%N%z";
const std::wstring DATETIME_WITH_FULL_TIMEZONE_FORMAT = L"%Y-%m-%d%T%H:%M:%S%N%:z";

namespace {

constexpr std::int64_t kDay = ticks::kMicrosecondsPerDay;

const char kBufferTooSmall[] = "The buffer provided is not sufficient to fit current DateTime value!";

const char* SpecialText(std::int64_t value) {
  if (value == ticks::kPosInfinity) return "infinity";
  if (value == ticks::kNegInfinity) return "-infinity";
  if (value == ticks::kNotANumber) return "not-a-datetime";
  return nullptr;
}

template <typename CharT>
CharT* PutTwo(CharT* p, int v) {
  p[0] = static_cast<CharT>('0' + v / 10);
  p[1] = static_cast<CharT>('0' + v % 10);
  return p + 2;
}

template <typename CharT>
CharT* PutDigits(CharT* p, std::uint32_t v, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<CharT>('0' + v % 10);
    v /= 10;
  }
  return p + width;
}

// The "%N" fraction: nothing, ".mmm" or ".uuuuuu".
template <typename CharT>
CharT* PutFraction(CharT* p, int microseconds) {
  if (microseconds == 0) return p;
  *p++ = static_cast<CharT>('.');
  if (microseconds % 1000 == 0) return PutDigits(p, static_cast<std::uint32_t>(microseconds / 1000), 3);
  return PutDigits(p, static_cast<std::uint32_t>(microseconds), 6);
}

// Writes the default text of an ordinary value (at most 27 characters).
template <typename CharT>
std::size_t WriteOrdinary(std::int64_t value, CharT* out) {
  const detail::YearMonthDay ymd = detail::BreakDown(static_cast<std::uint32_t>(value / kDay));
  const std::int64_t tod = value % kDay;
  CharT* p = out;
  p = PutDigits(p, static_cast<std::uint32_t>(ymd.year), ymd.year >= 10000 ? 5 : 4);
  *p++ = static_cast<CharT>('-');
  p = PutTwo(p, ymd.month);
  *p++ = static_cast<CharT>('-');
  p = PutTwo(p, ymd.day);
  *p++ = static_cast<CharT>(' ');
  p = PutTwo(p, static_cast<int>(tod / ticks::kMicrosecondsPerHour));
  *p++ = static_cast<CharT>(':');
  p = PutTwo(p, static_cast<int>(tod / ticks::kMicrosecondsPerMinute % 60));
  *p++ = static_cast<CharT>(':');
  p = PutTwo(p, static_cast<int>(tod / ticks::kMicrosecondsPerSecond % 60));
  p = PutFraction(p, static_cast<int>(tod % ticks::kMicrosecondsPerSecond));
  return static_cast<std::size_t>(p - out);
}

StringView WriteDefault(std::int64_t value, wchar_t* buffer, std::size_t size, bool with_zone) {
  if (const char* special = SpecialText(value)) {
    const std::size_t n = std::strlen(special);
    if (size < n) DateTime::ThrowInsufficientBufferException();
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<wchar_t>(special[i]);
    return StringView(buffer, n);
  }
  wchar_t text[40];
  std::size_t n = WriteOrdinary(value, text);
  if (with_zone) {
    const StringView zone = UTCOffsetStr();
    std::wmemcpy(text + n, zone.data(), zone.size());
    n += zone.size();
  }
  // The fixed-buffer window refuses a text that does not fit.
  StaticAllocator<wchar_t> window(buffer, size);
  std::wmemcpy(window.Allocate(n), text, n);
  return StringView(buffer, n);
}

// Forms one placeholder's text; false when it has none or the calendar cannot
// break the value down.
bool FormPlaceholder(std::int64_t value, wchar_t letter, std::wstring& out) {
  const std::int64_t tod = value % kDay;
  const auto ymd = [value]() { return detail::BreakDown(static_cast<std::uint32_t>(value / kDay)); };
  wchar_t buf[16];
  wchar_t* p = buf;
  try {
    switch (letter) {
      case L'Y': {
        const int year = DateTimeFromTicks(value).Year();
        p = PutDigits(p, static_cast<std::uint32_t>(year), year >= 10000 ? 5 : 4);
        break;
      }
      case L'y':
        p = PutTwo(p, DateTimeFromTicks(value).Year() % 100);
        break;
      case L'm':
        p = PutTwo(p, ymd().month);
        break;
      case L'd':
        p = PutTwo(p, ymd().day);
        break;
      case L'H':
        p = PutTwo(p, static_cast<int>(tod / ticks::kMicrosecondsPerHour));
        break;
      case L'M':
        p = PutTwo(p, static_cast<int>(tod / ticks::kMicrosecondsPerMinute % 60));
        break;
      case L'S':
        p = PutTwo(p, static_cast<int>(tod / ticks::kMicrosecondsPerSecond % 60));
        break;
      case L'f':
        p = PutDigits(p, static_cast<std::uint32_t>(tod % 1000000 / 1000), 3);
        break;
      case L'F':
        p = PutDigits(p, static_cast<std::uint32_t>(tod % 1000000), 6);
        break;
      case L'n':
        p = PutDigits(p, static_cast<std::uint32_t>(tod % 1000000) * 1000u, 9);
        break;
      case L'N':
        p = PutFraction(p, static_cast<int>(tod % 1000000));
        break;
      case L'T':
        *p++ = L' ';
        break;
      case L'z':
        out.append(UTCOffsetStr().data(), UTCOffsetStr().size());
        return true;
      case L'a': {
        const auto d = ymd();
        const StringView name = DayOfWeekToString(DayOfWeek(detail::DayOfWeekOf(d.year, d.month, d.day)));
        out.append(name.data(), name.size());
        return true;
      }
      case L'b':
      {
        const StringView name = MonthNameToString(MonthName(ymd().month));
        out.append(name.data(), name.size());
        return true;
      }
      default:
        return false;
    }
  } catch (const std::out_of_range&) {
    return false;
  }
  out.append(buf, static_cast<std::size_t>(p - buf));
  return true;
}

}  // namespace

namespace detail {

void AppendFormatted(std::int64_t value, const std::wstring& format, std::wstring& out) {
  if (const char* special = SpecialText(value)) {
    for (const char* c = special; *c; ++c) out += static_cast<wchar_t>(*c);
    return;
  }
  bool percent = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const wchar_t c = format[i];
    if (!percent) {
      if (c == L'%') {
        percent = true;
      } else {
        out += c;
      }
      continue;
    }
    percent = false;
    if (c == L'%') {
      out += L'%';
    } else if (c == L':') {
      if (i + 1 < format.size() && format[i + 1] == L'z') {
        out.append(UTCOffsetStrWithMinutes().data(), UTCOffsetStrWithMinutes().size());
        ++i;
      }
    } else {
      FormPlaceholder(value, c, out);
    }
  }
}

std::size_t WriteCompactTime(std::int64_t t, wchar_t* out) {
  if (const char* special = SpecialText(t)) {
    std::size_t n = 0;
    for (; special[n]; ++n) out[n] = static_cast<wchar_t>(special[n]);
    return n;
  }
  const long long hours = t / ticks::kMicrosecondsPerHour;
  const int minutes = static_cast<int>(t / ticks::kMicrosecondsPerMinute % 60);
  const int seconds = static_cast<int>(t / ticks::kMicrosecondsPerSecond % 60);
  const int fraction = static_cast<int>(t % ticks::kMicrosecondsPerSecond);
  char text[19];
  int n;
  if (fraction == 0) {
    n = std::snprintf(text, sizeof text, "%02lld:%02d:%02d", hours, minutes, seconds);
  } else if (fraction % 1000 == 0) {
    n = std::snprintf(text, sizeof text, "%02lld:%02d:%02d.%03d", hours, minutes, seconds,
                      fraction / 1000);
  } else {
    n = std::snprintf(text, sizeof text, "%02lld:%02d:%02d.%06d", hours, minutes, seconds,
                      fraction);
  }
  if (n < 0 || n > 18) return 0;
  for (int i = 0; i < n; ++i) out[i] = static_cast<wchar_t>(text[i]);
  return static_cast<std::size_t>(n);
}

std::wstring CompactTimeText(const Time& time) {
  wchar_t buffer[19];
  return std::wstring(buffer, WriteCompactTime(time.Ticks(), buffer));
}

}  // namespace detail

std::wstring DateTime::ToString(const std::wstring& format) const {
  std::wstring out;
  detail::AppendFormatted(value_, format, out);
  return out;
}

std::wstring DateTime::ToString() const {
  wchar_t buffer[100];
  return ToString(buffer, 100).to_string();
}

StringView DateTime::ToString(wchar_t* buffer, std::size_t size) const {
  return WriteDefault(value_, buffer, size, false);
}

StringView DateTime::ToStringWithTimezone(wchar_t* buffer, std::size_t size) const {
  return WriteDefault(value_, buffer, size, true);
}

std::wstring DateTime::ToStringWithTimezone() const {
  wchar_t buffer[100];
  return ToStringWithTimezone(buffer, 100).to_string();
}

void DateTime::ThrowInsufficientBufferException() {
  const std::wstring message(kBufferTooSmall, kBufferTooSmall + sizeof kBufferTooSmall - 1);
  detail::LogErrorBeforeThrow(StringView(message));
  throw Exception(-1, message, detail::InternalErrorUserMessage());
}

std::wstring Date::ToString(const std::wstring& format) const {
  return DateTime(*this).ToString(format);
}

std::wstring Time::ToString() const { return ToString(DEF_TIME_FORMAT); }

std::wstring Time::ToString(const std::wstring& format) const {
  return DateTime(Date::Now(), *this).ToString(format);
}

namespace {

wchar_t* CopyDefaultText(const DateTime& value, wchar_t* dst, std::size_t len) {
  wchar_t work[100];
  const StringView text = value.ToString(work, 100);
  std::size_t i = 0;
  for (; i < len && i < text.size(); ++i) dst[i] = text[i];
  for (; i < len; ++i) dst[i] = L'\0';
  return dst;
}

}  // namespace

std::wstring DateFormatter::ToString(const Date& date) { return date.ToString(); }
std::wstring DateFormatter::ToString(const Date& date, const std::wstring& format) {
  return date.ToString(format);
}
std::wstring DateFormatter::ToString(const Date& date, const wchar_t* format) {
  return date.ToString(std::wstring(format ? format : L""));
}
wchar_t* DateFormatter::ToString(const DateTime& value, wchar_t* dst, std::size_t len) {
  return CopyDefaultText(value, dst, len);
}

std::wstring DateTimeFormatter::ToString(const DateTime& value) { return value.ToString(); }
std::wstring DateTimeFormatter::ToString(const DateTime& value, const std::wstring& format) {
  return value.ToString(format);
}
std::wstring DateTimeFormatter::ToString(const DateTime& value, const wchar_t* format) {
  return value.ToString(std::wstring(format ? format : L""));
}
std::wstring DateTimeFormatter::ToString(const DateTime& value, bool with_timezone) {
  return value.ToString(with_timezone ? DATETIME_WITH_TIMEZONE_FORMAT
                                      : DATETIME_WITHOUT_TIMEZONE_FORMAT);
}
wchar_t* DateTimeFormatter::ToString(const DateTime& value, wchar_t* dst, std::size_t len) {
  return CopyDefaultText(value, dst, len);
}

std::wstring TimeFormatter::ToString(const Time& time) { return time.ToString(DEF_TIME_FORMAT); }
std::wstring TimeFormatter::ToString(const Time& time, const std::wstring& format) {
  return time.ToString(format);
}
std::wstring TimeFormatter::ToString(const Time& time, const wchar_t* format) {
  return time.ToString(std::wstring(format ? format : L""));
}
std::wstring TimeFormatter::ToString(const Time& time, bool with_timezone) {
  return time.ToString(with_timezone ? TIME_WITH_TIMEZONE_FORMAT : TIME_WITHOUT_TIMEZONE_FORMAT);
}
wchar_t* TimeFormatter::ToString(const DateTime& value, wchar_t* dst, std::size_t len) {
  return CopyDefaultText(value, dst, len);
}

namespace {

std::ostream& PutAscii(std::ostream& stream, const std::wstring& text) {
  return stream << detail::AsciiBytes(text);
}

}  // namespace

std::wostream& operator<<(std::wostream& stream, const Date& date) { return stream << date.ToString(); }
std::wostream& operator<<(std::wostream& stream, const Time& time) { return stream << time.ToString(); }
std::wostream& operator<<(std::wostream& stream, const DateTime& value) {
  return stream << value.ToString();
}
std::ostream& operator<<(std::ostream& stream, const Date& date) {
  return PutAscii(stream, date.ToString());
}
std::ostream& operator<<(std::ostream& stream, const Time& time) {
  return PutAscii(stream, time.ToString());
}
std::ostream& operator<<(std::ostream& stream, const DateTime& value) {
  return PutAscii(stream, value.ToString());
}

namespace {

template <typename CharT>
detail::BasicStringView<CharT> WriteDate(const Allocator<CharT>& a, const Date& date) {
  CharT text[16];
  const std::size_t n = detail::WriteDefaultDate(date.DayNumber(), text);
  a.Write(text, n);
  return detail::BasicStringView<CharT>(a.PieceData(), a.PieceSize());
}

}  // namespace

StringView ToString(const Allocator<wchar_t>& a, const Date& date) { return WriteDate(a, date); }
BinaryStringView ToString(const Allocator<char>& a, const Date& date) { return WriteDate(a, date); }

// Both writers format into a local buffer and write exactly the text: a
// window reserved larger and cut back would leave its tail in a target that
// is not held.
void Stringify<Time>::ToString(const Allocator<wchar_t>& a, const Time& v) {
  wchar_t text[19];
  a.Write(text, detail::WriteCompactTime(v.Ticks(), text));
}

void Stringify<DateTime>::ToString(const Allocator<wchar_t>& a, const DateTime& v) {
  wchar_t text[36];
  a.Write(text, v.ToString(text, 36).size());
}

void Stringify<DayOfWeek>::ToString(const Allocator<wchar_t>& a, DayOfWeek v) {
  const StringView text = DayOfWeekToString(v);
  a.Write(text.data(), text.size());
}

void Stringify<MonthName>::ToString(const Allocator<wchar_t>& a, MonthName v) {
  const StringView text = MonthNameToString(v);
  a.Write(text.data(), text.size());
}

StringView Date::ToString(const Allocator<wchar_t>& a) const { return WriteDate(a, *this); }
BinaryStringView Date::ToString(const Allocator<char>& a) const { return WriteDate(a, *this); }

}  // namespace vuri
