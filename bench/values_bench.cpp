// The text form of dynamic values against RapidJSON's DOM on a 1 MB
// document (parse and compact write), and the copy of a shared AnyValue
// object against the copy of a std::shared_ptr, in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "base/values/any_value.h"
#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"

namespace {

// About 1 MB of records with texts, integers, floats, flags and small lists.
const std::string& Document() {
  static const std::string doc = [] {
    std::mt19937 rng(7);
    std::string s = "[";
    for (int i = 0; s.size() < (1u << 20); ++i) {
      if (i) s += ',';
      s += "{\"id\":" + std::to_string(rng()) + ",\"name\":\"user " + std::to_string(i) +
           " \\\"quoted\\\" Иванов\",\"score\":" + std::to_string(rng() % 100000) + ".25,\"active\":" +
           (i % 2 ? "true" : "false") + ",\"tags\":[\"a\",\"bb\",null," + std::to_string(i) + "]}";
    }
    return s + "]";
  }();
  return doc;
}

void BM_Parse_Ours(benchmark::State& state) {
  const std::string& doc = Document();
  for (auto _ : state) {
    vuri::AnyValue v;
    benchmark::DoNotOptimize(v.FromString(doc, vuri::Encoding::UTF8, nullptr));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_Parse_Ours)->Unit(benchmark::kMillisecond);

void BM_Parse_RapidJsonDom(benchmark::State& state) {
  const std::string& doc = Document();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(doc.c_str(), doc.size());
    benchmark::DoNotOptimize(d.HasParseError());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_Parse_RapidJsonDom)->Unit(benchmark::kMillisecond);

void BM_Write_Ours_Utf8(benchmark::State& state) {
  vuri::AnyValue v;
  v.FromString(Document(), vuri::Encoding::UTF8, nullptr);
  for (auto _ : state) {
    std::string out;
    vuri::StlContainerAllocator<std::string> a(out);
    v.ToString(a, vuri::Encoding::UTF8);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}
BENCHMARK(BM_Write_Ours_Utf8)->Unit(benchmark::kMillisecond);

void BM_Write_Ours_Wide(benchmark::State& state) {
  vuri::AnyValue v;
  v.FromString(Document(), vuri::Encoding::UTF8, nullptr);
  for (auto _ : state) {
    std::wstring out = v.ToString();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}
BENCHMARK(BM_Write_Ours_Wide)->Unit(benchmark::kMillisecond);

void BM_Write_RapidJsonDom(benchmark::State& state) {
  rapidjson::Document d;
  d.Parse(Document().c_str(), Document().size());
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    d.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}
BENCHMARK(BM_Write_RapidJsonDom)->Unit(benchmark::kMillisecond);

void BM_Copy_AnyValueObject(benchmark::State& state) {
  const vuri::AnyValue v(vuri::HashTable(vuri::HashKey(L"a") = 1, vuri::HashKey(L"b") = L"text"));
  for (auto _ : state) {
    vuri::AnyValue copy(v);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Copy_AnyValueObject);

void BM_Copy_SharedPtr(benchmark::State& state) {
  const auto p = std::make_shared<std::string>("text");
  for (auto _ : state) {
    std::shared_ptr<std::string> copy(p);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_Copy_SharedPtr);

}  // namespace

BENCHMARK_MAIN();
