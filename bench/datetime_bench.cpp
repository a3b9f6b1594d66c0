// The log time stamp (DateTime::Now written into a caller's buffer) beside
// the C path (clock_gettime + gmtime_r + snprintf), and fixed-form date-time
// reading beside a std::from_chars reader of the same text.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <ctime>

#include "base/datetime/date_time.h"
#include "base/datetime/date_time_format.h"
#include "base/datetime/date_time_parse.h"

namespace {

void BM_TimeStamp_DateTimeNowIntoBuffer(benchmark::State& state) {
  wchar_t buffer[36];
  for (auto _ : state) {
    const vuri::StringView text = vuri::DateTime::Now().ToString(buffer, 36);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_TimeStamp_DateTimeNowIntoBuffer);

void BM_TimeStamp_Anchor_ClockGettimeGmtimeSnprintf(benchmark::State& state) {
  char buffer[40];
  for (auto _ : state) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm;
    gmtime_r(&ts.tv_sec, &tm);
    const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%06ld",
                                tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                tm.tm_min, tm.tm_sec, ts.tv_nsec / 1000);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_TimeStamp_Anchor_ClockGettimeGmtimeSnprintf);

const char kStamp[] = "2024-03-05 07:08:09.123456";

void BM_FixedFormParse_ParseDateTime(benchmark::State& state) {
  const vuri::DateTimeDefaults defaults;
  for (auto _ : state) {
    const auto value = vuri::TryParseDateTime(vuri::BinaryStringView(kStamp), vuri::StringView(),
                                              defaults, nullptr, {});
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_FixedFormParse_ParseDateTime);

// A minimal reader of exactly this form with std::from_chars.
void BM_FixedFormParse_Anchor_FromChars(benchmark::State& state) {
  const char* end = kStamp + sizeof kStamp - 1;
  for (auto _ : state) {
    int parts[6] = {};
    const char* p = kStamp;
    for (int i = 0; i < 6; ++i) {
      p = std::from_chars(p, end, parts[i]).ptr;
      if (p < end) ++p;
    }
    int fraction = 0;
    std::from_chars(p, end, fraction);
    std::tm tm{};
    tm.tm_year = parts[0] - 1900;
    tm.tm_mon = parts[1] - 1;
    tm.tm_mday = parts[2];
    tm.tm_hour = parts[3];
    tm.tm_min = parts[4];
    tm.tm_sec = parts[5];
    const long long micros = static_cast<long long>(timegm(&tm)) * 1000000 + fraction;
    benchmark::DoNotOptimize(micros);
  }
}
BENCHMARK(BM_FixedFormParse_Anchor_FromChars);

}  // namespace

BENCHMARK_MAIN();
