// Array field values: the text of 10^6 64-bit integers (write and read)
// against a std::to_chars / std::from_chars loop over the same numbers, and
// sorting such an array against std::sort of a
// std::vector<std::optional<long long>>, in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/fields/field_values.h"

namespace {

constexpr size_t kCount = 1000000;

// 10^6 numbers of every magnitude, one in 16 absent.
const std::vector<std::optional<long long>>& Numbers() {
  static const std::vector<std::optional<long long>> numbers = [] {
    std::mt19937_64 rng(29);
    std::vector<std::optional<long long>> v;
    v.reserve(kCount);
    for (size_t i = 0; i < kCount; ++i) {
      if (rng() % 16 == 0) {
        v.emplace_back();
      } else {
        v.emplace_back(static_cast<long long>(rng()) >> (rng() % 64));
      }
    }
    return v;
  }();
  return numbers;
}

vuri::OptArray<long long> Array() {
  vuri::OptArray<long long> array;
  for (const auto& n : Numbers()) array.push_back(n ? boost::optional<long long>(*n) : boost::none);
  return array;
}

// The anchor's text: the same form ("null" for absent, "," between).
std::string AnchorText() {
  std::string out;
  char buf[24];
  for (const auto& n : Numbers()) {
    if (!out.empty()) out += ',';
    if (n) {
      out.append(buf, std::to_chars(buf, buf + sizeof buf, *n).ptr);
    } else {
      out += "null";
    }
  }
  return out;
}

void BM_ArrayTextWrite_Ours(benchmark::State& state) {
  const vuri::FieldValue<vuri::OptArray<long long>> field(Array(), false, false);
  for (auto _ : state) benchmark::DoNotOptimize(field.ToString());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_ArrayTextWrite_Ours)->Unit(benchmark::kMillisecond);

void BM_ArrayTextWrite_OptArrayText(benchmark::State& state) {
  const vuri::OptArray<long long> array = Array();
  for (auto _ : state) benchmark::DoNotOptimize(vuri::detail::OptArrayText(array));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_ArrayTextWrite_OptArrayText)->Unit(benchmark::kMillisecond);

void BM_ArrayTextWrite_ToChars(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(AnchorText());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_ArrayTextWrite_ToChars)->Unit(benchmark::kMillisecond);

// The same loop into a wide string: the text our field gives is wide, four
// bytes a character, and a fresh block of that size costs its page faults.
std::wstring AnchorWideText() {
  std::wstring out;
  char buf[24];
  for (const auto& n : Numbers()) {
    if (!out.empty()) out += L',';
    if (n) {
      const char* end = std::to_chars(buf, buf + sizeof buf, *n).ptr;
      for (const char* p = buf; p != end; ++p) out += static_cast<wchar_t>(*p);
    } else {
      out += L"null";
    }
  }
  return out;
}

void BM_ArrayTextWrite_ToCharsWide(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(AnchorWideText());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_ArrayTextWrite_ToCharsWide)->Unit(benchmark::kMillisecond);

void BM_ArrayTextRead_Ours(benchmark::State& state) {
  const std::wstring text = vuri::FieldValue<vuri::OptArray<long long>>(Array(), false, false).ToString();
  vuri::FieldValue<vuri::OptArray<long long>> field(false);
  for (auto _ : state) {
    field.FromString(text);
    benchmark::DoNotOptimize(field.Ref().size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_ArrayTextRead_Ours)->Unit(benchmark::kMillisecond);

void BM_ArrayTextRead_FromChars(benchmark::State& state) {
  const std::string text = AnchorText();
  for (auto _ : state) {
    std::vector<std::optional<long long>> out;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
      const char* comma = std::find(p, end, ',');
      if (*p == 'n') {
        out.emplace_back();
      } else {
        long long v = 0;
        std::from_chars(p, comma, v);
        out.emplace_back(v);
      }
      p = comma + 1;
    }
    benchmark::DoNotOptimize(out.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_ArrayTextRead_FromChars)->Unit(benchmark::kMillisecond);

void BM_ArraySort_Ours(benchmark::State& state) {
  const vuri::OptArray<long long> source = Array();
  for (auto _ : state) {
    state.PauseTiming();
    vuri::FieldValue<vuri::OptArray<long long>> field(source, false, false);
    state.ResumeTiming();
    field.Sort(false);
    benchmark::DoNotOptimize(field.Ref().size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_ArraySort_Ours)->Unit(benchmark::kMillisecond);

void BM_ArraySort_StdSort(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::optional<long long>> v = Numbers();
    state.ResumeTiming();
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}
BENCHMARK(BM_ArraySort_StdSort)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
