#include "base/datetime/date_time_format.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/datetime/test_support.h"
#include "base/datetime/utc_offset.h"

namespace vuri {
namespace {

using testing::CatchFailure;

class DateTimeFormatTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = UTCOffset(); }
  void TearDown() override { SetUTCOffset(saved_); }
  TimeDelta saved_;
};

const DateTime kSample(2024, 3, 5, 7, 8, 9);

DateTime WithFraction(int microseconds) {
  return DateTime(2024, 3, 5, 7, 8, 9, FractionalSeconds(microseconds));
}

TEST_F(DateTimeFormatTest, DefaultText) {
  struct Case {
    const char* name;
    DateTime value;
    std::wstring expected;
  } cases[] = {
      {"no fraction", kSample, L"2024-03-05 07:08:09"},
      {"120 ms", WithFraction(120000), L"2024-03-05 07:08:09.120"},
      {"123456 us", WithFraction(123456), L"2024-03-05 07:08:09.123456"},
      {"100 us", WithFraction(100), L"2024-03-05 07:08:09.000100"},
      {"year 10000", DateTime(10000, 1, 1), L"10000-01-01 00:00:00"},
      {"plus infinity", DATETIME_POS_INFINITY, L"infinity"},
      {"minus infinity", DATETIME_NEG_INFINITY, L"-infinity"},
      {"not-a-date-time", DATETIME_NOT_A_DATETIME, L"not-a-datetime"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.ToString(), c.expected) << c.name;
    EXPECT_EQ(c.value.ToString(DEF_DATETIME_FORMAT), c.expected) << c.name;
    EXPECT_EQ(DateTimeFormatter::ToString(c.value), c.expected) << c.name;
  }
}

