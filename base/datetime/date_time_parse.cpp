#include "base/datetime/date_time_parse.h"

#include <istream>
#include <stdexcept>

#include "base/codecs/encoding.h"
#include "base/codecs/throw_helpers.h"
#include "base/datetime/ascii_text.h"
#include "base/datetime/datetime_warning.h"
#include "base/datetime/date_time_format.h"
#include "base/datetime/utc_offset.h"
#include "base/strings/format.h"

namespace vuri {

namespace {

const wchar_t kMissingDateDefaults[] =
    L"Для не указанных формате даты полей, отсутвуют значения по умолчанию";

// ---------------------------------------------------------------------------
// Characters and messages.

template <typename CharT>
using View = std::basic_string_view<CharT>;

template <typename CharT>
bool Is(CharT c, char ascii) {
  return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<CharT>>(c)) ==
         static_cast<std::uint32_t>(ascii);
}

template <typename CharT>
bool IsDigit(CharT c) {
  const auto u = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<CharT>>(c));
  return u >= '0' && u <= '9';
}

template <typename CharT>
bool IsBlank(CharT c) {
  const auto u = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<CharT>>(c));
  if (u == ' ' || (u >= 0x09 && u <= 0x0D)) return true;
  return sizeof(CharT) > 1 && (u == 0xA0 || u == 0x2007 || u == 0x202F || u == 0x3000 ||
                               (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029);
}

template <typename CharT>
View<CharT> Trim(View<CharT> v) {
  while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
  return v;
}

// Wide text of a view: wide text as it is, bytes decoded from UTF-8 with
// U+FFFD for invalid sequences.
std::wstring Widen(View<wchar_t> v) { return std::wstring(v); }

std::wstring Widen(View<char> v) {
  std::wstring out;
  StlContainerAllocator<std::wstring> a(out);
  DecodeString<Encoding::UTF8>(a, v.data(), v.size(), detail::BaseReplacePolicy<wchar_t>{L'\xFFFD'});
  return out;
}

StringView AsLibraryView(View<wchar_t> v) { return StringView(v.data(), v.size()); }
BinaryStringView AsLibraryView(View<char> v) { return BinaryStringView(v.data(), v.size()); }
View<wchar_t> AsView(StringView v) { return View<wchar_t>(v.data(), v.size()); }
View<char> AsView(BinaryStringView v) { return View<char>(v.data(), v.size()); }

// A literal format character against one source character. In 8-bit text
// only ASCII format characters match: a byte from 0x80 up is part of a
// multi-byte sequence, never a character of its own.
template <typename CharT>
bool LiteralMatches(wchar_t format_char, CharT source_char) {
  const auto code = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<CharT>>(source_char));
  if (sizeof(CharT) == 1 && static_cast<std::uint32_t>(format_char) >= 0x80) return false;
  return code == static_cast<std::uint32_t>(format_char);
}

// One source character shown in a message (a byte as the character of its
// code).
template <typename CharT>
std::wstring CharText(CharT c) {
  return std::wstring(1, static_cast<wchar_t>(static_cast<std::make_unsigned_t<CharT>>(c)));
}

// Renders and reports a message only when a callback is installed.
class Reporter {
 public:
  explicit Reporter(const ParseWarningCallback& callback) : callback_(callback) {}

  bool active() const { return static_cast<bool>(callback_); }

  void Say(const wchar_t* text) const {
    if (callback_) callback_(text);
  }

  template <typename... Args>
  void Say(const wchar_t* templ, const Args&... args) const {
    if (!callback_) return;
    std::wstring text;
    AppendFormat(text, StringView(templ), args...);
    callback_(text);
  }

 private:
  const ParseWarningCallback& callback_;
};

const ParseWarningCallback kNoCallback;

// The bounded digit run of at most `limit` digits at `index`.
struct DigitRun {
  std::int64_t value = 0;
  std::size_t length = 0;
};

template <typename CharT>
DigitRun ReadDigits(View<CharT> v, std::size_t index, std::size_t limit) {
  DigitRun run;
  while (run.length < limit && index + run.length < v.size() && IsDigit(v[index + run.length])) {
    run.value = run.value * 10 + (static_cast<std::make_unsigned_t<CharT>>(v[index + run.length]) - '0');
    ++run.length;
  }
  return run;
}

// Reads the three numbers of a fixed form ("YYYY-MM-DD", "hh:mm:ss"): each
// of at most its width in digits, the second and third after one separator
// character. Says which number is missing and answers false when one is;
// otherwise `end` is the position after the third number.
template <typename CharT>
bool ReadThreeNumbers(View<CharT> v, const std::size_t (&widths)[3], const wchar_t* const (&missing)[3],
                      DigitRun (&numbers)[3], std::size_t& end, const Reporter& r) {
  std::size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    numbers[k] = i < v.size() ? ReadDigits(v, i, widths[k]) : DigitRun();
    if (numbers[k].length == 0) {
      r.Say(missing[k]);
      return false;
    }
    i += numbers[k].length + (k < 2 ? 1 : 0);
  }
  end = i;
  return true;
}

// ---------------------------------------------------------------------------
// Lexical readers.

