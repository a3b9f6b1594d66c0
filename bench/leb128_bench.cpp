// LEB128 encoding and decoding of 10^7 values through the library's binary
// streams (bs::LEB128 on a MemoryStream) against an inline varint loop on a
// plain byte buffer, in the same run. Values are a mix of small and large
// magnitudes, signed and unsigned.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/serialization/binary_stream.h"

namespace {

constexpr std::size_t kCount = 10000000;

const std::vector<unsigned long long>& Values() {
  static const std::vector<unsigned long long> values = [] {
    std::mt19937_64 rng(32);
    std::vector<unsigned long long> v(kCount);
    for (auto& x : v) x = rng() >> (rng() % 64);  // every length from 1 to 10 bytes
    return v;
  }();
  return values;
}

using Unsigned = vuri::bs::BinarySerialization<vuri::bs::LEB128<unsigned long long>>;
using Signed = vuri::bs::BinarySerialization<vuri::bs::LEB128<long long>>;

std::string EncodeOurs(bool is_signed) {
  vuri::bs::MemoryStream out(static_cast<unsigned long>(kCount * 5));
  for (unsigned long long v : Values()) {
    if (is_signed) {
      Signed::ImplSerialize(out, vuri::bs::LEB128<long long>(static_cast<long long>(v)));
    } else {
      Unsigned::ImplSerialize(out, vuri::bs::LEB128<unsigned long long>(v));
    }
  }
  return out.Release();
}

// The anchor: a plain unsigned varint loop into a reserved string.
std::string EncodeInline() {
  std::string out;
  out.reserve(kCount * 5);
  for (unsigned long long v : Values()) {
    while (v >= 0x80) {
      out.push_back(static_cast<char>((v & 0x7F) | 0x80));
      v >>= 7;
    }
    out.push_back(static_cast<char>(v));
  }
  return out;
}

void BM_Encode_Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeOurs(false));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

void BM_EncodeSigned_Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeOurs(true));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

void BM_Encode_InlineLoop(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeInline());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

void BM_Decode_Ours(benchmark::State& state) {
  const std::string bytes = EncodeInline();
  for (auto _ : state) {
    vuri::bs::DataBufStream in(bytes.data(), static_cast<unsigned long>(bytes.size()), false);
    unsigned long long sum = 0;
    vuri::bs::LEB128<unsigned long long> v;
    for (std::size_t i = 0; i < kCount; ++i) {
      Unsigned::ImplDeserialize(in, v);
      sum += v.value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

void BM_Decode_InlineLoop(benchmark::State& state) {
  const std::string bytes = EncodeInline();
  for (auto _ : state) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    unsigned long long sum = 0;
    while (p < end) {
      unsigned long long value = 0;
      unsigned shift = 0;
      unsigned char byte;
      do {
        byte = *p++;
        value |= static_cast<unsigned long long>(byte & 0x7F) << shift;
        shift += 7;
      } while ((byte & 0x80) && p < end && shift < 70);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

BENCHMARK(BM_Encode_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodeSigned_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Encode_InlineLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Decode_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Decode_InlineLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
