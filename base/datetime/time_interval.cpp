#include "base/datetime/time_interval.h"

#include <climits>
#include <istream>
#include <ostream>

#include <boost/regex.hpp>

#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/datetime/ascii_text.h"
#include "base/datetime/date_delta.h"
#include "base/datetime/date_time_delta.h"
#include "base/datetime/datetime_warning.h"

namespace vuri {

namespace {

const wchar_t kIso[] =
    L"\"?P(?:(?:(?'WEEKS'[+-]?\\d+)W)?(?:(?'DAYS'[+-]?\\d+)D)?)?(?:T(?:(?'HOURS'[+-]?\\d+)H)?"
    L"(?:(?'MINUTES'[+-]?\\d+)M)?(?:(?'SECONDS'[+-]?\\d+(?:\\.\\d+)?)S)?)?\"?";
const wchar_t kIsoYearsMonths[] =
    L"\"?P(?:(?:(?'YEARS'[+-]?\\d+)Y)?(?:(?'MONTHS'[+-]?\\d+)M)?(?:(?'WEEKS'[+-]?\\d+)W)?"
    L"(?:(?'DAYS'[+-]?\\d+)D)?)?(?:T(?:(?'HOURS'[+-]?\\d+)H)?(?:(?'MINUTES'[+-]?\\d+)M)?"
    L"(?:(?'SECONDS'[+-]?\\d+(?:\\.\\d+)?)S)?)?\"?";
const wchar_t kWords[] =
    L"\"?(?:(?:(?'WEEKS'[+-]?\\d+) weeks? ?)?(?:(?'DAYS'[+-]?\\d+) days?)? ?)?(?: ?(?:(?'HOURS'[+-]?"
    L"\\d+):)?(?:(?'MINUTES'\\d+):)?(?:(?'SECONDS'\\d+(?:\\.\\d+)?))?)?\"?";
const wchar_t kWordsYearsMonths[] =
    L"\"?(?:(?:(?'YEARS'[+-]?\\d+) years? ?)?(?:(?'MONTHS'[+-]?\\d+) mons? ?)?(?:(?'WEEKS'[+-]?\\d+)"
    L" weeks? ?)?(?:(?'DAYS'[+-]?\\d+) days? ?)?)?(?: ?(?:(?'HOURS'[+-]?\\d+):)?(?:(?'MINUTES'\\d+):)"
    L"?(?:(?'SECONDS'\\d+(?:\\.\\d+)?))?)?\"?";

// Compiled while the library loads; matched from any thread.
const boost::wregex kPatterns[4] = {
    boost::wregex(kIso, boost::regex::perl | boost::regex::icase),
    boost::wregex(kIsoYearsMonths, boost::regex::perl | boost::regex::icase),
    boost::wregex(kWords, boost::regex::perl | boost::regex::icase),
    boost::wregex(kWordsYearsMonths, boost::regex::perl | boost::regex::icase),
};

// A decimal integer with an optional sign that fits 32 bits; 0 otherwise.
int GroupInt(const boost::wsmatch& m, const char* name) {
  const auto& group = m[name];
  if (!group.matched) return 0;
  const std::wstring text = group.str();
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  if (i == text.size()) return 0;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return 0;
    value = value * 10 + (text[i] - L'0');
    if (value > 2147483648LL) return 0;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return 0;
  return static_cast<int>(value);
}

// The seconds text in microseconds: six fraction digits, halves rounded away
// from zero; the whole part must fit 32 bits.
std::int64_t SecondsMicroseconds(const std::wstring& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long long whole = 0;
  for (; i < text.size() && text[i] != L'.'; ++i) {
    whole = whole * 10 + (text[i] - L'0');
    if (whole > 2147483648LL) break;
  }
  if (whole > (negative ? 2147483648LL : 2147483647LL)) {
    throw Exception(L"Выход за пределы допустимых значений!");
  }
  long long fraction = 0;
  int digits = 0;
  bool round_up = false;
  if (i < text.size() && text[i] == L'.') {
    for (++i; i < text.size(); ++i) {
      if (digits < 6) {
        fraction = fraction * 10 + (text[i] - L'0');
        ++digits;
      } else if (digits == 6) {
        round_up = text[i] >= L'5';
        ++digits;
      }
    }
  }
  for (int d = digits; d < 6; ++d) fraction *= 10;
  const long long micros = whole * 1000000 + fraction + (round_up ? 1 : 0);
  return negative ? -micros : micros;
}

[[noreturn]] void ThrowBadText(const std::wstring& text) {
  detail::ThrowInternalError(L"Некорректная строка интервала: \"" + text + L"\"", -1);
}

std::int64_t CutToMilliseconds(std::int64_t ticks) {
  return ticks::IsSpecial(ticks) ? ticks : ticks / 1000 * 1000;
}

}  // namespace

TimeInterval::TimeInterval(const int& days, const int& hours, const int& minutes,
                           const int& seconds, const int& microseconds)
    : TimeInterval(days, hours, minutes, seconds) {
  ticks_ = ticks::WrapAdd(ticks_, microseconds);
}

TimeInterval::TimeInterval(const int& days, const int& hours, const int& minutes,
                           const int& seconds)
    : TimeInterval(static_cast<int>(static_cast<std::uint32_t>(hours) +
                                    24u * static_cast<std::uint32_t>(days)),
                   minutes, seconds) {}

TimeInterval::TimeInterval(const int& hours, const int& minutes, const int& seconds)
    : ticks_(detail::TimeStepMicroseconds(hours, TimeSteps::Hours) +
             detail::TimeStepMicroseconds(minutes, TimeSteps::Minutes) +
             detail::TimeStepMicroseconds(seconds, TimeSteps::Seconds)) {}

TimeInterval::TimeInterval(const std::wstring& text)
    : TimeInterval(FromString(text, false, IntervalStringFormat::Iso8601)) {}

TimeInterval::TimeInterval(const wchar_t* text)
    : TimeInterval(FromString(StringView(text), false, IntervalStringFormat::Iso8601)) {}

TimeInterval TimeInterval::FromString(const std::wstring& text) {
  return FromString(text, false, IntervalStringFormat::Iso8601);
}

TimeInterval TimeInterval::FromString(StringView text, bool with_years_and_months,
                                      IntervalStringFormat format) {
  return FromString(text.to_string(), with_years_and_months, format);
}

TimeInterval TimeInterval::FromString(const std::wstring& text, bool with_years_and_months,
                                      IntervalStringFormat format) {
  int index;
  if (format == IntervalStringFormat::Iso8601) {
    index = with_years_and_months ? 1 : 0;
  } else if (format == IntervalStringFormat::Words) {
    index = with_years_and_months ? 3 : 2;
  } else {
    detail::ThrowInternalError(L"Формат интервала не реализован!", -1);
  }
  boost::wsmatch m;
  if (!boost::regex_match(text, m, kPatterns[index])) ThrowBadText(text);
  const int years = with_years_and_months ? GroupInt(m, "YEARS") : 0;
  const int months = with_years_and_months ? GroupInt(m, "MONTHS") : 0;
  const int weeks = GroupInt(m, "WEEKS");
  const int days = GroupInt(m, "DAYS");
  const int hours = GroupInt(m, "HOURS");
  const int minutes = GroupInt(m, "MINUTES");
  const double day_count = static_cast<double>(ticks::WrapMul32(months, 30)) + years * 365.25 +
                           static_cast<double>(ticks::WrapMul32(weeks, 7)) + days;
  const double total_hours_d = hours + day_count * 24;
  const auto total_hours = static_cast<std::int32_t>(
      total_hours_d > INT_MAX ? INT_MAX : total_hours_d < INT_MIN ? INT_MIN : total_hours_d);
  std::int64_t seconds = 0;
  if (m["SECONDS"].matched) seconds = SecondsMicroseconds(m["SECONDS"].str());
  const std::int64_t clock = static_cast<std::int64_t>(minutes) * ticks::kMicrosecondsPerMinute + seconds;
  const bool negative_clock = index >= 2 && m["HOURS"].matched && !m["HOURS"].str().empty() &&
                              m["HOURS"].str()[0] == L'-';
  return FromTicks(total_hours * ticks::kMicrosecondsPerHour +
                   (negative_clock ? -clock : clock));
}

std::int64_t TimeInterval::TotalMinutes() const {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(ticks::WrapMul32(ticks::Low32(ticks_ / ticks::kMicrosecondsPerHour), 60)) +
      static_cast<std::uint32_t>(Minutes()));
}

