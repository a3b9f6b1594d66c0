// Configuration reads, each beside its anchors in the same run: a typed read
// (Config::Get<int>) on 1 and 8 threads against a plain std::map under a
// std::shared_mutex, and a live value's Get against an atomic load (the
// floor) and the same map.

#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "base/config/config.h"
#include "base/config/config_value.h"

namespace {

const wchar_t kKey[] = L"Ядро.Логирование.ХранениеФайловыхЛогов";

// A store of about a hundred parameters with the one read among them.
void FillStore() {
  static const bool filled = [] {
    vuri::Config& config = vuri::Config::Instance();
    for (int i = 0; i < 100; ++i) {
      config.Set(L"Раздел" + std::to_wstring(i % 10) + L".Параметр" + std::to_wstring(i),
                 std::to_wstring(i));
    }
    config.Set(kKey, L"7");
    return true;
  }();
  (void)filled;
}

struct PlainMap {
  std::shared_mutex lock;
  std::map<std::wstring, std::wstring> values;
  PlainMap() {
    for (int i = 0; i < 100; ++i) {
      values[L"Раздел" + std::to_wstring(i % 10) + L".Параметр" + std::to_wstring(i)] =
          std::to_wstring(i);
    }
    values[kKey] = L"7";
  }
  int Get(const std::wstring& key, int default_value) {
    std::shared_lock<std::shared_mutex> guard(lock);
    const auto it = values.find(key);
    return it == values.end() ? default_value : std::stoi(it->second);
  }
};

PlainMap& Map() {
  static PlainMap map;
  return map;
}

void BM_TypedRead(benchmark::State& state) {
  FillStore();
  const std::wstring key = kKey;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vuri::Config::Instance().Get<int>(key, 5));
  }
}
BENCHMARK(BM_TypedRead)->Threads(1)->Threads(8)->UseRealTime();

void BM_SharedMutexMapRead(benchmark::State& state) {
  const std::wstring key = kKey;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Map().Get(key, 5));
  }
}
BENCHMARK(BM_SharedMutexMapRead)->Threads(1)->Threads(8)->UseRealTime();

void BM_LiveValueGet(benchmark::State& state) {
  FillStore();
  static const vuri::Value<int> days = vuri::Config::Instance().GetValue<int>(kKey, 5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(days.Get());
  }
}
BENCHMARK(BM_LiveValueGet)->Threads(1)->Threads(8)->UseRealTime();

std::atomic<int> g_value{7};

void BM_AtomicLoad(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(g_value.load());
  }
}
BENCHMARK(BM_AtomicLoad)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