template <typename CharT>
boost::optional<TimeDelta> ZoneSuffix(View<CharT> v, unsigned long* count, const Reporter& r) {
  if (v.empty()) return boost::none;
  if (Is(v[0], 'Z')) {
    if (count) *count = 1;
    return TimeDelta();
  }
  int sign;
  if (Is(v[0], '+')) {
    sign = 1;
  } else if (Is(v[0], '-')) {
    sign = -1;
  } else {
    r.Say(L"Unknown timezone prefix '%1%'", CharText(v[0]));
    return boost::none;
  }
  const View<CharT> rest = v.substr(1, 8);
  std::size_t minutes_at = 0;
  switch (rest.size()) {
    case 2:
      break;
    case 4:
      minutes_at = 2;
      break;
    case 5:
      if (!Is(rest[2], ':')) {
        r.Say(L"Unsupported timezone format");
        return boost::none;
      }
      minutes_at = 3;
      break;
    case 8:
      if (!Is(rest[2], ':') || !Is(rest[5], ':')) {
        r.Say(L"Unsupported timezone format");
        return boost::none;
      }
      minutes_at = 3;
      break;
    default:
      r.Say(L"Unsupported timezone format");
      return boost::none;
  }
  const DigitRun hours = ReadDigits(rest, 0, 2);
  if (hours.length != 2) {
    r.Say(L"Failed to parse timezone hours value");
    return boost::none;
  }
  DigitRun minutes;
  if (minutes_at != 0) {
    minutes = ReadDigits(rest, minutes_at, 2);
    if (minutes.length != 2) {
      r.Say(L"Failed to parse timezone minutes value");
      return boost::none;
    }
  }
  const std::int64_t h = sign * hours.value, m = sign * minutes.value;
  if (h < -12 || h > 14) {
    r.Say(L"Invalid timezone hours value");
    return boost::none;
  }
  if (m < -59 || m > 59 || m % 15 != 0) {
    r.Say(L"Invalid timezone minutes value");
    return boost::none;
  }
  if (count) *count = static_cast<unsigned long>(1 + rest.size());
  return TimeDelta(TimeDelta({h, TimeSteps::Hours}), TimeDelta({m, TimeSteps::Minutes}), {}, {}, {});
}

template <typename CharT>
boost::optional<FractionalSeconds> FractionDigits(View<CharT> v, int kind, unsigned long* count,
                                                  const Reporter& r) {
  if (v.empty()) {
    r.Say(L"Expected fraction seconds value");
    return boost::none;
  }
  const std::size_t limit = kind == 6 ? 3 : kind == 7 ? 6 : 9;
  const DigitRun run = ReadDigits(v, 0, limit);
  if (run.length == 0) {
    r.Say(L"Failed to parse fract seconds value");
    return boost::none;
  }
  std::size_t consumed = run.length;
  std::int64_t microseconds;
  if (kind == 9) {
    std::int64_t nanoseconds = run.value;
    for (std::size_t i = run.length; i < 9; ++i) nanoseconds *= 10;
    while (consumed < v.size() && IsDigit(v[consumed])) ++consumed;
    microseconds = nanoseconds / 1000;
  } else if (kind == 6) {
    microseconds = run.value * 1000;
  } else if (kind == 7) {
    microseconds = run.value;
  } else {
    microseconds = run.value / 1000;
  }
  if (count) *count = static_cast<unsigned long>(consumed);
  return FractionalSeconds(microseconds);
}

// ---------------------------------------------------------------------------
// Fixed-form readers.

template <typename CharT>
boost::optional<Date> FixedDate(View<CharT> v, unsigned long* count, const Reporter& r) {
  if (v.size() <= 4) {
    r.Say(L"Date string is too short");
    return boost::none;
  }
  DigitRun numbers[3];
  std::size_t i = 0;
  if (!ReadThreeNumbers(v, {4, 2, 2},
                        {L"Failed to parse year value", L"Failed to parse month value", L"Failed to parse day value"},
                        numbers, i, r)) {
    return boost::none;
  }
  const DigitRun& year = numbers[0];
  const DigitRun& month = numbers[1];
  const DigitRun& day = numbers[2];
  if (year.value < DATE_MIN_YEAR || year.value > DATE_MAX_YEAR) {
    r.Say(L"Year value '%1%' is out of range", static_cast<long long>(year.value));
    return boost::none;
  }
  if (month.value < 1 || month.value > 12) {
    r.Say(L"Month value '%1%' is out of range", static_cast<long long>(month.value));
    return boost::none;
  }
  if (day.value < 1 || day.value > 31) {
    r.Say(L"Day of month value '%1%' is out of range", static_cast<long long>(day.value));
    return boost::none;
  }
  Date date(static_cast<int>(year.value), static_cast<int>(month.value), static_cast<int>(day.value));
  if (count) *count = static_cast<unsigned long>(i);
  return date;
}