std::wstring TimeInterval::ToString() const {
  const std::int64_t c = ticks_;
  std::wstring out = L"P";
  out += std::to_wstring(ticks::Low32(c / ticks::kMicrosecondsPerDay));
  out += L"DT";
  out += std::to_wstring(ticks::Low32(c / ticks::kMicrosecondsPerHour) % 24);
  out += L"H";
  out += std::to_wstring(c / ticks::kMicrosecondsPerMinute - c / ticks::kMicrosecondsPerHour * 60);
  out += L"M";
  const std::int64_t s = c / ticks::kMicrosecondsPerSecond - c / ticks::kMicrosecondsPerMinute * 60;
  const int ms = Milliseconds();
  if (ms == 0) {
    out += std::to_wstring(s);
  } else {
    if (c < 0) out += L'-';
    out += std::to_wstring(s < 0 ? -s : s);
    wchar_t digits[4] = {static_cast<wchar_t>(L'0' + std::abs(ms) / 100),
                         static_cast<wchar_t>(L'0' + std::abs(ms) / 10 % 10),
                         static_cast<wchar_t>(L'0' + std::abs(ms) % 10), 0};
    std::wstring fraction(digits);
    while (!fraction.empty() && fraction.back() == L'0') fraction.pop_back();
    out += L'.';
    out += fraction;
  }
  out += L"S";
  return out;
}

