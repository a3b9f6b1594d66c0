// Launching and reaping /bin/true through vuri::Process (vfork, own PATH
// search, reaping by the signal dispatcher) beside posix_spawn + waitpid.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "base/system/process.h"

extern char** environ;

namespace {

void BM_ProcessRunTrue(benchmark::State& state) {
  for (auto _ : state) {
    vuri::Process p = vuri::Process::Run(L"/bin/true", {}, 0, L"", false);
    if (!p.Wait(boost::posix_time::pos_infin)) state.SkipWithError("wait failed");
  }
}
BENCHMARK(BM_ProcessRunTrue)->Iterations(1000)->UseRealTime();

void BM_PosixSpawnTrue(benchmark::State& state) {
  char arg0[] = "/bin/true";
  char* argv[] = {arg0, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) state.SkipWithError("spawn failed");
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_PosixSpawnTrue)->Iterations(1000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
