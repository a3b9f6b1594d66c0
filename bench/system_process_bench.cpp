// Launching and reaping /bin/true through vuri::Process (vfork, own PATH
// search, reaping by the signal dispatcher) beside posix_spawn + waitpid;
// named-pipe throughput through vuri::Pipe beside a plain copy through a
// FIFO with blocking read and write.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/system/pipe.h"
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

constexpr size_t kChunk = 64 * 1024;
constexpr size_t kPerIteration = 64 * 1024 * 1024;

void BM_NamedPipeThroughput(benchmark::State& state) {
  const std::wstring name = vuri::Pipe::GenerateUniquePipeName();
  vuri::Pipe server = vuri::Pipe::Create(name, vuri::Pipe::Mode::ReadOnly);
  vuri::Pipe client = vuri::Pipe::Open(name, vuri::Pipe::Mode::WriteOnly);
  std::thread connect([&] { server.Connect(); });
  client.Connect();
  connect.join();
  const std::vector<char> chunk(kChunk, 'x');
  std::vector<char> buffer(kChunk);
  for (auto _ : state) {
    std::thread writer([&] {
      for (size_t sent = 0; sent < kPerIteration; sent += kChunk) client.Write(chunk.data(), chunk.size());
    });
    for (size_t received = 0; received < kPerIteration;) received += server.Read(buffer.data(), buffer.size());
    writer.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
}
BENCHMARK(BM_NamedPipeThroughput)->UseRealTime();

void BM_RawFifoCopy(benchmark::State& state) {
  const std::string path = "/tmp/kovu_bench_fifo_" + std::to_string(::getpid());
  ::unlink(path.c_str());
  if (::mkfifo(path.c_str(), 0600) != 0) {
    state.SkipWithError("mkfifo failed");
    return;
  }
  int read_fd = -1;
  std::thread open_reader([&] { read_fd = ::open(path.c_str(), O_RDONLY); });
  const int write_fd = ::open(path.c_str(), O_WRONLY);
  open_reader.join();
  const std::vector<char> chunk(kChunk, 'x');
  std::vector<char> buffer(kChunk);
  for (auto _ : state) {
    std::thread writer([&] {
      for (size_t sent = 0; sent < kPerIteration;) {
        const ssize_t n = ::write(write_fd, chunk.data(), chunk.size());
        if (n > 0) sent += static_cast<size_t>(n);
      }
    });
    for (size_t received = 0; received < kPerIteration;) {
      const ssize_t n = ::read(read_fd, buffer.data(), buffer.size());
      if (n > 0) received += static_cast<size_t>(n);
    }
    writer.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
  ::close(write_fd);
  ::close(read_fd);
  ::unlink(path.c_str());
}
BENCHMARK(BM_RawFifoCopy)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
