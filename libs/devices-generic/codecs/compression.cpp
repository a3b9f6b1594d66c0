#include "libs/devices-generic/codecs/compression.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/strings/format.h"
#include "libs/devices-generic/log.h"

namespace vuri {
namespace farhand {
namespace {

constexpr std::size_t kHeaderSize = 8;

void WriteLength(std::uint8_t* out, std::uint64_t n) {
  for (std::size_t i = 0; i < kHeaderSize; ++i) out[i] = static_cast<std::uint8_t>(n >> (8 * i));
}

std::uint64_t ReadLength(const std::uint8_t* in) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < kHeaderSize; ++i) n |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return n;
}

}  // namespace

ZlibCompression::ZlibCompression(int level, std::uint64_t maxOutputSize)
    : mLevel(level), mMaxOutputSize(maxOutputSize) {}

ZlibCompression::~ZlibCompression() = default;

std::optional<std::vector<std::uint8_t>> ZlibCompression::Compress(const std::vector<std::uint8_t>& data) {
  const std::uint64_t n = data.size();
  if (n == 0) return std::vector<std::uint8_t>(kHeaderSize, 0);

  // Room for the worst case: 0.1 % and 12 bytes above the input, and never
  // less than zlib's own bound.
  const auto bound = static_cast<std::uint64_t>(std::ceil(static_cast<double>(n) * 1.001));
  const std::uint64_t capacity = std::max<std::uint64_t>(bound + 12, compressBound(n));
  std::vector<std::uint8_t> out(kHeaderSize + capacity);
  WriteLength(out.data(), n);

  uLongf produced = capacity;
  const int code = compress2(out.data() + kHeaderSize, &produced, data.data(), n, mLevel);
  if (code == Z_OK) {
    out.resize(kHeaderSize + produced);
    return out;
  }
  devices::generic::logging::Log(
      devices::generic::logging::GenericLogLevel::ERR,
      vuri::Format(L"Tried to compress data: original size is %1%, extended is %2% and compressed is %3%", n,
                   capacity, static_cast<std::uint64_t>(produced)),
      devices::generic::logging::MethodName(__PRETTY_FUNCTION__));
  PrintError(code);
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ZlibCompression::Decompress(const std::vector<std::uint8_t>& data) {
  using devices::generic::logging::GenericLogLevel;
  using devices::generic::logging::Log;
  using devices::generic::logging::MethodName;

  if (data.size() < kHeaderSize) {
    Log(GenericLogLevel::ERR,
        vuri::Format(L"Compressed data of %1% bytes is shorter than its length header", data.size()),
        MethodName(__PRETTY_FUNCTION__));
    return std::nullopt;
  }
  const std::uint64_t declared = ReadLength(data.data());
  if (declared == 0) return std::vector<std::uint8_t>();

  const std::uint64_t stream = data.size() - kHeaderSize;
  const std::uint64_t reachable =
      stream > UINT64_MAX / kMaxExpansionRatio ? UINT64_MAX : stream * kMaxExpansionRatio;
  if (declared > reachable || declared > mMaxOutputSize) {
    Log(GenericLogLevel::ERR,
        vuri::Format(L"Declared length %1% of %2% compressed bytes exceeds the limit %3%", declared, stream,
                     std::min(reachable, mMaxOutputSize)),
        MethodName(__PRETTY_FUNCTION__));
    return std::nullopt;
  }

  std::vector<std::uint8_t> out(declared);
  uLongf produced = declared;
  uLong consumed = stream;
  int code = uncompress2(out.data(), &produced, data.data() + kHeaderSize, &consumed);
  // A full output with all input used up means the stream ended early (a
  // cut checksum), not that the output was too small.
  if (code == Z_BUF_ERROR && consumed == stream) code = Z_DATA_ERROR;
  if (code != Z_OK) {
    PrintError(code);
    return std::nullopt;
  }
  if (produced != declared) {
    Log(GenericLogLevel::ERR,
        vuri::Format(L"Compressed data inflates to %1% bytes instead of the declared %2%",
                     static_cast<std::uint64_t>(produced), declared),
        MethodName(__PRETTY_FUNCTION__));
    return std::nullopt;
  }
  return out;
}

void PrintError(std::int32_t code) {
  using devices::generic::logging::GenericLogLevel;
  using devices::generic::logging::Log;
  const devices::generic::logging::MethodName here(__PRETTY_FUNCTION__);
  switch (code) {
    case Z_VERSION_ERROR:
      Log(GenericLogLevel::ERR, L"ZLIB: zlib version mismatch!", here);
      break;
    case Z_BUF_ERROR:
      Log(GenericLogLevel::ERR, L"ZLIB: lacks memory by buffer", here);
      return;
    case Z_MEM_ERROR:
      Log(GenericLogLevel::ERR, L"ZLIB: out of memory", here);
      return;
    case Z_DATA_ERROR:
      Log(GenericLogLevel::ERR, L"ZLIB: invalid or incomplete deflate data", here);
      return;
    case Z_STREAM_ERROR:
      Log(GenericLogLevel::ERR, L"ZLIB: invalid compression level", here);
      return;
    case Z_ERRNO:
      if (std::ferror(stdin)) Log(GenericLogLevel::ERR, L"ZLIB: error reading stdin", here);
      if (std::ferror(stdout)) Log(GenericLogLevel::ERR, L"ZLIB: error writing stdout", here);
      return;
    default:
      break;
  }
  Log(GenericLogLevel::ERR, vuri::Format(L"ZLIB: error: %1%", code), here);
}

namespace clipboard {

std::list<std::vector<std::uint8_t>> MakeChunkList(const std::vector<std::uint8_t>& data) {
  std::list<std::vector<std::uint8_t>> chunks;
  for (std::size_t at = 0; at < data.size(); at += kChunkSize) {
    const std::size_t size = std::min(kChunkSize, data.size() - at);
    chunks.emplace_back(data.begin() + at, data.begin() + at + size);
  }
  return chunks;
}

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