template <typename CharT>
boost::optional<Time> FixedTime(View<CharT> v, bool inside_date_time, unsigned long* count,
                                const Reporter& r) {
  if (v.size() <= 4) {
    r.Say(L"Time string is too short");
    return boost::none;
  }
  DigitRun numbers[3];
  std::size_t i = 0;
  if (!ReadThreeNumbers(v, {2, 2, 2},
                        {L"Failed to parse hours value", L"Failed to parse minutes value",
                         L"Failed to parse seconds value"},
                        numbers, i, r)) {
    return boost::none;
  }
  const DigitRun& hours = numbers[0];
  const DigitRun& minutes = numbers[1];
  const DigitRun& seconds = numbers[2];
  if (hours.value >= 24) {
    r.Say(L"Hours value '%1%' is out of range", static_cast<long long>(hours.value));
    return boost::none;
  }
  if (minutes.value >= 60) {
    r.Say(L"Minutes value '%1%' is out of range", static_cast<long long>(minutes.value));
    return boost::none;
  }
  if (seconds.value >= 60) {
    r.Say(L"Seconds value '%1%' is out of range", static_cast<long long>(seconds.value));
    return boost::none;
  }
  FractionalSeconds fraction;
  if (i < v.size() && Is(v[i], '.')) {
    unsigned long n = 0;
    const auto f = FractionDigits(v.substr(i + 1), 9, &n, r);
    if (!f) return boost::none;
    fraction = *f;
    i += 1 + n;
  }
  Time time(static_cast<int>(hours.value), static_cast<int>(minutes.value),
            static_cast<int>(seconds.value), fraction);
  if (i < v.size() && !inside_date_time) {
    unsigned long n = 0;
    const Reporter silent(kNoCallback);
    const auto zone = ZoneSuffix(v.substr(i), &n, silent);
    if (!zone) {
      r.Say(L"Source contains excess chars '%1%'", Widen(v.substr(i)));
      return boost::none;
    }
    time = detail::ShiftToProcessOffset(time, *zone);
    i += n;
  }
  if (count) *count = static_cast<unsigned long>(i);
  return time;
}

template <typename CharT>
boost::optional<DateTime> FixedDateTime(View<CharT> v, unsigned long* count, const Reporter& r) {
  unsigned long n = 0;
  const auto date = FixedDate(v, &n, r);
  if (!date) return boost::none;
  std::size_t i = n;
  DateTime value(*date);
  if (i < v.size() && (Is(v[i], 'T') || Is(v[i], ' '))) {
    unsigned long m = 0;
    const auto time = FixedTime(v.substr(i + 1), true, &m, r);
    if (!time) return boost::none;
    value = DateTime(*date, *time);
    i += 1 + m;
  }
  if (i < v.size()) {
    unsigned long z = 0;
    const Reporter silent(kNoCallback);
    const auto zone = ZoneSuffix(v.substr(i), &z, silent);
    if (!zone) {
      r.Say(L"Source contains excess chars '%1%'", Widen(v.substr(i)));
      return boost::none;
    }
    value = detail::ShiftToProcessOffset(value, *zone);
    i += z;
  }
  if (count) *count = static_cast<unsigned long>(i);
  return value;
}

// ---------------------------------------------------------------------------
// The format engine.

struct Parts {
  boost::optional<std::int32_t> year, month, day, hours, minutes, seconds;
  boost::optional<FractionalSeconds> fraction;
  boost::optional<TimeDelta> zone;
  boost::optional<DayOfWeek> weekday;
  std::size_t position = 0;
};

template <typename CharT>
bool ReadNumber(View<CharT> v, std::size_t& p, std::size_t digits, std::int64_t low,
                std::int64_t high, const wchar_t* expected, const wchar_t* failed,
                const wchar_t* out_of_range, boost::optional<std::int32_t>& field,
                const Reporter& r, bool two_digit_year = false) {
  if (p >= v.size()) {
    r.Say(expected);
    return false;
  }
  const DigitRun run = ReadDigits(v, p, digits);
  if (run.length == 0) {
    r.Say(failed);
    return false;
  }
  p += run.length;
  std::int64_t value = run.value;
  if (two_digit_year) value += value < 50 ? 2000 : 1900;
  if (value < low || value > high) {
    r.Say(out_of_range, static_cast<long long>(value));
    return false;
  }
  field = static_cast<std::int32_t>(value);
  return true;
}

template <typename CharT>
bool ReadFractionPlaceholder(View<CharT> v, std::size_t& p, int kind, bool optional, Parts& parts,
                             const Reporter& r) {
  const bool point_before = p > 0 && Is(v[p - 1], '.');
  const bool point_here = p < v.size() && Is(v[p], '.');
  if (p >= v.size() || (!point_before && !point_here)) {
    if (optional) {
      parts.fraction = FractionalSeconds(0);
      return true;
    }
    r.Say(p >= v.size() ? L"Fractional second placeholder parser: expected fractional seconds value"
                        : L"Fractional second placeholder parser: expected '.' before fractional seconds part");
    return false;
  }
  if (!point_before) ++p;
  unsigned long n = 0;
  const auto f = FractionDigits(v.substr(p), kind, &n, r);
  if (!f) return false;
  parts.fraction = *f;
  p += n;
  return true;
}

