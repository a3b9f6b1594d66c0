#include "base/datetime/date_time_parse.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "base/datetime/date_time_format.h"
#include "base/datetime/test_support.h"
#include "base/datetime/utc_offset.h"

namespace vuri {
namespace {

using testing::CatchFailure;

// Collects the messages of a non-throwing parser.
struct Messages {
  std::vector<std::wstring> list;
  ParseWarningCallback callback() {
    return [this](const std::wstring& m) { list.push_back(m); };
  }
  std::wstring last() const { return list.empty() ? L"" : list.back(); }
};

class ParseTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = UTCOffset(); }
  void TearDown() override { SetUTCOffset(saved_); }
  TimeDelta saved_;
};

std::wstring Text(const boost::optional<DateTime>& v) { return v ? v->ToString() : L"<none>"; }
std::wstring Text(const boost::optional<Date>& v) { return v ? v->ToString() : L"<none>"; }
std::wstring Text(const boost::optional<Time>& v) {
  return v ? detail::CompactTimeText(*v) : L"<none>";
}

TEST_F(ParseTest, FixedDateReader) {
  struct Case {
    const char* name;
    std::wstring text;
    std::wstring expected;  // date text, or the message
    unsigned long count;
  } cases[] = {
      {"short month and day", L"2021-3-4", L"2021-03-04", 8},
      {"any separators", L"2021x03x04", L"2021-03-04", 10},
      {"trailing text left", L"2021-03-04abc", L"2021-03-04", 10},
      {"two-digit year", L"21-03-04", L"Year value '21' is out of range", 0},
      {"month 13", L"2021-13-04", L"Month value '13' is out of range", 0},
      {"day 32", L"2021-12-32", L"Day of month value '32' is out of range", 0},
      {"too short", L"2021", L"Date string is too short", 0},
      {"no month", L"2021-x", L"Failed to parse month value", 0},
      {"no day", L"2021-03", L"Failed to parse day value", 0},
      {"no year", L"x021-03-04", L"Failed to parse year value", 0},
  };
  for (const Case& c : cases) {
    Messages m;
    unsigned long count = 0;
    const auto d = detail::ParseFixedDate(c.text, &count, m.callback());
    if (c.count) {
      EXPECT_EQ(Text(d), c.expected) << c.name;
      EXPECT_EQ(count, c.count) << c.name;
      EXPECT_TRUE(m.list.empty()) << c.name;
    } else {
      EXPECT_FALSE(d) << c.name;
      EXPECT_EQ(m.last(), c.expected) << c.name;
    }
  }
  // The calendar check of the date itself throws from the reader.
  EXPECT_EQ(CatchFailure([] { detail::ParseFixedDate(L"2021-02-30", nullptr, {}); }).message,
            L"Некорректная дата 30.2.2021");
}

TEST_F(ParseTest, FixedTimeAndDateTimeReaders) {
  SetUTCDifference(3);
  struct Case {
    const char* name;
    std::wstring text;
    std::wstring expected;
  } times[] = {
      {"plain", L"10:20:30", L"10:20:30"},
      {"short fields", L"7:5:9.5", L"07:05:09.500"},
      {"long fraction", L"10:20:30.123456789123", L"10:20:30.123456"},
      {"zone", L"10:20:30+05:00", L"08:20:30"},
      {"no seconds", L"12:30", L"Failed to parse seconds value"},
      {"too short", L"12:3", L"Time string is too short"},
      {"hour 24", L"24:00:00", L"Hours value '24' is out of range"},
      {"minute 60", L"10:60:00", L"Minutes value '60' is out of range"},
      {"excess", L"10:20:30 x", L"Source contains excess chars ' x'"},
      {"empty fraction", L"10:20:30.", L"Expected fraction seconds value"},
  };
  for (const Case& c : times) {
    Messages m;
    const auto t = detail::ParseFixedTime(c.text, false, nullptr, m.callback());
    EXPECT_EQ(t ? Text(t) : m.last(), c.expected) << c.name;
  }
  SetUTCOffset(TimeDelta());
  EXPECT_EQ(Text(detail::ParseFixedTime(L"01:00:00+05:00", false, nullptr, {})), L"20:00:00");

  SetUTCDifference(3);
  Case date_times[] = {
      {"T and Z", L"2021-03-04T10:20:30Z", L"2021-03-04 13:20:30"},
      {"space and zone", L"2021-03-04 10:20:30.25+03:00", L"2021-03-04 10:20:30.250"},
      {"date only", L"2021-03-04", L"2021-03-04 00:00:00"},
      {"date and zone", L"2021-03-04Z", L"2021-03-04 03:00:00"},
      {"minus 9:30", L"2021-03-04 10:20:30-0930", L"2021-03-04 22:50:30"},
      {"excess", L"2021-03-04abc", L"Source contains excess chars 'abc'"},
  };
  for (const Case& c : date_times) {
    Messages m;
    const auto t = detail::ParseFixedDateTime(c.text, nullptr, m.callback());
    EXPECT_EQ(t ? Text(t) : m.last(), c.expected) << c.name;
  }
  unsigned long count = 0;
  detail::ParseFixedDateTime(L"2021-03-04T10:20:30Z", &count, {});
  EXPECT_EQ(count, 20u);
}

