// Lines per second into a text log file through the full logging path
// (level check, record, logger, pipeline, file sink, line formatter), on 1
// and 4 threads, beside spdlog's basic file sink writing the same line; and
// the cost of a call whose level is switched off, beside spdlog's disabled
// call. Arg 1: the file is written in large blocks (spdlog: its stdio
// buffer); Arg 0: every line reaches the file at once (spdlog: flush on every
// line). The level is the configured default ("стандартный").

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "base/log/file_sink.h"
#include "base/log/logger.h"

#if KOVU_HAVE_SPDLOG
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#endif

namespace {

using namespace vuri;

std::string BenchFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/vuri_log_bench_XXXXXX";
    return std::string(::mkdtemp(pattern));
  }();
  return folder;
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    std::filesystem::remove_all(BenchFolder(), ec);
  }
} g_cleanup;

void InstallFilePipeline(bool buffered) {
  const std::string folder = BenchFolder() + "/vuri";
  auto sink = std::make_unique<log::FileSink>(std::wstring(folder.begin(), folder.end()),
                                              buffered ? L"buffered" : L"lines", L"log", false, 0);
  if (buffered) sink->SetBufferSize(1 << 20);
  log::Logger::Instance().SetGlobalPipeline(log::Pipeline(std::move(sink)));
}

void BM_VuriFileLine(benchmark::State& state) {
  if (state.thread_index() == 0) InstallFilePipeline(state.range(0) != 0);
  long long i = 0;
  for (auto _ : state) {
    log::LogConcat(logging::kLogMinimal, L"benchmark line number ", ++i, L" with some text");
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) log::Logger::Instance().SetGlobalPipeline(log::Pipeline());
}
BENCHMARK(BM_VuriFileLine)->Arg(1)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_VuriFileLine)->Arg(0)->Threads(1)->Threads(4)->UseRealTime();

// The same line from a "%N%" template.
void BM_VuriFileLineFormatted(benchmark::State& state) {
  if (state.thread_index() == 0) InstallFilePipeline(true);
  long long i = 0;
  for (auto _ : state) {
    log::LogFormat(logging::kLogMinimal, L"benchmark line number %1% with some text", ++i);
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) log::Logger::Instance().SetGlobalPipeline(log::Pipeline());
}
BENCHMARK(BM_VuriFileLineFormatted)->Threads(1)->UseRealTime();

// A call as code writes it, with nothing in front of it.
void BM_VuriDisabledCall(benchmark::State& state) {
  long long i = 0;
  for (auto _ : state) {
    log::LogConcat(logging::kLogDebug, L"never ", ++i);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VuriDisabledCall);

void BM_VuriDisabledFormattedCall(benchmark::State& state) {
  long long i = 0;
  for (auto _ : state) {
    log::LogFormat(logging::kLogDebug, L"never %1%", ++i);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VuriDisabledFormattedCall);

#if KOVU_HAVE_SPDLOG
std::shared_ptr<spdlog::logger> SpdLogger(const char* name, bool flush_each) {
  auto existing = spdlog::get(name);
  if (existing) return existing;
  auto logger = spdlog::basic_logger_mt(name, BenchFolder() + "/spdlog_" + name + ".log", true);
  logger->set_pattern("%H:%M:%S.%e\t[%P][%t]\t0\tINFO\t%v");
  if (flush_each) logger->flush_on(spdlog::level::trace);
  return logger;
}

void BM_SpdlogFileLine(benchmark::State& state) {
  auto logger = SpdLogger(state.range(0) != 0 ? "buffered" : "lines", state.range(0) == 0);
  long long i = 0;
  for (auto _ : state) {
    logger->info("benchmark line number {} with some text", ++i);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpdlogFileLine)->Arg(1)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SpdlogFileLine)->Arg(0)->Threads(1)->Threads(4)->UseRealTime();

void BM_SpdlogDisabledCall(benchmark::State& state) {
  auto logger = SpdLogger("disabled", false);
  logger->set_level(spdlog::level::info);
  long long i = 0;
  for (auto _ : state) {
    logger->debug("never {}", ++i);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SpdlogDisabledCall);
#endif

}  // namespace

BENCHMARK_MAIN();