template <typename CharT>
boost::optional<Parts> ParseByFormat(View<CharT> v, View<wchar_t> format, const Reporter& r) {
  if (v.empty() || format.empty()) return boost::none;
  Parts parts;
  std::size_t p = 0;
  bool stop = false;
  for (std::size_t fi = 0; fi < format.size() && !stop; ++fi) {
    wchar_t fc = format[fi];
    if (fc == L'%') {
      if (fi + 1 >= format.size()) {
        r.Say(L"Format ended unexpectedly at char '%'");
        return boost::none;
      }
      const wchar_t letter = format[++fi];
      bool ok = true;
      switch (letter) {
        case L'%':
          break;  // a literal '%', matched below
        case L':':
          if (fi + 1 < format.size() && format[fi + 1] == L'z') {
            ++fi;
            goto zone;
          }
          r.Say(L"Unknown format placeholder value '%%%1%'", std::wstring(1, L':'));
          return boost::none;
        case L'Y':
          ok = ReadNumber(v, p, 4, DATE_MIN_YEAR, DATE_MAX_YEAR,
                          L"Year placeholder parser: expected year value",
                          L"Year placeholder parser: failed to parse year value",
                          L"Year placeholder parser: year value '%1%' is out of range", parts.year, r);
          break;
        case L'y':
          ok = ReadNumber(v, p, 2, DATE_MIN_YEAR, DATE_MAX_YEAR,
                          L"Year placeholder parser: expected year value",
                          L"Year placeholder parser: failed to parse year value",
                          L"Year placeholder parser: year value '%1%' is out of range", parts.year, r,
                          true);
          break;
        case L'm':
          ok = ReadNumber(v, p, 2, 1, 12, L"Month 'm' placeholder parser: expected month value",
                          L"Month 'm' placeholder parser: failed to parse month value",
                          L"Month 'm' placeholder parser: month value '%1%' is out of range",
                          parts.month, r);
          break;
        case L'd':
          ok = ReadNumber(v, p, 2, 1, 31,
                          L"Day of month placeholder parser: expected day of month value",
                          L"Day of month placeholder parser: failed to parse day of month value",
                          L"Day of month placeholder parser: day of month value '%1%' is out of range",
                          parts.day, r);
          break;
        case L'H':
          ok = ReadNumber(v, p, 2, 0, 23, L"Time 'H' placeholder parser: expected hours value",
                          L"Time 'H' placeholder parser: failed to parse hours value",
                          L"Time 'H' placeholder parser: hours value '%1%' is out of range",
                          parts.hours, r);
          break;
        case L'M':
          ok = ReadNumber(v, p, 2, 0, 59, L"Time 'M' placeholder parser: expected minutes value",
                          L"Time 'M' placeholder parser: failed to parse minutes value",
                          L"Time 'M' placeholder parser: minutes value '%1%' is out of range",
                          parts.minutes, r);
          break;
        case L'S':
          ok = ReadNumber(v, p, 2, 0, 59, L"Time 'S' placeholder parser: expected seconds value",
                          L"Time 'S' placeholder parser: failed to parse seconds value",
                          L"Time 'S' placeholder parser: seconds value '%1%' is out of range",
                          parts.seconds, r);
          break;
        case L'b': {
          if (v.size() - p < 3) {
            r.Say(L"Month 'b' placeholder parser: source is too short");
            return boost::none;
          }
          const View<CharT> name = v.substr(p, 3);
          const MonthName month = MonthNameFromString(AsLibraryView(name));
          p += 3;
          if (month.int_value() < 1) {
            r.Say(L"Month 'b' placeholder parser: month value '%1%'is out of range", Widen(name));
            return boost::none;
          }
          parts.month = month.int_value();
          break;
        }
        case L'a': {
          if (v.size() - p < 3) {
            r.Say(L"Day of week placeholder parser: source is too short");
            return boost::none;
          }
          static const char* const kNames[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
          int found = -1;
          for (int d = 0; d < 7 && found < 0; ++d) {
            bool same = true;
            for (int k = 0; k < 3 && same; ++k) {
              auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<CharT>>(v[p + k]));
              if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
              same = c == static_cast<std::uint32_t>(kNames[d][k]);
            }
            if (same) found = d;
          }
          if (found < 0) {
            r.Say(L"Day of week placeholder parser:  unknown day of week '%1%'", Widen(v.substr(p, 3)));
            return boost::none;
          }
          parts.weekday = DayOfWeek(found);
          p += 3;
          break;
        }
        case L'f':
          ok = ReadFractionPlaceholder(v, p, 6, false, parts, r);
          break;
        case L'F':
          ok = ReadFractionPlaceholder(v, p, 7, false, parts, r);
          break;
        case L'n':
          ok = ReadFractionPlaceholder(v, p, 8, false, parts, r);
          break;
        case L'N':
          ok = ReadFractionPlaceholder(v, p, 9, true, parts, r);
          break;
        case L'z':
        zone : {
          if (p >= v.size()) {
            r.Say(L"Timezone placeholder parser: expected timezone value");
            return boost::none;
          }
          unsigned long n = 0;
          const auto z = ZoneSuffix(v.substr(p), &n, r);
          if (!z) return boost::none;
          parts.zone = *z;
          p += n;
          break;
        }
        case L'T':
          if (p >= v.size()) {
            stop = true;
            break;
          }
          if (!Is(v[p], ' ') && !Is(v[p], 'T')) {
            r.Say(L"Separator placeholder parser: invalid separator value '%1%', expected ' ' or 'T'",
                  CharText(v[p]));
            return boost::none;
          }
          ++p;
          break;
        default:
          r.Say(L"Unknown format placeholder value '%%%1%'", std::wstring(1, letter));
          return boost::none;
      }
      if (!ok) return boost::none;
      if (letter != L'%') continue;
      fc = L'%';
    }
    // A literal character.
    if (p >= v.size()) {
      r.Say(L"Source ended unexpectedly at format char '%1%' (position %2%)", std::wstring(1, fc),
            static_cast<unsigned long>(fi));
      return boost::none;
    }
    if (!LiteralMatches(fc, v[p])) {
      r.Say(L"Format/source mismatch at format char '%1%' (position %2%) and source char '%3%' (position %4%)",
            std::wstring(1, fc), static_cast<unsigned long>(fi), CharText(v[p]),
            static_cast<unsigned long>(p));
      return boost::none;
    }
    ++p;
  }
  if (p < v.size()) {
    unsigned long n = 0;
    const auto z = ZoneSuffix(v.substr(p), &n, r);
    if (!z) return boost::none;
    parts.zone = *z;
    p += n;
    if (p < v.size()) {
      r.Say(L"Source contails excess chars '%1%'", Widen(v.substr(p)));
      return boost::none;
    }
  }
  parts.position = p;
  return parts;
}

