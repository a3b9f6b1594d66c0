#include "base/datetime/calendar.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include "base/datetime/test_support.h"
#include "base/log/translation.h"

namespace vuri {
namespace {

using testing::CatchFailure;
using testing::Thrown;

const wchar_t kShiftFailure[] = L"Значение даты выходит за границы допустимых значений";
const wchar_t kLimits[] = L"Выход за пределы допустимых значений при создании даты";

std::uint32_t Day(int y, int m, int d) { return detail::DayNumberOf(y, m, d); }

std::string Ymd(std::uint32_t n) {
  const auto ymd = detail::UncheckedBreakDown(n);
  char buf[32];
  snprintf(buf, sizeof buf, "%04d-%02d-%02d", ymd.year, ymd.month, ymd.day);
  return buf;
}

TEST(CalendarTest, KnownDayNumbers) {
  EXPECT_EQ(detail::DayNumberOf(1400, 1, 1), 2232400u);
  EXPECT_EQ(detail::DayNumberOf(9999, 12, 31), 5373484u);
  EXPECT_EQ(detail::DayNumberOf(1970, 1, 1), 2440588u);
  EXPECT_EQ(DATE_MIN_YEAR, 1400);
  EXPECT_EQ(DATE_MAX_YEAR, 9999);
}

TEST(CalendarTest, MakeDateFailures) {
  struct Case {
    const char* name;
    int y, m, d;
    int code;
    std::wstring message;
  } cases[] = {
      {"year 1399", 1399, 1, 1, 32001, L"Значение года 1399 выходит за границы диапазона [1400..9999]"},
      {"year 10000", 10000, 1, 1, 32001, L"Значение года 10000 выходит за границы диапазона [1400..9999]"},
      {"month 13", 2021, 13, 1, 32001, L"Некорректная дата 1.13.2021"},
      {"day 0", 2021, 1, 0, 32001, L"Некорректная дата 0.1.2021"},
      {"day 32", 2021, 1, 32, 32001, L"Некорректная дата 32.1.2021"},
      {"29 Feb 2021", 2021, 2, 29, 32001, L"Некорректная дата 29.2.2021"},
      {"29 Feb 2023", 2023, 2, 29, 32001, L"Некорректная дата 29.2.2023"},
      {"negative month", 2021, -1, 1, -1, kLimits},
      {"negative day", 2021, 1, -1, -1, kLimits},
      {"month 65536", 2021, 65536, 1, -1, kLimits},
  };
  for (const Case& c : cases) {
    Thrown t = CatchFailure([&] { detail::MakeDate(c.y, c.m, c.d); });
    EXPECT_EQ(t.kind, "warning") << c.name;
    EXPECT_EQ(t.code, c.code) << c.name;
    EXPECT_EQ(t.message, c.message) << c.name;
    EXPECT_TRUE(t.warning_mark) << c.name;
  }
  EXPECT_EQ(detail::MakeDate(2020, 2, 29), Day(2020, 2, 29));
}

// The breakdown agrees with an independent calendar (Boost.Date_Time's) over
// its whole range (it stops at 9999).
TEST(CalendarTest, BreakDownAgreesWithBoost) {
  for (std::uint32_t n = Day(1400, 1, 1); n <= Day(9999, 12, 31); n += 97) {
    const auto expected = boost::gregorian::date(boost::gregorian::date::date_rep_type(n)).year_month_day();
    const detail::YearMonthDay ymd = detail::BreakDown(n);
    ASSERT_EQ(ymd.year, expected.year) << n;
    ASSERT_EQ(ymd.month, expected.month) << n;
    ASSERT_EQ(ymd.day, expected.day) << n;
    ASSERT_EQ(Day(ymd.year, ymd.month, ymd.day), n);
  }
}

TEST(CalendarTest, BreakDownChecksTheRange) {
  for (std::uint32_t special : {kDatePosInfinity, kDateNegInfinity, kDateNotADate}) {
    Thrown t = CatchFailure([&] { detail::BreakDown(special); });
    EXPECT_EQ(t.kind, "out_of_range") << special;
    EXPECT_EQ(t.what, "Year is out of valid range: 1400..10000") << special;
  }
  EXPECT_EQ(detail::BreakDown(Day(10000, 12, 31)).year, 10000);
  EXPECT_EQ(CatchFailure([] { detail::BreakDown(Day(10001, 1, 1)); }).kind, "out_of_range");
  EXPECT_EQ(CatchFailure([] { detail::BreakDown(Day(1399, 12, 31)); }).kind, "out_of_range");
  // Day numbers whose year lies 65536 years away do not wrap onto the range.
  for (std::uint32_t n : {Day(2024, 1, 15) + 23936532u, Day(67560, 1, 15), Day(1400, 1, 1) + 0x7FFFFFFFu}) {
    EXPECT_EQ(CatchFailure([&] { detail::BreakDown(n); }).kind, "out_of_range") << n;
  }
}

TEST(CalendarTest, ShiftDate) {
  struct Case {
    const char* name;
    std::uint32_t from;
    std::int64_t days;
    int months, years;
    bool backward;
    std::string expected;
  } cases[] = {
      {"31 Jan + 1 month", Day(2021, 1, 31), 0, 1, 0, false, "2021-02-28"},
      {"28 Feb (last) + 1 month", Day(2021, 2, 28), 0, 1, 0, false, "2021-03-31"},
      {"30 Jan + 1 month", Day(2021, 1, 30), 0, 1, 0, false, "2021-02-28"},
      {"31 Mar 2024 - 1 month", Day(2024, 3, 31), 0, 1, 0, true, "2024-02-29"},
      {"29 Feb 2020 + 1 year", Day(2020, 2, 29), 0, 0, 1, false, "2021-02-28"},
      {"28 Feb 2023 + 1 year", Day(2023, 2, 28), 0, 0, 1, false, "2024-02-29"},
      {"31 Jan 2024 + 1 year 1 month", Day(2024, 1, 31), 0, 1, 1, false, "2025-02-28"},
      {"9999-12-31 + 1 day", Day(9999, 12, 31), 1, 0, 0, false, "10000-01-01"},
      {"9999-12-31 + 1 month", Day(9999, 12, 31), 0, 1, 0, false, "10000-01-31"},
      {"15 Jan - 13 months", Day(2024, 1, 15), 0, -13, 0, false, "2022-12-15"},
      {"15 Jan + 11 months", Day(2024, 1, 15), 0, 11, 0, false, "2024-12-15"},
      {"1 Mar - 1 day", Day(2024, 3, 1), 1, 0, 0, true, "2024-02-29"},
  };
  for (const Case& c : cases) {
    const std::uint32_t r = c.backward ? detail::ShiftDateBackward(c.from, c.days, c.months, c.years)
                                       : detail::ShiftDate(c.from, c.days, c.months, c.years);
    EXPECT_EQ(Ymd(r), c.expected) << c.name;
  }
}

TEST(CalendarTest, ShiftDateFailures) {
  struct Case {
    const char* name;
    std::uint32_t from;
    std::int64_t days;
    int months, years;
    bool backward;
  } cases[] = {
      {"10000-12-31 + 1 day", Day(10000, 12, 31), 1, 0, 0, false},
      {"1400-01-01 - 1 day", Day(1400, 1, 1), 1, 0, 0, true},
      {"plus infinity by zero", kDatePosInfinity, 0, 0, 0, false},
      {"minus infinity by zero", kDateNegInfinity, 0, 0, 0, false},
      {"not-a-date by zero", kDateNotADate, 0, 0, 0, false},
      {"by infinite days", Day(2024, 1, 1), ticks::kPosInfinity, 0, 0, false},
      {"by not-a-number days backward", Day(2024, 1, 1), ticks::kNotANumber, 0, 0, true},
      {"+65536 years", Day(2024, 1, 15), 0, 0, 65536, false},
      {"-65536 years", Day(2024, 1, 15), 0, 0, 65536, true},
      {"+65536 years in months", Day(2024, 1, 15), 0, 65536 * 12, 0, false},
      {"+131072 years", Day(2024, 1, 15), 0, 0, 131072, false},
      {"+23936532 days", Day(2024, 1, 15), 23936532, 0, 0, false},
      {"+2^32 days", Day(2024, 1, 15), std::int64_t{1} << 32, 0, 0, false},
  };
  for (const Case& c : cases) {
    Thrown t = CatchFailure([&] {
      c.backward ? detail::ShiftDateBackward(c.from, c.days, c.months, c.years)
                 : detail::ShiftDate(c.from, c.days, c.months, c.years);
    });
    EXPECT_EQ(t.kind, "warning") << c.name;
    EXPECT_EQ(t.code, 32001) << c.name;
    EXPECT_EQ(t.message, kShiftFailure) << c.name;
  }
}

TEST(CalendarTest, ShiftDateTime) {
  constexpr std::int64_t kHour = ticks::kMicrosecondsPerHour;
  constexpr std::int64_t kDay = ticks::kMicrosecondsPerDay;
  const std::int64_t jan31 = Day(2021, 1, 31) * kDay + 23 * kHour + 30 * 60000000LL;
  EXPECT_EQ(detail::ShiftDateTime(jan31, kHour, 0, 1, 0),
            Day(2021, 3, 1) * kDay + 30 * 60000000LL);
  const std::int64_t last = Day(9999, 12, 31) * kDay + 23 * kHour;
  EXPECT_EQ(detail::ShiftDateTime(last, 2 * kHour, 0, 0, 0), Day(10000, 1, 1) * kDay + kHour);
  EXPECT_EQ(detail::ShiftDateTime(last, ticks::kPosInfinity, 0, 0, 0), ticks::kPosInfinity);
  EXPECT_EQ(detail::ShiftDateTimeBackward(last, ticks::kPosInfinity, 0, 0, 0),
            ticks::kNegInfinity);
  EXPECT_EQ(detail::ShiftDateTime(last, ticks::kNotANumber, 0, 0, 0), ticks::kNotANumber);
  // A special date-time fails like a special date.
  EXPECT_EQ(CatchFailure([] { detail::ShiftDateTime(ticks::kPosInfinity, 0, 0, 0, 0); }).message,
            kShiftFailure);
  // A year outside 1400..10000 fails with the calendar's own error.
  EXPECT_EQ(CatchFailure([] { detail::ShiftDateTime(0, 0, 1, 0, 0); }).kind, "out_of_range");
}

TEST(CalendarTest, ApproxLengths) {
  EXPECT_EQ(detail::ApproxDays(3, 2, 1), 428);
  EXPECT_EQ(detail::ApproxDays(ticks::kPosInfinity, 2, 1), ticks::kPosInfinity);
  EXPECT_EQ(detail::ApproxMicroseconds(1, 0, 0, ticks::kMicrosecondsPerHour), 90000000000LL);
  EXPECT_EQ(detail::ApproxMicroseconds(1, 0, 0, ticks::kNotANumber), ticks::kNotANumber);
}

TEST(CalendarTest, MakeTimeOfDay) {
  EXPECT_EQ(detail::MakeTimeOfDayNanoseconds(10, 75, 0, 0), 11 * 3600000000LL + 15 * 60000000LL);
  EXPECT_EQ(detail::MakeTimeOfDayNanoseconds(10, -5, 0, 0), -(10 * 3600000000LL + 5 * 60000000LL));
  EXPECT_EQ(detail::MakeTimeOfDayNanoseconds(0, 0, 1, -1000), -1000001);
  EXPECT_EQ(detail::MakeTimeOfDayNanoseconds(0, 0, 1, -999), 1000000);
  EXPECT_EQ(detail::MakeTimeOfDayMilliseconds(0, 0, 0, 1500), 1500000);
  EXPECT_EQ(detail::MakeTimeOfDayMicroseconds(0, 0, 0, 7), 7);
  for (int hour : {24, -1}) {
    Thrown t = CatchFailure([&] { detail::MakeTimeOfDayNanoseconds(hour, 0, 0, 0); });
    EXPECT_EQ(t.kind, "error") << hour;
    EXPECT_EQ(t.code, 32001) << hour;
    EXPECT_TRUE(t.warning_mark) << hour;
    EXPECT_EQ(t.message, L"Задано неверное время, час задан числом " + std::to_wstring(hour));
  }
}

TEST(CalendarTest, SubsecondParts) {
  EXPECT_EQ(detail::SubsecondMilliseconds(-1500), -1);
  EXPECT_EQ(detail::SubsecondMicroseconds(-1500), -1500);
  EXPECT_EQ(detail::SubsecondNanoseconds(-1500), -1500000);
}

TEST(CalendarTest, WarningCarriesUtf8What) {
  Thrown t = CatchFailure([] { detail::MakeDate(2021, 2, 29); });
  EXPECT_EQ(t.what, "Некорректная дата 29.2.2021");
}

}  // namespace
}  // namespace vuri