TEST_F(ParseTest, ZoneAndFractionReaders) {
  struct Case {
    const char* name;
    std::wstring text;
    std::int64_t minutes;  // or
    std::wstring message;
  } zones[] = {
      {"+14", L"+14", 840, L""},
      {"+15", L"+15", 0, L"Invalid timezone hours value"},
      {"-12:45", L"-12:45", -765, L""},
      {"+0530", L"+0530", 330, L""},
      {"+03:00:00", L"+03:00:00", 180, L""},
      {"+03:20", L"+03:20", 0, L"Invalid timezone minutes value"},
      {"+3:00", L"+3:00", 0, L"Failed to parse timezone hours value"},
      {"+030", L"+030", 0, L"Unsupported timezone format"},
      {"lower z", L"z", 0, L"Unknown timezone prefix 'z'"},
      {"Z", L"Z", 0, L""},
  };
  for (const Case& c : zones) {
    Messages m;
    const auto z = detail::ParseTimezoneSuffix(c.text, nullptr, m.callback());
    if (c.message.empty()) {
      ASSERT_TRUE(z) << c.name;
      EXPECT_EQ(z->Ticks(), c.minutes * 60000000LL) << c.name;
    } else {
      EXPECT_FALSE(z) << c.name;
      EXPECT_EQ(m.last(), c.message) << c.name;
    }
  }
  unsigned long count = 0;
  EXPECT_EQ(detail::ParseFractionDigits(L"5", 9, &count, {})->microseconds, 500000);
  EXPECT_EQ(detail::ParseFractionDigits(L"5", 6, &count, {})->microseconds, 5000);
  EXPECT_EQ(detail::ParseFractionDigits(L"0004", 6, &count, {})->microseconds, 0);
  EXPECT_EQ(count, 3u);
  Messages m;
  EXPECT_FALSE(detail::ParseFractionDigits(L"x", 6, &count, m.callback()));
  EXPECT_EQ(m.last(), L"Failed to parse fract seconds value");
}