// ---------------------------------------------------------------------------
// Building values from parts.

[[noreturn]] void ThrowMissingDateDefaults() { detail::ThrowInternalError(kMissingDateDefaults, -1); }

struct Ymd {
  int year, month, day;
};

Ymd DateFieldsOf(const Parts& parts, const DateDefaults& defaults) {
  const auto pick = [](const boost::optional<std::int32_t>& part,
                       const boost::optional<std::int32_t>& fallback) {
    if (part) return *part;
    if (!fallback) ThrowMissingDateDefaults();
    return *fallback;
  };
  const int year = pick(parts.year, defaults.year);
  const int month = pick(parts.month, defaults.month);
  const int day = pick(parts.day, defaults.day);
  return {year, month, day};
}

FractionalSeconds FractionOf(const Parts& parts, const TimeDefaults& defaults) {
  return parts.fraction ? *parts.fraction : FractionalSeconds(defaults.nanoseconds / 1000);
}

Time TimeFromParts(const Parts& parts, const TimeDefaults& d) {
  return Time(parts.hours.value_or(d.hours), parts.minutes.value_or(d.minutes),
              parts.seconds.value_or(d.seconds), FractionOf(parts, d));
}

Date DateFromParts(const Parts& parts, const DateDefaults& d) {
  const Ymd ymd = DateFieldsOf(parts, d);
  return Date(ymd.year, ymd.month, ymd.day);
}

DateTime DateTimeFromParts(const Parts& parts, const DateTimeDefaults& d) {
  const Ymd ymd = DateFieldsOf(parts, d.date);
  DateTime value(ymd.year, ymd.month, ymd.day, parts.hours.value_or(d.time.hours),
                 parts.minutes.value_or(d.time.minutes), parts.seconds.value_or(d.time.seconds),
                 FractionOf(parts, d.time));
  if (parts.zone) value = detail::ShiftToProcessOffset(value, *parts.zone);
  return value;
}

// ---------------------------------------------------------------------------
// The three value types.

template <typename CharT>
bool IsWord(View<CharT> v, const char* word) {
  std::size_t i = 0;
  for (; word[i]; ++i) {
    if (i >= v.size()) return false;
    auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<CharT>>(v[i]));
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c != static_cast<std::uint32_t>(word[i])) return false;
  }
  return i == v.size();
}

struct TimeKind {
  using Value = Time;
  using Defaults = TimeDefaults;
  static constexpr const wchar_t* kName = L"Time";
  static const std::wstring& DefaultFormat() { return DEF_TIME_FORMAT; }
  static bool IsFixedFormat(View<wchar_t> f) {
    return f.empty() || f == DEF_TIME_FORMAT || f == TIME_WITH_TIMEZONE_FORMAT;
  }
  static Time PosInfinity() { return TIME_POS_INFINITY; }
  static Time NegInfinity() { return TIME_NEG_INFINITY; }
  static Time NotAValue() { return TIME_NOT_A_TIME; }
  template <typename CharT>
  static boost::optional<Time> Fixed(View<CharT> v, unsigned long* count, const Reporter& r) {
    return FixedTime(v, false, count, r);
  }
  static Time Build(const Parts& parts, const TimeDefaults& d) { return TimeFromParts(parts, d); }
};

struct DateKind {
  using Value = Date;
  using Defaults = DateDefaults;
  static constexpr const wchar_t* kName = L"Date";
  static const std::wstring& DefaultFormat() { return DEF_DATE_FORMAT; }
  static bool IsFixedFormat(View<wchar_t> f) { return f.empty() || f == DEF_DATE_FORMAT; }
  static Date PosInfinity() { return detail::DateFromDayNumber(DATE_POS_INFINITY); }
  static Date NegInfinity() { return detail::DateFromDayNumber(DATE_NEG_INFINITY); }
  static Date NotAValue() { return detail::DateFromDayNumber(DATE_NOT_A_DATE); }
  template <typename CharT>
  static boost::optional<Date> Fixed(View<CharT> v, unsigned long* count, const Reporter& r) {
    return FixedDate(v, count, r);
  }
  static Date Build(const Parts& parts, const DateDefaults& d) { return DateFromParts(parts, d); }
};