Time operator+(const TimeInterval& interval, const Time& time) { return time + interval; }
Time operator+(const Time& time, const TimeInterval& interval) {
  return time + TimeDelta(detail::DurationFromTicks(CutToMilliseconds(interval.Ticks())));
}
Time operator-(const Time& time, const TimeInterval& interval) {
  return time - TimeDelta(detail::DurationFromTicks(CutToMilliseconds(interval.Ticks())));
}

Date operator+(const TimeInterval& interval, const Date& date) { return date + interval; }
Date operator+(const Date& date, const TimeInterval& interval) {
  return detail::DateFromDayNumber(
      detail::ShiftDate(date.DayNumber(), interval.Ticks() / ticks::kMicrosecondsPerDay, 0, 0));
}
Date operator-(const Date& date, const TimeInterval& interval) {
  return detail::DateFromDayNumber(detail::ShiftDateBackward(
      date.DayNumber(), interval.Ticks() / ticks::kMicrosecondsPerDay, 0, 0));
}

DateTime operator+(const TimeInterval& interval, const DateTime& value) { return value + interval; }
DateTime operator+(const DateTime& value, const TimeInterval& interval) {
  return value + DateTimeDelta(TimeDelta(detail::DurationFromTicks(CutToMilliseconds(interval.Ticks()))));
}
DateTime operator-(const DateTime& value, const TimeInterval& interval) {
  return value - DateTimeDelta(TimeDelta(detail::DurationFromTicks(CutToMilliseconds(interval.Ticks()))));
}

std::wostream& operator<<(std::wostream& stream, const TimeInterval& interval) {
  return stream << interval.ToString();
}

std::ostream& operator<<(std::ostream& stream, const TimeInterval& interval) {
  return stream << detail::AsciiBytes(interval.ToString());
}

std::istream& operator>>(std::istream& stream, TimeInterval& interval) {
  std::string word;
  stream >> word;
  interval = TimeInterval::FromString(detail::AsciiText(word), false, IntervalStringFormat::Iso8601);
  return stream;
}

TimeInterval DeStringify<TimeInterval>::FromString(StringView text) {
  return detail::RethrowAsDeStringifyError(
      [&] { return TimeInterval::FromString(text, false, IntervalStringFormat::Iso8601); });
}

std::wistream& operator>>(std::wistream& stream, TimeInterval& interval) {
  std::wstring word;
  stream >> word;
  interval = TimeInterval::FromString(word, false, IntervalStringFormat::Iso8601);
  return stream;
}

bool ValidateTimeInterval(const std::wstring& text, bool with_years_and_months) {
  std::wstring pattern = L"\"?P(?:";
  if (with_years_and_months) pattern += L"(?:-?\\d+Y)?(?:-?\\d+M)?";
  pattern += L"(?:-?\\d+W)?(?:-?\\d+D)?)?(?:T(?:-?\\d+H)?(?:-?\\d+M)?(?:-?\\d+(?:.\\d+)?S)?)?\"?";
  const boost::wregex re(pattern, boost::regex::perl | boost::regex::icase);
  return boost::regex_match(text, re);
}

}  // namespace vuri
