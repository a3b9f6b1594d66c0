#include <string>
#include <unordered_map>

#include "base/datetime/day_of_week.h"
#include "base/datetime/month_name.h"

namespace vuri {

namespace {

const wchar_t* const kDayTexts[8] = {L"Unknown", L"Sun", L"Mon", L"Tue",
                                     L"Wed",     L"Thu", L"Fri", L"Sat"};
const wchar_t* const kMonthTexts[14] = {L"Unknown", L"Unknown", L"Jan", L"Feb", L"Mar",
                                        L"Apr",     L"May",     L"Jun", L"Jul", L"Aug",
                                        L"Sep",     L"Oct",     L"Nov", L"Dec"};
const char* const kMonthKeys[25] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                    "Aug", "Sep", "Oct", "Nov", "Dec", "JAN", "FEB",
                                    "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP",
                                    "OCT", "NOV", "DEC", "Unknown"};

template <typename CharT>
std::unordered_map<std::basic_string<CharT>, int> BuildMonthTable() {
  std::unordered_map<std::basic_string<CharT>, int> table;
  for (int i = 0; i < 25; ++i) {
    std::basic_string<CharT> key;
    for (const char* p = kMonthKeys[i]; *p; ++p) key += static_cast<CharT>(*p);
    table.emplace(key, i == 24 ? -1 : i % 12 + 1);
  }
  return table;
}

// Filled while the library loads, read only afterwards.
const std::unordered_map<std::wstring, int> kWideMonths = BuildMonthTable<wchar_t>();
const std::unordered_map<std::string, int> kNarrowMonths = BuildMonthTable<char>();

}  // namespace

StringView DayOfWeekToString(DayOfWeek day) {
  const auto index = static_cast<std::uint8_t>(day.ToIntValue() + 1);
  return index > 7 ? kDayTexts[0] : kDayTexts[index];
}

StringView MonthNameToString(MonthName month) {
  const auto index = static_cast<std::uint32_t>(month.int_value()) + 1;
  return index > 13 ? kMonthTexts[0] : kMonthTexts[index];
}

MonthName MonthNameFromString(StringView text) {
  auto it = kWideMonths.find(text.to_string());
  return it == kWideMonths.end() ? MonthName() : MonthName(static_cast<MonthName::Value>(it->second));
}

MonthName MonthNameFromString(BinaryStringView text) {
  auto it = kNarrowMonths.find(text.to_string());
  return it == kNarrowMonths.end() ? MonthName() : MonthName(static_cast<MonthName::Value>(it->second));
}

}  // namespace vuri