struct DateTimeKind {
  using Value = DateTime;
  using Defaults = DateTimeDefaults;
  static constexpr const wchar_t* kName = L"DateTime";
  static const std::wstring& DefaultFormat() { return DEF_DATETIME_FORMAT; }
  static bool IsFixedFormat(View<wchar_t> f) {
    return f.empty() || f == DEF_DATETIME_FORMAT || f == DATETIME_WITH_TIMEZONE_FORMAT;
  }
  static DateTime PosInfinity() { return DATETIME_POS_INFINITY; }
  static DateTime NegInfinity() { return DATETIME_NEG_INFINITY; }
  static DateTime NotAValue() { return DATETIME_NOT_A_DATETIME; }
  template <typename CharT>
  static boost::optional<DateTime> Fixed(View<CharT> v, unsigned long* count, const Reporter& r) {
    return FixedDateTime(v, count, r);
  }
  static DateTime Build(const Parts& parts, const DateTimeDefaults& d) {
    return DateTimeFromParts(parts, d);
  }
};

// The common body; the value constructors may throw from here.
template <typename Kind, typename CharT>
boost::optional<typename Kind::Value> ParseCore(View<CharT> source, View<wchar_t> format,
                                                const typename Kind::Defaults& defaults,
                                                unsigned long* position, const Reporter& r) {
  const View<CharT> text = Trim(source);
  const View<wchar_t> fmt = Trim(format);
  if (text.empty()) return boost::none;
  boost::optional<typename Kind::Value> special;
  if (IsWord(text, "infinity")) special = Kind::PosInfinity();
  if (IsWord(text, "-infinity")) special = Kind::NegInfinity();
  if (IsWord(text, "not-a-datetime")) special = Kind::NotAValue();
  if (special) {
    if (position) *position = static_cast<unsigned long>(text.size());
    return special;
  }
  if (Kind::IsFixedFormat(fmt)) return Kind::template Fixed<CharT>(text, position, r);
  const auto parts = ParseByFormat(text, fmt, r);
  if (!parts) return boost::none;
  auto value = Kind::Build(*parts, defaults);
  if (position) *position = static_cast<unsigned long>(parts->position);
  return value;
}

// The message of a failure thrown while a value was built.
std::wstring FailureText(const std::exception& e) {
  if (const auto* error = dynamic_cast<const Exception*>(&e)) return error->ErrorMessage();
  const char* what = e.what();
  return Widen(View<char>(what));
}

// Never throws of its own: failures of the value constructors are reported
// like the readers' messages.
template <typename Kind, typename CharT>
boost::optional<typename Kind::Value> TryParse(View<CharT> source, View<wchar_t> format,
                                               const typename Kind::Defaults& defaults,
                                               unsigned long* position,
                                               const ParseWarningCallback& callback) {
  std::wstring failure;
  try {
    return ParseCore<Kind>(source, format, defaults, position, Reporter(callback));
  } catch (const Exception& e) {
    failure = e.ErrorMessage();
  } catch (const std::exception& e) {
    failure = FailureText(e);
  }
  if (callback) callback(failure);
  return boost::none;
}

template <typename Kind, typename CharT>
typename Kind::Value Parse(View<CharT> source, View<wchar_t> format,
                           const typename Kind::Defaults& defaults) {
  const auto compose = [&](const wchar_t* verb, const std::wstring& message) {
    std::wstring text;
    AppendFormat(text, StringView(L"%1% \"%2%\" from the source \"%3%\" by the format \"%4%\"%5%%6%"),
                 StringView(verb), StringView(Kind::kName), Widen(source),
                 format.empty() ? Kind::DefaultFormat() : std::wstring(format),
                 StringView(message.empty() ? L"" : L": "), message);
    return text;
  };
  const ParseWarningCallback fail = [&](const std::wstring& message) {
    detail::ThrowParseFailure(compose(L"Failed to parse", message), -1);
  };
  unsigned long position = 0;
  const auto value = ParseCore<Kind>(source, format, defaults, &position, Reporter(fail));
  if (!value) detail::ThrowParseFailure(compose(L"Failed to parse", L"Unknown error"), -1);
  if (position < source.size()) {
    detail::LogParseWarning(compose(L"Parsing", L"Source string contais excess chars at the end"));
  }
  return *value;
}

}  // namespace

Time ParseTime(StringView source, StringView format, TimeDefaults defaults) {
  return Parse<TimeKind>(AsView(source), AsView(format), defaults);
}
Time ParseTime(BinaryStringView source, StringView format, TimeDefaults defaults) {
  return Parse<TimeKind>(AsView(source), AsView(format), defaults);
}
Date ParseDate(StringView source, StringView format, DateDefaults defaults) {
  return Parse<DateKind>(AsView(source), AsView(format), defaults);
}
Date ParseDate(BinaryStringView source, StringView format, DateDefaults defaults) {
  return Parse<DateKind>(AsView(source), AsView(format), defaults);
}
DateTime ParseDateTime(StringView source, StringView format,
                       const DateTimeDefaults& defaults) {
  return Parse<DateTimeKind>(AsView(source), AsView(format), defaults);
}
DateTime ParseDateTime(BinaryStringView source, StringView format,
                       const DateTimeDefaults& defaults) {
  return Parse<DateTimeKind>(AsView(source), AsView(format), defaults);
}

