// Prints one line per day from 1400-01-01 to 9999-12-31, walking the calendar
// by the library's own month lengths: "year month day day-number weekday".
// Each day number is also broken down again and the program fails when the
// breakdown disagrees.

#include <cstdio>

#include "base/datetime/date.h"

int main() {
  using vuri::Date;
  for (int y = 1400; y <= 9999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      const int length = Date(y, m, 1).EndOfMonth().Day();
      for (int d = 1; d <= length; ++d) {
        const Date date(y, m, d);
        if (date.Year() != y || date.Month() != m || date.Day() != d ||
            date.JulianDay() != date.DayNumber()) {
          std::fprintf(stderr, "breakdown of %u differs from %d-%d-%d\n", date.DayNumber(), y, m, d);
          return 1;
        }
        std::printf("%d %d %d %u %d\n", y, m, d, date.DayNumber(), date.DayOfWeek().ToIntValue());
      }
    }
  }
  return 0;
}