TEST_F(DateTimeFormatTest, Placeholders) {
  SetUTCDifference(3);
  struct Case {
    const char* name;
    DateTime value;
    std::wstring format;
    std::wstring expected;
  } cases[] = {
      {"date run together", kSample, L"%Y%m%d", L"20240305"},
      {"time with dashes", kSample, L"%H-%M-%S", L"07-08-09"},
      {"escaped percent", kSample, L"%%Y", L"%Y"},
      {"unknown placeholder", kSample, L"a%qb", L"ab"},
      {"trailing percent", kSample, L"x%", L"x"},
      {"colon not z", kSample, L"%:x", L"x"},
      {"separator", kSample, L"%T", L" "},
      {"two-digit year", DateTime(2005, 1, 1), L"%y", L"05"},
      {"weekday and month", kSample, L"%a %b", L"Tue Mar"},
      {"%S.%f", WithFraction(120000), L"%S.%f", L"09.120"},
      {"%S%f", WithFraction(120000), L"%S%f", L"09120"},
      {"%S%N", WithFraction(120000), L"%S%N", L"09.120"},
      {"%S.%F", WithFraction(120000), L"%S.%F", L"09.120000"},
      {"%n", WithFraction(120000), L"%n", L"120000000"},
      {"%S%N whole", kSample, L"%S%N", L"09"},
      {"zone", kSample, L"%z|%:z", L"+03|+03:00"},
      {"infinity ignores format", DATETIME_POS_INFINITY, L"%Y", L"infinity"},
      {"five-digit year", DateTime(10000, 1, 1), L"%Y", L"10000"},
      {"log file name", kSample, L"log_%Y%m%d_%H-%M-%S.txt", L"log_20240305_07-08-09.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToString(c.format), c.expected) << c.name;
  SetUTCOffset(TimeDelta({330, TimeSteps::Minutes}));
  EXPECT_EQ(kSample.ToString(L"%z"), L"+0530");
  SetUTCDifference(3);
  EXPECT_EQ(kSample.ToStringWithTimezone(), L"2024-03-05 07:08:09+03");
}

TEST_F(DateTimeFormatTest, YearOutsideTheCalendar) {
  const DateTime beyond = DateTime(10000, 12, 31, 12, 0, 0) + DateTimeDelta({48, DateTimeSteps::Hours});
  EXPECT_EQ(beyond.ToString(L"%Y|%m|%d|%a|%b|%H"), L"0000|||||12");
  EXPECT_EQ(CatchFailure([&] { beyond.ToString(); }).kind, "out_of_range");
}

TEST_F(DateTimeFormatTest, BufferWriter) {
  wchar_t buffer[32];
  std::wmemset(buffer, L'#', 32);
  EXPECT_EQ(DATETIME_POS_INFINITY.ToString(buffer, 8), L"infinity");
  EXPECT_EQ(buffer[8], L'#');
  EXPECT_EQ(CatchFailure([&] { DATETIME_NEG_INFINITY.ToString(buffer, 8); }).message,
            L"The buffer provided is not sufficient to fit current DateTime value!");
  EXPECT_EQ(CatchFailure([&] { DATETIME_NOT_A_DATETIME.ToString(buffer, 13); }).code, -1);
  EXPECT_EQ(DATETIME_NOT_A_DATETIME.ToString(buffer, 14), L"not-a-datetime");
  EXPECT_EQ(kSample.ToString(buffer, 19), L"2024-03-05 07:08:09");
  std::wmemset(buffer, L'#', 32);
  EXPECT_EQ(CatchFailure([&] { kSample.ToString(buffer, 18); }).message,
            L"Превышение размера выделеного для статического алокатора");
  EXPECT_EQ(buffer[0], L'#');
}

TEST_F(DateTimeFormatTest, FormatterCopies) {
  wchar_t buffer[32];
  std::wmemset(buffer, L'#', 32);
  DateFormatter::ToString(kSample, buffer, 5);
  EXPECT_EQ(std::wstring(buffer, 6), L"2024-#");
  DateFormatter::ToString(kSample, buffer, 25);
  EXPECT_EQ(std::wstring(buffer, 19), L"2024-03-05 07:08:09");
  for (int i = 19; i < 25; ++i) EXPECT_EQ(buffer[i], L'\0') << i;
  EXPECT_EQ(buffer[25], L'#');
}

TEST_F(DateTimeFormatTest, DateAndTimeForms) {
  EXPECT_EQ(Date(2024, 3, 5).ToString(L"%d.%m.%Y %H"), L"05.03.2024 00");
  EXPECT_EQ(DateFormatter::ToString(Date(2024, 3, 5)), L"2024-03-05");
  EXPECT_EQ(Time(25, 0, 0).ToString(), L"01:00:00");
  EXPECT_EQ(Time(9, 5, 3, 250).ToString(), L"09:05:03.250");
  EXPECT_EQ(Time(9, 5, 3, FractionalSeconds(1)).ToString(), L"09:05:03.000001");
  EXPECT_EQ(Time(0, -5, 0).ToString(), L"23:55:00");
  EXPECT_EQ(TIME_POS_INFINITY.ToString(), L"infinity");
  EXPECT_EQ(TIME_NOT_A_TIME.ToString(L"%H"), L"not-a-datetime");
  SetUTCDifference(3);
  EXPECT_EQ(TimeFormatter::ToString(Time(12, 30, 0), true), L"12:30:00+03");
  SetUTCOffset(TimeDelta({330, TimeSteps::Minutes}));
  EXPECT_EQ(TimeFormatter::ToString(Time(12, 30, 0), true), L"12:30:00+0530");
}

TEST_F(DateTimeFormatTest, CompactTimeText) {
  struct Case {
    const char* name;
    Time value;
    std::wstring expected;
  } cases[] = {
      {"midnight", Time(), L"00:00:00"},
      {"half second", Time(10, 0, 0, 500), L"10:00:00.500"},
      {"one microsecond", Time(10, 0, 0, FractionalSeconds(1)), L"10:00:00.000001"},
      {"25 hours", Time(25, 0, 0), L"25:00:00"},
      {"last", TIME_MAX_POSSIBLE, L"23:59:59.999999"},
      {"120 ms", Time(12, 0, 0, 120), L"12:00:00.120"},
      {"minus five minutes", Time(0, -5, 0), L"00:-5:00"},
      // The special values are written with the words the parsers read.
      {"plus infinity", TIME_POS_INFINITY, L"infinity"},
      {"minus infinity", TIME_NEG_INFINITY, L"-infinity"},
      {"not-a-time", TIME_NOT_A_TIME, L"not-a-datetime"},
  };
  for (const Case& c : cases) EXPECT_EQ(detail::CompactTimeText(c.value), c.expected) << c.name;
}

TEST_F(DateTimeFormatTest, Streams) {
  std::wostringstream wide;
  wide << kSample << L"|" << Date(2024, 3, 5) << L"|" << Time(1, 2, 3);
  EXPECT_EQ(wide.str(), L"2024-03-05 07:08:09|2024-03-05|01:02:03");
  std::ostringstream bytes;
  bytes << kSample << "|" << Date();
  EXPECT_EQ(bytes.str(), "2024-03-05 07:08:09|not-a-datetime");
}

}  // namespace
}  // namespace vuri

