// Fuzz target for date and time texts: the parsers by format and the fixed
// forms, wide and 8-bit, and the time-interval texts. The first byte picks
// the reader; a '|' splits the source from the format.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/datetime/date_time_format.h"
#include "base/datetime/date_time_parse.h"
#include "base/datetime/time_interval.h"
#include "tests/support/fuzz_driver.h"

namespace {

std::wstring Utf8(const std::string& bytes) {
  std::wstring out;
  vuri::StlContainerAllocator<std::wstring> a(out);
  vuri::DecodeString<vuri::Encoding::UTF8>(a, bytes.data(), bytes.size(),
                                           vuri::detail::BaseReplacePolicy<wchar_t>{L'\xFFFD'});
  return out;
}

// A non-throwing reader reports at most one message, and none on success.
struct Reports {
  int count = 0;
  vuri::ParseWarningCallback callback() {
    return [this](const std::wstring&) { ++count; };
  }
  template <typename T>
  void Check(const boost::optional<T>& value) const {
    if (count > 1 || (value && count != 0)) __builtin_trap();
  }
};

template <typename T>
void Same(const T& a, const T& b) {
  if (!(a == b)) __builtin_trap();
}

template <typename Source>
void ParseAll(Source source, vuri::StringView format, bool wide) {
  const unsigned long length = static_cast<unsigned long>(source.size());
  unsigned long position = 0;
  {
    Reports r;
    const auto time = vuri::TryParseTime(source, format, {}, &position, r.callback());
    r.Check(time);
    if (time && position > length) __builtin_trap();
    // What the compact writer gives reads back as the same time.
    if (time && format.empty() && wide) {
      Same(vuri::ParseTime(vuri::StringView(vuri::detail::CompactTimeText(*time)), L"", {}), *time);
    }
  }
  {
    Reports r;
    const auto date = vuri::TryParseDate(source, format, {2000, 1, 1}, &position, r.callback());
    r.Check(date);
    if (date && position > length) __builtin_trap();
    if (date) Same(vuri::ParseDate(vuri::StringView(date->ToString()), L"", {}), *date);
  }
  {
    Reports r;
    vuri::DateTimeDefaults defaults;
    defaults.date = {2000, 1, 1};
    const auto value = vuri::TryParseDateTime(source, format, defaults, &position, r.callback());
    r.Check(value);
    if (value && position > length) __builtin_trap();
    if (value) Same(vuri::ParseDateTime(vuri::StringView(value->ToString()), L"", {}), *value);
  }
  // The throwing forms fail only with the library's exceptions or the
  // calendar's range errors.
  try {
    (void)vuri::ParseDateTime(source, format, {});
  } catch (const vuri::Exception&) {
  } catch (const std::out_of_range&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t bar = input.find('|');
  const std::string source_bytes = input.substr(0, bar);
  const std::wstring format = bar == std::string::npos ? std::wstring() : Utf8(input.substr(bar + 1));
  try {
    switch (selector % 3) {
      case 0: {
        const std::wstring source = Utf8(source_bytes);
        ParseAll(vuri::StringView(source), vuri::StringView(format), true);
        break;
      }
      case 1:
        ParseAll(vuri::BinaryStringView(source_bytes), vuri::StringView(format), false);
        break;
      case 2: {
        const std::wstring text = Utf8(input);
        for (const auto form : {vuri::IntervalStringFormat::Iso8601, vuri::IntervalStringFormat::Words}) {
          for (const bool with_years : {false, true}) {
            try {
              const vuri::TimeInterval interval =
                  vuri::TimeInterval::FromString(vuri::StringView(text), with_years, form);
              // The ISO text of an interval reads back as the same interval
              // cut to whole milliseconds (the text carries no more), while
              // its hours fit the text's 32-bit field.
              const std::int64_t ticks = interval.Ticks();
              const std::int64_t hours = ticks / 3600000000LL;
              if (hours >= INT32_MIN && hours <= INT32_MAX) {
                Same(vuri::TimeInterval::FromString(interval.ToString()).Ticks(), ticks / 1000 * 1000);
              }
            } catch (const vuri::Exception&) {
            }
          }
        }
        (void)vuri::ValidateTimeInterval(text, true);
        break;
      }
    }
  } catch (const vuri::Exception&) {
    // Values built from what was read may be refused (30 February, a missing
    // default); that is a documented failure, not a fault.
  } catch (const std::out_of_range&) {
  }
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  using namespace std::string_literals;
  return {
      "\x00" "2024-03-05 07:08:09.123456"s,
      "\x00" "2024-03-05T07:08:09.5+03:00"s,
      "\x00" "10:20:30.5"s,
      "\x00" "INFINITY"s,
      "\x00" "-infinity|%Y"s,
      "\x00" "Fri, 07-May-2021 10:20:30|%a, %d-%b-%Y %H:%M:%S"s,
      "\x00" "07.05.2021|%d.%m.%Y"s,
      "\x00" "20210507|%Y%m%d"s,
      "\x00" "49-05-07 10:20Z|%y-%m-%d %H:%M"s,
      "\x00" "07.5|%S%N"s,
      "\x00" "2021-05-07T10:20:30.000001+0530|%Y-%m-%d%T%H:%M:%S%N%:z"s,
      "\x01" "2021-05-07 10:20:30.123"s,
      "\x01" "2021-\xD0\x96-01"s,
      "\x01" "07\xC3\xA9" "05.2021|%d\xC3\xA9%m.%Y"s,
      "\x01" "12:00:00.999999999|%H:%M:%S.%n"s,
      "\x02" "P1DT2H3M4.5S"s,
      "\x02" "-P1Y2M3DT4H5M6S"s,
      "\x02" "PT0S"s,
  };
}

std::vector<std::string> Tokens() {
  return {"%Y", "%m", "%d", "%H", "%M", "%S", "%f", "%F", "%n", "%N", "%z", "%:z", "%T", "%a", "%b",
          "%y", "%%", "%", "|", "-", ":", ".", "+", "Z", "T", " ", "99999999999", "P", "D", "\xFF"};
}

}  // namespace fuzz