TEST_F(ParseTest, FormatEngine) {
  SetUTCDifference(3);
  const DateDefaults no_date;
  const DateTimeDefaults dt_defaults;
  struct Case {
    const char* name;
    std::wstring source, format;
    std::wstring expected;  // value text, or the message
  } date_times[] = {
      {"log name", L"20240305", L"%Y%m%d", L"2024-03-05 00:00:00"},
      {"cookie", L"Fri, 07-May-2021 10:20:30", L"%a, %d-%b-%Y %H:%M:%S", L"2021-05-07 10:20:30"},
      {"cookie weekday unchecked", L"Mon, 07-MAY-2021 10:20:30", L"%a, %d-%b-%Y %H:%M:%S",
       L"2021-05-07 10:20:30"},
      {"source ends at %T", L"2021-05-07", L"%Y-%m-%d%T%H:%M:%S", L"2021-05-07 00:00:00"},
      {"zone moved", L"2021-05-07 10:20+03:00", L"%Y-%m-%d %H:%M", L"2021-05-07 10:20:00"},
      {"zone moved east", L"2021-05-07 10:20+05:00", L"%Y-%m-%d %H:%M", L"2021-05-07 08:20:00"},
      {"full zone format", L"2021-05-07 10:20:30+04:00", DATETIME_WITH_FULL_TIMEZONE_FORMAT,
       L"2021-05-07 09:20:30"},
      {"mismatch", L"2021-05-07", L"%d.%m.%Y",
       L"Format/source mismatch at format char '.' (position 2) and source char '2' (position 2)"},
      {"trailing percent", L"2021", L"%Y%", L"Format ended unexpectedly at char '%'"},
      {"unknown placeholder", L"2021", L"%Q", L"Unknown format placeholder value '%Q'"},
      {"colon not z", L"2021", L"%:x", L"Unknown format placeholder value '%:'"},
      {"source ended", L"2021", L"%Y-", L"Source ended unexpectedly at format char '-' (position 2)"},
      {"excess", L"2021-05-07 x", L"%Y-%m-%d", L"Unknown timezone prefix ' '"},
      {"bad month name", L"07-Foo-2021", L"%d-%b-%Y",
       L"Month 'b' placeholder parser: month value 'Foo'is out of range"},
      {"bad weekday", L"Xyz 2021", L"%a %Y",
       L"Day of week placeholder parser:  unknown day of week 'Xyz'"},
      {"bad separator", L"2021-05-07_10", L"%Y-%m-%d%T%H",
       L"Separator placeholder parser: invalid separator value '_', expected ' ' or 'T'"},
      {"hour 24", L"24", L"%H", L"Time 'H' placeholder parser: hours value '24' is out of range"},
      {"year 49", L"49-01-02", L"%y-%m-%d", L"2049-01-02 00:00:00"},
      {"year 50", L"50-01-02", L"%y-%m-%d", L"1950-01-02 00:00:00"},
  };
  for (const Case& c : date_times) {
    Messages m;
    const DateTimeDefaults d{DateDefaults{2000, 1, 1}, TimeDefaults()};
    const auto t = TryParseDateTime(StringView(c.source), c.format, d, nullptr, m.callback());
    EXPECT_EQ(t ? Text(t) : m.last(), c.expected) << c.name;
  }
  struct TimeCase {
    const char* name;
    std::wstring source, format, expected;
  } times[] = {
      {"%S.%f", L"07.5", L"%S.%f", L"00:00:07.005"},
      {"%S%N", L"07.5", L"%S%N", L"00:00:07.500"},
      {"%S%N whole", L"07", L"%S%N", L"00:00:07"},
      {"zone ignored", L"10:20+03:00", L"%H:%M", L"10:20:00"},
      {"Z", L"10:20Z", L"%H:%M", L"10:20:00"},
      {"digits only", L"07500", L"%S%f",
       L"Fractional second placeholder parser: expected '.' before fractional seconds part"},
  };
  for (const TimeCase& c : times) {
    Messages m;
    const auto t = TryParseTime(StringView(c.source), c.format, TimeDefaults(), nullptr,
                                m.callback());
    EXPECT_EQ(t ? Text(t) : m.last(), c.expected) << c.name;
  }
  unsigned long position = 0;
  EXPECT_EQ(Text(TryParseDate(StringView(L"20240305"), L"%Y%m%d", no_date, &position, {})),
            L"2024-03-05");
  EXPECT_EQ(position, 8u);
  EXPECT_EQ(Text(TryParseDate(StringView(L"2021-05"), L"%Y-%m", DateDefaults{{}, {}, 1},
                              nullptr, {})),
            L"2021-05-01");
  (void)dt_defaults;
}

