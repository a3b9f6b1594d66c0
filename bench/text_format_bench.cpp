// Message templates and number texts of the text core, each beside its
// anchors in the same run: snprintf, boost::format and fmt for a three
// argument template; std::to_chars for integers and doubles.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>

#include <boost/format.hpp>

// fmt serves as an anchor only; header-only so that nothing links it.
#define FMT_HEADER_ONLY
#include <fmt/format.h>

#include "base/strings/allocator.h"
#include "base/strings/format.h"
#include "base/strings/stringify.h"

namespace {

const int kStage = 42;
const std::string kName = "connection";
const unsigned long long kCount = 1234567;

void BM_Format_Ours_String(benchmark::State& state) {
  for (auto _ : state) {
    std::string s = vuri::Format(vuri::BinaryStringView("Stage %1%: %2% of %3% bytes"), kStage, kName, kCount);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_Format_Ours_String);

void BM_Format_Ours_FixedBuffer(benchmark::State& state) {
  char buffer[128];
  for (auto _ : state) {
    vuri::StaticAllocator<char> a(buffer, sizeof(buffer));
    benchmark::DoNotOptimize(vuri::Format(a, "Stage %1%: %2% of %3% bytes", kStage, kName, kCount));
  }
}
BENCHMARK(BM_Format_Ours_FixedBuffer);

void BM_Format_Ours_WideString(benchmark::State& state) {
  const std::wstring name = L"connection";
  for (auto _ : state) {
    std::wstring s = vuri::Format(L"Stage %1%: %2% of %3% bytes", kStage, name, kCount);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_Format_Ours_WideString);

void BM_Format_Snprintf_FixedBuffer(benchmark::State& state) {
  char buffer[128];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        std::snprintf(buffer, sizeof(buffer), "Stage %d: %s of %llu bytes", kStage, kName.c_str(), kCount));
  }
}
BENCHMARK(BM_Format_Snprintf_FixedBuffer);

void BM_Format_Snprintf_String(benchmark::State& state) {
  for (auto _ : state) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof(buffer), "Stage %d: %s of %llu bytes", kStage, kName.c_str(), kCount);
    std::string s(buffer, static_cast<size_t>(n));
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_Format_Snprintf_String);

void BM_Format_Boost_String(benchmark::State& state) {
  for (auto _ : state) {
    std::string s = (boost::format("Stage %1%: %2% of %3% bytes") % kStage % kName % kCount).str();
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_Format_Boost_String);

void BM_Format_Fmt_String(benchmark::State& state) {
  for (auto _ : state) {
    std::string s = fmt::format("Stage {}: {} of {} bytes", kStage, kName, kCount);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_Format_Fmt_String);

void BM_Format_Fmt_FixedBuffer(benchmark::State& state) {
  char buffer[128];
  for (auto _ : state) {
    benchmark::DoNotOptimize(fmt::format_to_n(buffer, sizeof(buffer), "Stage {}: {} of {} bytes", kStage, kName, kCount));
  }
}
BENCHMARK(BM_Format_Fmt_FixedBuffer);

// Numbers that vary so that no single value is measured.
const long long kIntegers[8] = {0, -1, 42, 1234567, -987654321, 9223372036854775807LL, 100, -55};
const double kDoubles[8] = {0.1, -2.5, 3.141592653589793, 1e20, 6.02214076e23, -1.0 / 3, 1e-7, 12345.678};

void BM_Int_Ours(benchmark::State& state) {
  char buffer[32];
  size_t i = 0;
  for (auto _ : state) {
    vuri::StaticAllocator<char> a(buffer, sizeof(buffer));
    vuri::Stringify<long long>::ToString(a, kIntegers[i++ & 7]);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_Int_Ours);

void BM_Int_ToChars(benchmark::State& state) {
  char buffer[32];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof(buffer), kIntegers[i++ & 7]));
  }
}
BENCHMARK(BM_Int_ToChars);

void BM_Double_Ours(benchmark::State& state) {
  char buffer[32];
  size_t i = 0;
  for (auto _ : state) {
    vuri::StaticAllocator<char> a(buffer, sizeof(buffer));
    vuri::Stringify<double>::ToString(a, kDoubles[i++ & 7]);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_Double_Ours);

void BM_Double_ToChars(benchmark::State& state) {
  char buffer[32];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        std::to_chars(buffer, buffer + sizeof(buffer), kDoubles[i++ & 7], std::chars_format::general, 15));
  }
}
BENCHMARK(BM_Double_ToChars);

void BM_Double_Snprintf(benchmark::State& state) {
  char buffer[32];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof(buffer), "%.15g", kDoubles[i++ & 7]));
  }
}
BENCHMARK(BM_Double_Snprintf);

}  // namespace

BENCHMARK_MAIN();