boost::optional<Time> TryParseTime(StringView source, StringView format,
                                   TimeDefaults defaults, unsigned long* position,
                                   const ParseWarningCallback& callback) {
  return TryParse<TimeKind>(AsView(source), AsView(format), defaults, position, callback);
}
boost::optional<Time> TryParseTime(BinaryStringView source, StringView format,
                                   TimeDefaults defaults, unsigned long* position,
                                   const ParseWarningCallback& callback) {
  return TryParse<TimeKind>(AsView(source), AsView(format), defaults, position, callback);
}
boost::optional<Date> TryParseDate(StringView source, StringView format,
                                   DateDefaults defaults, unsigned long* position,
                                   const ParseWarningCallback& callback) {
  return TryParse<DateKind>(AsView(source), AsView(format), defaults, position, callback);
}
boost::optional<Date> TryParseDate(BinaryStringView source, StringView format,
                                   DateDefaults defaults, unsigned long* position,
                                   const ParseWarningCallback& callback) {
  return TryParse<DateKind>(AsView(source), AsView(format), defaults, position, callback);
}
boost::optional<DateTime> TryParseDateTime(StringView source, StringView format,
                                           const DateTimeDefaults& defaults,
                                           unsigned long* position,
                                           const ParseWarningCallback& callback) {
  return TryParse<DateTimeKind>(AsView(source), AsView(format), defaults, position, callback);
}
boost::optional<DateTime> TryParseDateTime(BinaryStringView source, StringView format,
                                           const DateTimeDefaults& defaults,
                                           unsigned long* position,
                                           const ParseWarningCallback& callback) {
  return TryParse<DateTimeKind>(AsView(source), AsView(format), defaults, position, callback);
}

namespace detail {

boost::optional<Date> ParseFixedDate(StringView text, unsigned long* count,
                                     const ParseWarningCallback& callback) {
  return FixedDate(AsView(text), count, Reporter(callback));
}

boost::optional<Time> ParseFixedTime(StringView text, bool inside_date_time,
                                     unsigned long* count, const ParseWarningCallback& callback) {
  return FixedTime(AsView(text), inside_date_time, count, Reporter(callback));
}

boost::optional<DateTime> ParseFixedDateTime(StringView text, unsigned long* count,
                                             const ParseWarningCallback& callback) {
  return FixedDateTime(AsView(text), count, Reporter(callback));
}

boost::optional<TimeDelta> ParseTimezoneSuffix(StringView text, unsigned long* count,
                                               const ParseWarningCallback& callback) {
  return ZoneSuffix(AsView(text), count, Reporter(callback));
}

boost::optional<FractionalSeconds> ParseFractionDigits(StringView text, int kind,
                                                       unsigned long* count,
                                                       const ParseWarningCallback& callback) {
  return FractionDigits(AsView(text), kind, count, Reporter(callback));
}

DateTime ShiftToProcessOffset(const DateTime& value, const TimeDelta& offset) {
  const TimeDelta process = UTCOffset();
  if (offset == process) return value;
  return value + DateTimeDelta(process - offset);
}

Time ShiftToProcessOffset(const Time& value, const TimeDelta& offset) {
  const TimeDelta process = UTCOffset();
  if (offset == process) return value;
  return (DateTime(Date::Now(), value) + DateTimeDelta(process - offset)).Time();
}

}  // namespace detail
// Text constructors and readers of the value types.

namespace {

const DateTimeDefaults kDateTimeTextDefaults{DateDefaults(), TimeDefaults()};

}  // namespace

Date::Date(const std::wstring& text) : Date(StringView(text)) {}
Date::Date(const wchar_t* text) : Date(StringView(text)) {}
Date::Date(StringView text) : day_number_(ParseDate(text, StringView(), DateDefaults()).DayNumber()) {}
Date::Date(const std::wstring& text, const std::wstring& format, DateDefaults defaults)
    : Date(StringView(text), StringView(format), defaults) {}
Date::Date(StringView text, StringView format, DateDefaults defaults)
    : day_number_(ParseDate(text, format, defaults).DayNumber()) {}
Date::Date(const wchar_t* text, const wchar_t* format, DateDefaults defaults)
    : Date(StringView(text), StringView(format), defaults) {}
void Date::FromString(StringView text) { *this = ParseDate(text, StringView(), DateDefaults()); }
void Date::FromString(const std::wstring& text) { FromString(StringView(text)); }
void Date::FromString(StringView text, StringView format, DateDefaults defaults) {
  *this = ParseDate(text, format, defaults);
}
void Date::FromString(const std::wstring& text, const std::wstring& format, DateDefaults defaults) {
  FromString(StringView(text), StringView(format), defaults);
}

Time::Time(const std::wstring& text) : Time(FromString(StringView(text))) {}
Time::Time(const wchar_t* text) : Time(FromString(StringView(text))) {}
Time::Time(const std::wstring& text, const std::wstring& format, TimeDefaults defaults)
    : Time(FromString(StringView(text), StringView(format), defaults)) {}
Time::Time(StringView text, StringView format, TimeDefaults defaults)
    : Time(FromString(text, format, defaults)) {}
Time::Time(const wchar_t* text, const wchar_t* format, TimeDefaults defaults)
    : Time(FromString(StringView(text), StringView(format), defaults)) {}
