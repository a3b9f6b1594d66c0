// The cost of reaching a per-thread value through the per-context storage,
// beside a plain thread_local variable and a POSIX thread-specific key.
#include <pthread.h>

#include <benchmark/benchmark.h>

#include "base/http/session.h"
#include "base/methods/context_storage.h"

namespace {

struct Value {
  int number = 1;
};

void BM_ContextSpecificPtrGet(benchmark::State& state) {
  static vuri::ContextSpecificPtr<Value> ptr;
  ptr.GetOrCreate();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ptr.get());
  }
}
BENCHMARK(BM_ContextSpecificPtrGet);

// Anchor: a thread_local variable.
void BM_ThreadLocalAnchor(benchmark::State& state) {
  static thread_local Value value;
  Value* volatile sink = nullptr;
  for (auto _ : state) {
    sink = &value;
    benchmark::DoNotOptimize(sink);
  }
}
BENCHMARK(BM_ThreadLocalAnchor);

// Anchor: a raw POSIX thread-specific key.
void BM_PthreadKeyAnchor(benchmark::State& state) {
  static pthread_key_t key = [] {
    pthread_key_t k;
    pthread_key_create(&k, nullptr);
    return k;
  }();
  static Value value;
  pthread_setspecific(key, &value);
  for (auto _ : state) {
    benchmark::DoNotOptimize(pthread_getspecific(key));
  }
}
BENCHMARK(BM_PthreadKeyAnchor);

void BM_SessionGet(benchmark::State& state) {
  vuri::Session::Set(L"OVERRIDE_LANGUAGE", L"ru-RU");
  for (auto _ : state) {
    benchmark::DoNotOptimize(vuri::Session::Get(L"OVERRIDE_LANGUAGE"));
  }
}
BENCHMARK(BM_SessionGet);

}  // namespace

BENCHMARK_MAIN();