namespace vuri {
namespace {

TEST(DateTimeStringifyTest, AppendsThroughAllocators) {
  std::wstring out = L"at ";
  Append(out, DateTime(2024, 3, 5, 7, 8, 9, FractionalSeconds(120000)));
  EXPECT_EQ(out, L"at 2024-03-05 07:08:09.120");
  EXPECT_EQ(ToWString(Date(2024, 2, 9)), L"2024-02-09");
  EXPECT_EQ(ToBinaryString(Date(2024, 2, 9)), "2024-02-09");
  EXPECT_EQ(ToWString(Date()), L"not-a-datetime");
  EXPECT_EQ(ToWString(Time(25, 0, 0)), L"25:00:00");
  EXPECT_EQ(ToWString(TIME_NEG_INFINITY), L"-infinity");
  EXPECT_EQ(ToWString(DayOfWeek(0)), L"Sun");
  EXPECT_EQ(ToWString(DayOfWeek(TypeDayOfWeek(9))), L"Unknown");
  EXPECT_EQ(ToWString(MonthName(3)), L"Mar");
  EXPECT_EQ(ToWString(MonthName(static_cast<MonthName::Value>(0))), L"Unknown");

  wchar_t buffer[10];
  StaticAllocator<wchar_t> small(buffer, 10);
  EXPECT_EQ(ToString(small, Date(2024, 2, 9)).to_string(), L"2024-02-09");
  StaticAllocator<wchar_t> too_small(buffer, 10);
  EXPECT_THROW(Stringify<DateTime>::ToString(too_small, DateTime(2024, 2, 9)), Exception);
}

// A writer ends at the text it wrote whatever the allocator: a target that
// is not held keeps nothing behind the text.
TEST(DateTimeStringifyTest, WritersEndAtTheirText) {
  const Time time(13, 5, 9, 250);
  const DateTime moment(2024, 3, 5, 7, 8, 9);
  {
    std::wstring out;
    StlContainerAllocator<std::wstring> a(out);
    Stringify<Time>::ToString(a, time);
    EXPECT_EQ(out, L"13:05:09.250") << "string target, time";
  }
  {
    std::wstring out = L"at ";
    StlContainerAllocator<std::wstring> a(out);
    Stringify<DateTime>::ToString(a, moment);
    EXPECT_EQ(out, L"at 2024-03-05 07:08:09") << "string target, date and time";
  }
  {
    wchar_t buffer[40];
    StaticAllocator<wchar_t> a(buffer, 40);
    Stringify<Time>::ToString(a, time);
    EXPECT_EQ(a.End(), 12u) << "fixed buffer, time";
    EXPECT_EQ(std::wstring(a.PieceData(), a.PieceSize()), L"13:05:09.250");
    Stringify<DateTime>::ToString(a, moment);
    EXPECT_EQ(a.End(), 19u) << "fixed buffer, date and time";
  }
  {
    std::wstring out;
    StlContainerAllocator<std::wstring> a(out);
    detail::AllocatorHold<wchar_t> hold(a);
    Stringify<Time>::ToString(a, time);
    EXPECT_EQ(a.End(), 12u) << "held target, time";
  }
}

TEST(CalendarNamesTest, Lookup) {
  EXPECT_EQ(DayOfWeek(7).ToIntValue(), -1);
  EXPECT_EQ(DayOfWeek(-3).ToIntValue(), -1);
  EXPECT_EQ(DayOfWeek(TypeDayOfWeek(9)).ToIntValue(), 9);
  EXPECT_EQ(MonthName(0).int_value(), -1);
  EXPECT_EQ(MonthName(13).int_value(), -1);
  EXPECT_EQ(MonthName(static_cast<MonthName::Value>(0)).int_value(), 0);
  struct Case {
    const wchar_t* text;
    int expected;
  } cases[] = {{L"Mar", 3}, {L"MAR", 3}, {L"mar", -1}, {L"March", -1}, {L" Mar", -1},
               {L"", -1},   {L"Unknown", -1}, {L"Dec", 12}, {L"JAN", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(MonthNameFromString(StringView(c.text)).int_value(), c.expected) << c.text;
  }
  EXPECT_EQ(MonthNameFromString(BinaryStringView("NOV")).int_value(), 11);
}

}  // namespace
}  // namespace vuri
