// What an idle process costs after a data-channel session: the wake-ups of
// all its threads per second, counted from /proc (voluntary and
// involuntary context switches of every thread) over ten seconds of rest.
// The anchor is the same rest before any connection was made; it runs
// first, as the benchmarks run in the order they are listed here. The
// counters: wakeups_per_s, and the process's CPU time per second of rest
// (cpu_ms_per_s).
#include <dirent.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "libs/rtc/rtc.h"
#include "libs/rtc/test_peers.h"

namespace {

constexpr auto kRest = std::chrono::seconds(10);

// Context switches of every thread of this process so far.
unsigned long long ContextSwitches() {
  unsigned long long total = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::stoull(line.substr(line.find(':') + 1));
    }
  }
  closedir(tasks);
  return total;
}

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Rests for kRest (one iteration) and reports what the process did meanwhile,
// after a second for whatever was still ending. The main thread's own sleep
// is one switch, left out.
void Rest(benchmark::State& state) {
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (auto _ : state) {
    const unsigned long long switchesBefore = ContextSwitches();
    const double cpuBefore = ProcessCpuSeconds();
    std::this_thread::sleep_for(kRest);
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const unsigned long long switches = ContextSwitches() - switchesBefore;
    const double seconds = std::chrono::duration<double>(kRest).count();
    state.counters["wakeups_per_s"] = double(switches > 0 ? switches - 1 : 0) / seconds;
    state.counters["cpu_ms_per_s"] = cpu * 1000 / seconds;
  }
}

// One session: two connections of this process open a channel, carry a
// message, and are destroyed. False when it did not get that far.
bool RunSession() {
  rtc::testing::Signaling signaling;
  auto offerer = std::make_unique<rtc::PeerConnection>(rtc::testing::LoopbackConfig());
  auto answerer = std::make_unique<rtc::PeerConnection>(rtc::testing::LoopbackConfig());
  signaling.Join(*offerer, *answerer);
  std::mutex mutex;
  std::condition_variable cv;
  bool received = false;
  std::shared_ptr<rtc::DataChannel> receiver;
  answerer->onDataChannel([&](std::shared_ptr<rtc::DataChannel> channel) {
    channel->onMessage([&](rtc::message_variant) {
      std::lock_guard<std::mutex> lock(mutex);
      received = true;
      cv.notify_all();
    });
    std::lock_guard<std::mutex> lock(mutex);
    receiver = channel;
  });
  auto sender = offerer->createDataChannel("main");
  sender->onOpen([&] { sender->send(std::string("hello")); });
  bool done;
  {
    std::unique_lock<std::mutex> lock(mutex);
    done = cv.wait_for(lock, std::chrono::seconds(30), [&] { return received; });
  }
  signaling.Detach();
  {
    std::lock_guard<std::mutex> lock(mutex);
    receiver.reset();
  }
  sender.reset();
  offerer.reset();
  answerer.reset();
  return done && rtc::testing::DrainCallbacks();
}

void BM_IdleBeforeAnySession(benchmark::State& state) { Rest(state); }
BENCHMARK(BM_IdleBeforeAnySession)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_IdleAfterASession(benchmark::State& state) {
  if (!RunSession()) return state.SkipWithError("the session did not carry its message");
  Rest(state);
}
BENCHMARK(BM_IdleAfterASession)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