namespace vuri {
namespace {

// A translator that knows one template and marks every other text.
class FakeTranslator final : public ITranslator {
 public:
  std::wstring Translate(StringView text, StringView) const override {
    if (text == StringView(L"Значение года %1% выходит за границы диапазона [%2%..%3%]")) {
      return L"Year %1% is outside [%2%..%3%]";
    }
    if (text == StringView(L"Некорректная дата %1%.%2%.%3%")) return L"Bad date %1%/%2%/%4%";
    return L"T:" + text.to_string();
  }
  std::wstring TranslateTo(StringView text, StringView, StringView) const override { return text.to_string(); }
  std::wstring TranslateTo(StringView text, StringView, std::uint64_t, StringView) const override {
    return text.to_string();
  }
  boost::optional<std::wstring> TryTranslate(StringView text, StringView) const override {
    return text.to_string();
  }
  std::wstring TranslateWithoutContext(StringView text) const override { return text.to_string(); }
  std::wstring SelectPluralInt(StringView text, std::uint64_t, StringView) const override {
    return text.to_string();
  }
  boost::optional<std::wstring> TrySelectPluralInt(StringView text, std::uint64_t, StringView) const override {
    return text.to_string();
  }
  std::wstring SelectPluralDouble(StringView text, double, StringView) const override { return text.to_string(); }
};

class TranslatedMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { Translation::RegisterTranslator(std::make_unique<FakeTranslator>()); }
  void TearDown() override { Translation::ClearTranslator(); }
};

// User messages are the registered translator's text filled with the same
// arguments; the developer's message stays untranslated. A translation that
// does not render keeps the developer's message.
TEST_F(TranslatedMessagesTest, UserMessagesGoThroughTheTranslator) {
  struct Case {
    const char* name;
    std::function<void()> call;
    std::wstring message;
    std::wstring user_message;
  } cases[] = {
      {"year range", [] { detail::MakeDate(1399, 1, 1); },
       L"Значение года 1399 выходит за границы диапазона [1400..9999]", L"Year 1399 is outside [1400..9999]"},
      {"broken translation", [] { detail::MakeDate(2021, 2, 29); }, L"Некорректная дата 29.2.2021",
       L"Некорректная дата 29.2.2021"},
      {"shift", [] { detail::ShiftDate(Day(10000, 12, 31), 1, 0, 0); }, kShiftFailure,
       std::wstring(L"T:") + kShiftFailure},
      {"hour", [] { detail::MakeTimeOfDayMicroseconds(24, 0, 0, 0); },
       L"Задано неверное время, час задан числом 24", L"T:Задано неверное время, час задан числом 24"},
      {"parse failure", [] { detail::ThrowParseFailure(L"bad text", -1); }, L"bad text",
       L"T:" + INTERNAL_SERVER_ERROR_MSG},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ErrorMessage(), c.message) << c.name;
      EXPECT_EQ(e.ErrorUserMessage(), c.user_message) << c.name;
      EXPECT_EQ(e.ErrorCode(), c.name == std::string("parse failure") ? -1 : 32001) << c.name;
    }
  }
}

TEST(DateTimeWarningTest, FamilyAndSignature) {
  const DateTimeWarning plain(L"message");
  EXPECT_EQ(plain.ErrorCode(), -1);
  EXPECT_EQ(plain.Type(), Exception::kWarning);
  EXPECT_TRUE(plain.ErrorUserMessage().empty());
  const DateTimeWarning full(5, L"m", L"u", L"d");
  EXPECT_EQ(full.ErrorCode(), 5);
  EXPECT_EQ(full.ErrorUserMessage(), L"u");
  Exception::Signature expected = WarningException::StaticClassSignature();
  expected.push_back(&typeid(DateTimeWarning));
  EXPECT_EQ(DateTimeWarning::StaticClassSignature(), expected);
  const Exception& base = full;
  EXPECT_EQ(base.ClassSignature(), expected);
}

}  // namespace
}  // namespace vuri