TEST_F(ParseTest, SpecialWordsAndBlanks) {
  unsigned long position = 0;
  EXPECT_TRUE(TryParseDateTime(StringView(L" INFINITY "), L"%Y", {}, &position, {})
                  ->IsPosInfinity());
  EXPECT_EQ(position, 8u);
  EXPECT_TRUE(TryParseDate(StringView(L"-Infinity"), L"", {}, nullptr, {})->IsNegInfinity());
  EXPECT_TRUE(TryParseTime(StringView(L"not-a-datetime"), L"", {}, nullptr, {})->IsNotATime());
  EXPECT_FALSE(TryParseTime(StringView(L"+infinity"), L"", {}, nullptr, {}));
  Messages m;
  EXPECT_FALSE(TryParseDate(StringView(L"   "), L"", {}, nullptr, m.callback()));
  EXPECT_TRUE(m.list.empty());
  auto t = CatchFailure([] { ParseDate(StringView(L"   "), L"", {}); });
  EXPECT_EQ(t.kind, "warning");
  EXPECT_EQ(t.code, -1);
  EXPECT_EQ(t.message,
            L"Failed to parse \"Date\" from the source \"   \" by the format \"%Y-%m-%d\": Unknown error");
}

// The non-throwing parsers report what the value constructors refuse and
// return nothing; the throwing ones let the constructors' failures through.
TEST_F(ParseTest, TryFormsNeverThrow) {
  struct Case {
    const char* name;
    std::wstring source, format;
    std::wstring date_message, date_time_message;
  } cases[] = {
      {"30 February by format", L"30.02.2021", L"%d.%m.%Y", L"Некорректная дата 30.2.2021",
       L"Day of month is not valid for year"},
      {"30 February fixed", L"2021-02-30", L"", L"Некорректная дата 30.2.2021",
       L"Некорректная дата 30.2.2021"},
      {"missing day default", L"2021-05", L"%Y-%m",
       L"Для не указанных формате даты полей, отсутвуют значения по умолчанию",
       L"Для не указанных формате даты полей, отсутвуют значения по умолчанию"},
  };
  for (const Case& c : cases) {
    Messages dm, tm;
    boost::optional<Date> d;
    boost::optional<DateTime> t;
    EXPECT_NO_THROW(d = TryParseDate(StringView(c.source), c.format, {}, nullptr, dm.callback()))
        << c.name;
    EXPECT_NO_THROW(t = TryParseDateTime(StringView(c.source), c.format, {}, nullptr,
                                         tm.callback()))
        << c.name;
    EXPECT_FALSE(d) << c.name;
    EXPECT_FALSE(t) << c.name;
    EXPECT_EQ(dm.last(), c.date_message) << c.name;
    EXPECT_EQ(tm.last(), c.date_time_message) << c.name;
    EXPECT_NO_THROW(TryParseDate(StringView(c.source), c.format, {}, nullptr, {})) << c.name;
  }
  // A bad hour default is refused the same way.
  Messages m;
  EXPECT_FALSE(TryParseTime(StringView(L"10"), L"%M", TimeDefaults{24, 0, 0, 0}, nullptr,
                            m.callback()));
  EXPECT_EQ(m.last(), L"Задано неверное время, час задан числом 24");

  auto date = CatchFailure([] { ParseDate(StringView(L"30.02.2021"), L"%d.%m.%Y", {}); });
  EXPECT_EQ(date.kind, "warning");
  EXPECT_EQ(date.code, 32001);
  EXPECT_EQ(date.message, L"Некорректная дата 30.2.2021");
  EXPECT_EQ(CatchFailure([] { ParseDateTime(StringView(L"30.02.2021"), L"%d.%m.%Y", {}); }).kind,
            "out_of_range");
  EXPECT_EQ(CatchFailure([] { ParseDate(StringView(L"2021-05"), L"%Y-%m", {}); }).message,
            L"Для не указанных формате даты полей, отсутвуют значения по умолчанию");
}

TEST_F(ParseTest, ThrowingForms) {
  auto t = CatchFailure([] { ParseDate(StringView(L"2021-13-01"), L"", {}); });
  EXPECT_EQ(t.kind, "warning");
  EXPECT_EQ(t.code, -1);
  EXPECT_EQ(t.message,
            L"Failed to parse \"Date\" from the source \"2021-13-01\" by the format \"%Y-%m-%d\": "
            L"Month value '13' is out of range");
  EXPECT_EQ(ParseDate(StringView(L"2021-05-07xyz"), L"", {}), Date(2021, 5, 7));
  EXPECT_EQ(ParseTime(BinaryStringView("10:20:30.5"), L"", {}), Time(10, 20, 30, 500));
  EXPECT_EQ(ParseDateTime(BinaryStringView("2021-05-07 10:20:30"), L"", {}),
            DateTime(2021, 5, 7, 10, 20, 30));
  auto bytes = CatchFailure([] { ParseDate(BinaryStringView("2021-\xD0\x96-01"), L"", {}); });
  EXPECT_EQ(bytes.message,
            L"Failed to parse \"Date\" from the source \"2021-Ж-01\" by the format \"%Y-%m-%d\": "
            L"Failed to parse month value");
}

