// The library's zlib buffer wrappers beside raw compress2/uncompress on the
// same data (anchor), and the zip writer into memory beside deflating the
// same bytes with zlib alone.

#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/files/gzip.h"
#include "base/files/zip.h"

namespace {

// Log-like text with some noise: compresses about as real log files do.
std::string MixedData(std::size_t size) {
  std::mt19937 random(17);
  std::string data;
  data.reserve(size);
  while (data.size() < size) {
    data += "2026-12-13 10:00:";
    data += std::to_string(random() % 60);
    data += " INFO  Session ";
    data += std::to_string(random());
    data += " frame sent\n";
  }
  data.resize(size);
  return data;
}

const std::string& Data() {
  static const std::string data = MixedData(1 << 20);
  return data;
}

void BM_WrapperCompress(benchmark::State& state) {
  const std::string& data = Data();
  for (auto _ : state) {
    std::string packed = vuri::gz::Compress(data, vuri::Zip::CompressionLevel::DefaultCompression);
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_WrapperCompress);

void BM_RawCompress2(benchmark::State& state) {
  const std::string& data = Data();
  std::vector<Bytef> out(compressBound(data.size()));
  for (auto _ : state) {
    uLongf length = out.size();
    compress2(out.data(), &length, reinterpret_cast<const Bytef*>(data.data()), data.size(), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_RawCompress2);

void BM_WrapperDecompress(benchmark::State& state) {
  const std::string& data = Data();
  const std::string packed = vuri::gz::Compress(data, vuri::Zip::CompressionLevel::DefaultCompression);
  for (auto _ : state) {
    std::string plain = vuri::gz::Decompress(packed);
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_WrapperDecompress);

void BM_RawUncompress(benchmark::State& state) {
  const std::string& data = Data();
  const std::string packed = vuri::gz::Compress(data, vuri::Zip::CompressionLevel::DefaultCompression);
  // Same room policy as the wrapper's first attempt would need: the size is
  // known here, which favours the anchor.
  std::vector<Bytef> out(data.size());
  for (auto _ : state) {
    uLongf length = out.size();
    uncompress(out.data(), &length, reinterpret_cast<const Bytef*>(packed.data()), packed.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_RawUncompress);

void BM_ZipWriterToVector(benchmark::State& state) {
  const std::string& data = Data();
  const std::vector<unsigned char> bytes(data.begin(), data.end());
  for (auto _ : state) {
    std::vector<unsigned char> archive;
    vuri::Zip zip;
    zip.Init(archive, vuri::Zip::NameCoding::Cp866, vuri::Zip::CompressionLevel::DefaultCompression, false);
    for (int i = 0; i < 8; ++i) zip.Add(bytes, L"log_" + std::to_wstring(i) + L".txt", vuri::DateTime());
    zip.Close();
    benchmark::DoNotOptimize(archive.data());
  }
  state.SetBytesProcessed(state.iterations() * data.size() * 8);
}
BENCHMARK(BM_ZipWriterToVector);

void BM_RawDeflateSameBytes(benchmark::State& state) {
  const std::string& data = Data();
  std::vector<Bytef> out(compressBound(data.size()));
  for (auto _ : state) {
    for (int i = 0; i < 8; ++i) {
      uLongf length = out.size();
      compress2(out.data(), &length, reinterpret_cast<const Bytef*>(data.data()), data.size(), Z_DEFAULT_COMPRESSION);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * data.size() * 8);
}
BENCHMARK(BM_RawDeflateSameBytes);

}  // namespace

BENCHMARK_MAIN();
