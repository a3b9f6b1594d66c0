// A mixed tree (text-like and incompressible files, large and small) sent
// by the real sending side and written by the real receiving side, the two
// joined through the peer codec on one logic loop. Anchor, in the same run:
// single-thread zlib at level 7 compressing the same bytes in 5 MiB blocks,
// which bounds what the transfer can reach on one sending thread.
// FH_BENCH_MB sets the tree's size (default 200).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "libs/fh-lib/implementation/files/file_receiver.h"
#include "libs/fh-lib/implementation/files/file_sender.h"
#include "libs/fh-lib/implementation/files/testing/temp_folder.h"
#include "libs/fh-lib/implementation/files/testing/transfer_loop.h"

namespace vuri {
namespace farhand {
namespace files {
namespace {

struct Tree {
  testing::TempFolder tmp;
  std::vector<std::string> contents;
  std::size_t bytes = 0;

  Tree() {
    const char* mb = std::getenv("FH_BENCH_MB");
    const std::size_t total = static_cast<std::size_t>(mb ? std::atoi(mb) : 200) << 20;
    std::mt19937 rng(11);
    int n = 0;
    while (bytes < total) {
      // Sizes from 1 KiB to 24 MiB; every third file incompressible.
      const std::size_t size = std::min<std::size_t>(total - bytes, (1u << 10) << (rng() % 15));
      std::string data(size, '\0');
      if (n % 3 == 0) {
        for (auto& c : data) c = static_cast<char>(rng());
      } else {
        for (std::size_t i = 0; i < size; ++i) data[i] = "file transfer text 0123456789\n"[(i * 7 + i / 61) % 30];
      }
      tmp.Write("src/tree/d" + std::to_string(n % 7) + "/f" + std::to_string(n), data);
      contents.push_back(std::move(data));
      bytes += size;
      ++n;
    }
  }
};

Tree& SharedTree() {
  static Tree tree;
  return tree;
}

void BM_TransferTree(benchmark::State& state) {
  Tree& tree = SharedTree();
  for (auto _ : state) {
    testing::TransferSide a, b;
    testing::TransferLoop loop(a, b);
    int finished = 0;
    EventSubscriptionList subs(b.events);
    subs.Connect<events::NotifyDownloadFinished>([&](const auto&) { ++finished; });
    const std::string target = tree.tmp / ("dst" + std::to_string(state.iterations()));
    FileSenderController sender(a.events, a.queue, std::make_unique<ZlibCompression>(7));
    FileReceiverController receiver(b.events, b.queue, std::make_unique<ZlibCompression>(7, kBlockSize), target,
                                    ReceiverPlatform{});
    sender.SendFiles({tree.tmp / "src/tree"});
    if (!loop.Pump([&] { return finished == 1; }, std::chrono::minutes(10))) state.SkipWithError("timed out");
    state.PauseTiming();
    std::filesystem::remove_all(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree.bytes));
}

void BM_ZlibAnchor(benchmark::State& state) {
  Tree& tree = SharedTree();
  std::vector<unsigned char> out(compressBound(kBlockSize));
  for (auto _ : state) {
    for (const auto& file : tree.contents) {
      for (std::size_t off = 0; off < file.size() || off == 0; off += kBlockSize) {
        const std::size_t n = std::min<std::size_t>(kBlockSize, file.size() - off);
        uLongf size = out.size();
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(file.data() + off), n, 7);
        benchmark::DoNotOptimize(size);
        if (file.empty()) break;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree.bytes));
}

BENCHMARK(BM_ZlibAnchor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TransferTree)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace files
}  // namespace farhand
}  // namespace vuri

BENCHMARK_MAIN();