// In 8-bit text a literal format character from U+0080 up never matches: the
// byte of the same code is part of a multi-byte sequence, and the character's
// own UTF-8 bytes are two source characters. Wide text matches it.
TEST_F(ParseTest, NonAsciiLiteralInEightBitText) {
  const StringView format(L"%d\x00E9%m.%Y");
  struct Case {
    const char* name;
    std::string source;
  } cases[] = {
      {"byte of the same code", std::string("07\xE9" "05.2021")},
      {"UTF-8 of the character", std::string("07\xC3\xA9" "05.2021")},
  };
  for (const Case& c : cases) {
    Messages m;
    EXPECT_FALSE(TryParseDate(BinaryStringView(c.source), format, {}, nullptr, m.callback()))
        << c.name;
    EXPECT_EQ(m.last().rfind(L"Format/source mismatch at format char '\x00E9' (position 2)", 0), 0u)
        << c.name;
  }
  EXPECT_EQ(*TryParseDate(StringView(L"07\x00E9" L"05.2021"), format, {}, nullptr, {}),
            Date(2021, 5, 7));
  EXPECT_EQ(*TryParseDate(BinaryStringView("07-05.2021"), StringView(L"%d-%m.%Y"), {}, nullptr, {}),
            Date(2021, 5, 7));
}

// Bytes shown in messages are decoded by the library's UTF-8 decoder: an
// overlong C0 80 gives one U+FFFD per byte.
TEST_F(ParseTest, EightBitSourceInMessages) {
  const auto t = CatchFailure([] { ParseDate(BinaryStringView("\xC0\x80" "2021"), L"", {}); });
  EXPECT_EQ(t.message.rfind(L"Failed to parse \"Date\" from the source \"\xFFFD\xFFFD" L"2021\"", 0), 0u)
      << std::string(t.what);
}

TEST_F(ParseTest, DefaultTextsReadBack) {
  SetUTCDifference(3);
  const DateTime values[] = {DateTime(2024, 3, 5, 7, 8, 9), DateTime(1400, 1, 1),
                             DateTime(9999, 12, 31, 23, 59, 59, FractionalSeconds(999999)),
                             DateTime(2024, 3, 5, 7, 8, 9, FractionalSeconds(120000)),
                             DATETIME_POS_INFINITY, DATETIME_NEG_INFINITY, DATETIME_NOT_A_DATETIME};
  for (const DateTime& v : values) {
    EXPECT_EQ(ParseDateTime(StringView(v.ToString()), L"", {}), v) << v.ToString();
    EXPECT_EQ(ParseDateTime(StringView(v.ToStringWithTimezone()), L"", {}), v)
        << v.ToStringWithTimezone();
  }
  const Time times[] = {Time(), TIME_MAX_POSSIBLE, Time(12, 0, 0, 120), TIME_POS_INFINITY,
                        TIME_NEG_INFINITY, TIME_NOT_A_TIME};
  for (const Time& t : times) {
    const std::wstring compact = detail::CompactTimeText(t);
    EXPECT_EQ(ParseTime(StringView(compact), L"", {}), t) << compact;
  }
}

}  // namespace
}  // namespace vuri

