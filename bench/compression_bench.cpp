// The compressed form of byte buffers (length header and zlib stream at
// level 7) beside raw compress2/uncompress at the same level on the same
// 5 MiB block (anchor). The block is a file-transfer block: log-like text
// with noise and a stretch of random bytes.

#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "libs/devices-generic/codecs/compression.h"

namespace {

constexpr int kLevel = 7;
constexpr std::size_t kBlock = 5u << 20;

std::vector<std::uint8_t> MakeBlock() {
  std::mt19937 random(18);
  std::string text;
  text.reserve(kBlock);
  while (text.size() < kBlock * 3 / 4) {
    text += "2026-12-13 21:00:";
    text += std::to_string(random() % 60);
    text += " INFO  transfer ";
    text += std::to_string(random());
    text += " block sent\n";
  }
  std::vector<std::uint8_t> block(text.begin(), text.begin() + kBlock * 3 / 4);
  while (block.size() < kBlock) block.push_back(static_cast<std::uint8_t>(random()));
  return block;
}

const std::vector<std::uint8_t>& Block() {
  static const std::vector<std::uint8_t> block = MakeBlock();
  return block;
}

void BM_Compress(benchmark::State& state) {
  vuri::farhand::ZlibCompression compression(kLevel, vuri::farhand::ZlibCompression::kFileBlockMaxOutputSize);
  for (auto _ : state) {
    auto packed = compression.Compress(Block());
    benchmark::DoNotOptimize(packed->data());
  }
  state.SetBytesProcessed(state.iterations() * Block().size());
}
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);

void BM_RawCompress2(benchmark::State& state) {
  const auto& block = Block();
  for (auto _ : state) {
    std::vector<std::uint8_t> out(compressBound(block.size()));
    uLongf size = out.size();
    compress2(out.data(), &size, block.data(), block.size(), kLevel);
    out.resize(size);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * block.size());
}
BENCHMARK(BM_RawCompress2)->Unit(benchmark::kMillisecond);

void BM_Decompress(benchmark::State& state) {
  vuri::farhand::ZlibCompression compression(kLevel, vuri::farhand::ZlibCompression::kFileBlockMaxOutputSize);
  const auto packed = *compression.Compress(Block());
  for (auto _ : state) {
    auto data = compression.Decompress(packed);
    benchmark::DoNotOptimize(data->data());
  }
  state.SetBytesProcessed(state.iterations() * Block().size());
}
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond);

void BM_RawUncompress(benchmark::State& state) {
  const auto& block = Block();
  std::vector<std::uint8_t> packed(compressBound(block.size()));
  uLongf packed_size = packed.size();
  compress2(packed.data(), &packed_size, block.data(), block.size(), kLevel);
  packed.resize(packed_size);
  for (auto _ : state) {
    std::vector<std::uint8_t> out(block.size());
    uLongf size = out.size();
    uncompress(out.data(), &size, packed.data(), packed.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * block.size());
}
BENCHMARK(BM_RawUncompress)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
