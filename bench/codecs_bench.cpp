// Text conversion and Base64 speed, each beside its anchor in the same run:
// UTF-8 to wide text and back against the C library's iconv and against
// memcpy of the same bytes (the floor); Base64 against a plain table loop.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/codecs/base64.h"
#include "base/codecs/encoding.h"

namespace {

constexpr std::size_t kTextBytes = 10 * 1024 * 1024;

// About 10 MB of UTF-8: words of Latin and Cyrillic letters and spaces.
const std::string& MixedUtf8() {
  static const std::string text = [] {
    std::mt19937 rng(2748);
    std::string out;
    out.reserve(kTextBytes + 64);
    while (out.size() < kTextBytes) {
      const bool cyrillic = rng() % 2;
      const int letters = 2 + rng() % 9;
      for (int i = 0; i < letters; ++i) {
        if (cyrillic) {
          const unsigned c = 0x430 + rng() % 32;
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          out += static_cast<char>('a' + rng() % 26);
        }
      }
      out += ' ';
    }
    return out;
  }();
  return text;
}

const std::wstring& MixedWide() {
  static const std::wstring text = vuri::DecodeString(MixedUtf8(), vuri::Encoding::UTF8);
  return text;
}

void BM_Utf8ToWide_Library(benchmark::State& state) {
  const std::string& in = MixedUtf8();
  std::vector<wchar_t> buffer(in.size());
  vuri::StaticAllocator<wchar_t> out(buffer.data(), buffer.size());
  for (auto _ : state) {
    vuri::StringView text = vuri::DecodeString<vuri::Encoding::UTF8>(
        out, in.data(), in.size(), vuri::ExceptionThrowPolicy{});
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Utf8ToWide_Library)->Unit(benchmark::kMillisecond);

void BM_Utf8ToWide_Iconv(benchmark::State& state) {
  const std::string& in = MixedUtf8();
  std::vector<wchar_t> buffer(in.size());
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  for (auto _ : state) {
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = reinterpret_cast<char*>(buffer.data());
    std::size_t dst_left = buffer.size() * sizeof(wchar_t);
    iconv(cd, &src, &src_left, &dst, &dst_left);
    benchmark::DoNotOptimize(dst);
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Utf8ToWide_Iconv)->Unit(benchmark::kMillisecond);

void BM_Utf8_Memcpy(benchmark::State& state) {
  const std::string& in = MixedUtf8();
  std::vector<char> buffer(in.size());
  for (auto _ : state) {
    std::memcpy(buffer.data(), in.data(), in.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Utf8_Memcpy)->Unit(benchmark::kMillisecond);

void BM_WideToUtf8_Library(benchmark::State& state) {
  const std::wstring& in = MixedWide();
  std::vector<char> buffer(in.size() * 4);
  vuri::StaticAllocator<char> out(buffer.data(), buffer.size());
  for (auto _ : state) {
    vuri::BinaryStringView bytes = vuri::EncodeString<vuri::Encoding::UTF8>(
        out, in.data(), in.size(), vuri::ExceptionThrowPolicy{});
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedUtf8().size()));
}
BENCHMARK(BM_WideToUtf8_Library)->Unit(benchmark::kMillisecond);

void BM_WideToUtf8_Iconv(benchmark::State& state) {
  const std::wstring& in = MixedWide();
  std::vector<char> buffer(in.size() * 4);
  iconv_t cd = iconv_open("UTF-8", "UTF-32LE");
  for (auto _ : state) {
    char* src = reinterpret_cast<char*>(const_cast<wchar_t*>(in.data()));
    std::size_t src_left = in.size() * sizeof(wchar_t);
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    iconv(cd, &src, &src_left, &dst, &dst_left);
    benchmark::DoNotOptimize(dst);
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * MixedUtf8().size()));
}
BENCHMARK(BM_WideToUtf8_Iconv)->Unit(benchmark::kMillisecond);

// Base64 of 3 MB of bytes.
const std::string& RandomBytes() {
  static const std::string bytes = [] {
    std::mt19937 rng(1);
    std::string out(3 * 1024 * 1024, '\0');
    for (char& c : out) c = static_cast<char>(rng());
    return out;
  }();
  return bytes;
}

// The anchor: a plain table-driven encoder and decoder.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::size_t PlainEncode(wchar_t* out, const unsigned char* in, std::size_t size) {
  wchar_t* at = out;
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    *at++ = kAlphabet[v >> 18];
    *at++ = kAlphabet[(v >> 12) & 63];
    *at++ = kAlphabet[(v >> 6) & 63];
    *at++ = kAlphabet[v & 63];
  }
  return static_cast<std::size_t>(at - out);
}

std::size_t PlainDecode(char* out, const wchar_t* in, std::size_t size) {
  static const auto table = [] {
    std::vector<int> t(256, -1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
  }();
  char* at = out;
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const unsigned v = (table[in[i] & 0xFF] << 18) | (table[in[i + 1] & 0xFF] << 12) |
                       (table[in[i + 2] & 0xFF] << 6) | table[in[i + 3] & 0xFF];
    *at++ = static_cast<char>(v >> 16);
    *at++ = static_cast<char>(v >> 8);
    *at++ = static_cast<char>(v);
  }
  return static_cast<std::size_t>(at - out);
}

void BM_Base64Encode_Library(benchmark::State& state) {
  const std::string& in = RandomBytes();
  std::vector<wchar_t> out(vuri::BinToBase64RequiredLength(in.size(), false));
  for (auto _ : state) {
    benchmark::DoNotOptimize(vuri::BinToBase64(out.data(), in.data(), in.size(), false));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Base64Encode_Library)->Unit(benchmark::kMillisecond);

void BM_Base64Encode_TableLoop(benchmark::State& state) {
  const std::string& in = RandomBytes();
  std::vector<wchar_t> out(vuri::BinToBase64RequiredLength(in.size(), false));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        PlainEncode(out.data(), reinterpret_cast<const unsigned char*>(in.data()), in.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Base64Encode_TableLoop)->Unit(benchmark::kMillisecond);

void BM_Base64Decode_Library(benchmark::State& state) {
  const std::wstring text = vuri::StrToBase64(RandomBytes(), false);
  std::vector<char> out(text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(vuri::Base64ToBin(out.data(), text.data(), text.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * RandomBytes().size()));
}
BENCHMARK(BM_Base64Decode_Library)->Unit(benchmark::kMillisecond);

void BM_Base64Decode_TableLoop(benchmark::State& state) {
  const std::wstring text = vuri::StrToBase64(RandomBytes(), false);
  std::vector<char> out(text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(PlainDecode(out.data(), text.data(), text.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * RandomBytes().size()));
}
BENCHMARK(BM_Base64Decode_TableLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