namespace vuri {
namespace {

TEST(TextConstructionTest, ValueTypesReadTheirTexts) {
  EXPECT_EQ(Date(L"2024-02-29"), Date(2024, 2, 29));
  EXPECT_EQ(Date(std::wstring(L"07.05.2021"), std::wstring(L"%d.%m.%Y"), DateDefaults()),
            Date(2021, 5, 7));
  EXPECT_EQ(Time(L"10:20:30.5"), Time(10, 20, 30, 500));
  EXPECT_EQ(Time(L"10", L"%H", TimeDefaults{0, 15, 0, 0}), Time(10, 15, 0));
  EXPECT_EQ(DateTime(L"2021-05-07 10:20:30"), DateTime(2021, 5, 7, 10, 20, 30));
  EXPECT_EQ(DateTime::FromString(std::string("2021-05-07T10:20:30")), DateTime(2021, 5, 7, 10, 20, 30));
  EXPECT_EQ(DateTimeFormatter::FromString(L"20210507", L"%Y%m%d"), DateTime(2021, 5, 7));
  EXPECT_EQ(DateFormatter::FromString(L"2021-05-07"), Date(2021, 5, 7));
  EXPECT_EQ(TimeFormatter::FromString(L"10-20", L"%H-%M"), Time(10, 20, 0));

  Date kept(2020, 1, 1);
  EXPECT_EQ(testing::CatchFailure([&] { kept.FromString(StringView(L"2021-02-30")); }).code, 32001);
  EXPECT_EQ(kept, Date(2020, 1, 1));
  EXPECT_EQ(testing::CatchFailure([] { Time(L"25:00:00"); }).kind, "warning");
}

TEST(TextConstructionTest, WideStreams) {
  std::wistringstream in(L"  12:30:15 rest");
  Time t;
  in >> t;
  EXPECT_EQ(t, Time(12, 30, 15));
  std::wstring rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, L" rest");

  std::wistringstream dates(L"2024-03-05 2024-03-06");
  Date a, b;
  dates >> a >> b;
  EXPECT_EQ(b, Date(2024, 3, 6));

  std::wistringstream line(L"2024-03-05 07:08:09.120\nnext");
  DateTime dt;
  line >> dt;
  EXPECT_EQ(dt, DateTime(2024, 3, 5, 7, 8, 9, 120));

  std::wistringstream empty(L"");
  EXPECT_EQ(testing::CatchFailure([&] { empty >> t; }).kind, "warning");

  std::wistringstream long_line(std::wstring(40, L'1'));
  EXPECT_EQ(testing::CatchFailure([&] { long_line >> dt; }).kind, "warning");
  EXPECT_TRUE(long_line.fail());
}

}  // namespace
}  // namespace vuri

#include "base/codecs/codec_exceptions.h"

namespace vuri {
namespace {

TEST(TextConstructionTest, ByteStreamsAndTraits) {
  std::istringstream in("2024-03-05 10:20:30\n");
  DateTime dt;
  in >> dt;
  EXPECT_EQ(dt, DateTime(2024, 3, 5, 10, 20, 30));
  std::istringstream words("2024-03-05 10:20:30");
  Date d;
  Time t;
  words >> d >> t;
  EXPECT_EQ(d, Date(2024, 3, 5));
  EXPECT_EQ(t, Time(10, 20, 30));
  std::istringstream not_ascii("2024-03-0\xC3\xA9");
  EXPECT_THROW(not_ascii >> d, EncodeException);

  EXPECT_EQ(DeStringify<Date>::FromString(L"2024-03-05"), Date(2024, 3, 5));
  EXPECT_EQ(DeStringify<Time>::FromString(L"infinity"), TIME_POS_INFINITY);
  EXPECT_EQ(DeStringify<DateTime>::FromString(L"2024-03-05T01:02:03"), DateTime(2024, 3, 5, 1, 2, 3));
  EXPECT_EQ(DeStringify<MonthName>::FromString(L"MAR").int_value(), 3);
  try {
    DeStringify<Date>::FromString(L"2024-13-05");
    FAIL() << "no exception";
  } catch (const DeStringifyError& e) {
    EXPECT_EQ(e.ErrorCode(), -1);
    EXPECT_EQ(e.ErrorMessage(),
              L"Failed to parse \"Date\" from the source \"2024-13-05\" by the format \"%Y-%m-%d\": "
              L"Month value '13' is out of range");
  }
  EXPECT_THROW(DeStringify<Date>::FromString(L"2024-02-30"), DeStringifyError);
}

}  // namespace
}  // namespace vuri