Time Time::FromString(StringView text) { return ParseTime(text, StringView(), TimeDefaults()); }
Time Time::FromString(const std::wstring& text) { return FromString(StringView(text)); }
Time Time::FromString(StringView text, StringView format, TimeDefaults defaults) {
  return ParseTime(text, format, defaults);
}
Time Time::FromString(const std::wstring& text, const std::wstring& format, TimeDefaults defaults) {
  return ParseTime(StringView(text), StringView(format), defaults);
}

DateTime::DateTime(const std::wstring& text) : DateTime(StringView(text)) {}
DateTime::DateTime(const wchar_t* text) : DateTime(StringView(text)) {}
DateTime::DateTime(StringView text) { *this = ParseDateTime(text, StringView(), kDateTimeTextDefaults); }
DateTime::DateTime(const std::wstring& text, const std::wstring& format,
                   const DateTimeDefaults& defaults)
    : DateTime(StringView(text), StringView(format), defaults) {}
DateTime::DateTime(StringView text, StringView format, const DateTimeDefaults& defaults) {
  *this = ParseDateTime(text, format, defaults);
}
DateTime::DateTime(const wchar_t* text, const wchar_t* format, const DateTimeDefaults& defaults)
    : DateTime(StringView(text), StringView(format), defaults) {}
DateTime DateTime::FromString(StringView text) {
  return ParseDateTime(text, StringView(), kDateTimeTextDefaults);
}
DateTime DateTime::FromString(const std::wstring& text) { return FromString(StringView(text)); }
DateTime DateTime::FromString(const std::string& text) { return FromString(BinaryStringView(text)); }
DateTime DateTime::FromString(BinaryStringView text) {
  return ParseDateTime(text, StringView(), kDateTimeTextDefaults);
}
DateTime DateTime::FromString(StringView text, StringView format, const DateTimeDefaults& defaults) {
  return ParseDateTime(text, format, defaults);
}
DateTime DateTime::FromString(const std::wstring& text, const std::wstring& format,
                              const DateTimeDefaults& defaults) {
  return ParseDateTime(StringView(text), StringView(format), defaults);
}

Date DateFormatter::FromString(const std::wstring& text) { return Date(text); }
Date DateFormatter::FromString(const wchar_t* text) { return Date(text); }
Date DateFormatter::FromString(const std::wstring& text, const std::wstring& format) {
  return ParseDate(StringView(text), StringView(format), DateDefaults());
}
Date DateFormatter::FromString(const wchar_t* text, const wchar_t* format) {
  return ParseDate(StringView(text), StringView(format), DateDefaults());
}
DateTime DateTimeFormatter::FromString(const std::wstring& text) { return DateTime(text); }
DateTime DateTimeFormatter::FromString(const wchar_t* text) { return DateTime(text); }
DateTime DateTimeFormatter::FromString(const std::wstring& text, const std::wstring& format) {
  return ParseDateTime(StringView(text), StringView(format), kDateTimeTextDefaults);
}
DateTime DateTimeFormatter::FromString(const wchar_t* text, const wchar_t* format) {
  return ParseDateTime(StringView(text), StringView(format), kDateTimeTextDefaults);
}
Time TimeFormatter::FromString(const std::wstring& text) { return Time::FromString(text); }
Time TimeFormatter::FromString(const wchar_t* text) { return Time::FromString(StringView(text)); }
Time TimeFormatter::FromString(const std::wstring& text, const std::wstring& format) {
  return ParseTime(StringView(text), StringView(format), TimeDefaults());
}
Time TimeFormatter::FromString(const wchar_t* text, const wchar_t* format) {
  return ParseTime(StringView(text), StringView(format), TimeDefaults());
}

std::wistream& operator>>(std::wistream& stream, Date& date) {
  std::wstring word;
  stream >> word;
  date = Date(StringView(word));
  return stream;
}

std::wistream& operator>>(std::wistream& stream, Time& time) {
  std::wstring word;
  stream >> word;
  time = Time::FromString(StringView(word));
  return stream;
}

std::wistream& operator>>(std::wistream& stream, DateTime& value) {
  wchar_t line[36] = {};
  stream.getline(line, 36, stream.widen('\n'));
  value = DateTime::FromString(StringView(line));
  return stream;
}

std::istream& operator>>(std::istream& stream, Date& date) {
  std::string word;
  stream >> word;
  date = Date(StringView(detail::AsciiText(word)));
  return stream;
}

std::istream& operator>>(std::istream& stream, Time& time) {
  std::string word;
  stream >> word;
  time = Time::FromString(StringView(detail::AsciiText(word)));
  return stream;
}

std::istream& operator>>(std::istream& stream, DateTime& value) {
  char line[36] = {};
  stream.getline(line, 36, stream.widen('\n'));
  value = DateTime::FromString(StringView(detail::AsciiText(line)));
  return stream;
}

Date DeStringify<Date>::FromString(StringView text) {
  return detail::RethrowAsDeStringifyError([&] { return ParseDate(text, StringView(), DateDefaults()); });
}

Time DeStringify<Time>::FromString(StringView text) {
  return detail::RethrowAsDeStringifyError([&] { return ParseTime(text, StringView(), TimeDefaults()); });
}

DateTime DeStringify<DateTime>::FromString(StringView text) {
  return detail::RethrowAsDeStringifyError(
      [&] { return ParseDateTime(text, StringView(), kDateTimeTextDefaults); });
}

}  // namespace vuri
