#include "libs/devices-generic/codecs/zlib_codec.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/strings/format.h"
#include "libs/devices-generic/log.h"

namespace {

using vuri::devices::generic::logging::GenericLogLevel;
using vuri::devices::generic::logging::Log;
using vuri::devices::generic::logging::MethodName;

constexpr std::uint64_t kMaxExpansionRatio = 1032;
// Room for the stream's own header and checksum around tiny inputs.
constexpr std::uint64_t kExpansionSlack = 1024;

// The lines shared by both codecs; false when the code has none here.
bool LogCommonError(int code, const MethodName& here) {
  switch (code) {
    case Z_VERSION_ERROR:
      Log(GenericLogLevel::ERR, L"ZLIB: zlib version mismatch!", here);
      return true;
    case Z_MEM_ERROR:
      Log(GenericLogLevel::ERR, L"ZLIB: out of memory", here);
      return true;
    case Z_DATA_ERROR:
      Log(GenericLogLevel::ERR, L"ZLIB: invalid or incomplete deflate data", here);
      return true;
    case Z_STREAM_ERROR:
      Log(GenericLogLevel::ERR, L"ZLIB: invalid compression level", here);
      return true;
    case Z_ERRNO:
      if (std::ferror(stdin)) Log(GenericLogLevel::ERR, L"ZLIB: error reading stdin", here);
      if (std::ferror(stdout)) Log(GenericLogLevel::ERR, L"ZLIB: error writing stdout", here);
      return true;
    default:
      return false;
  }
}

std::vector<BYTE> Failure(bool& ok) {
  ok = false;
  return std::vector<BYTE>(1, 0);
}

}  // namespace

ZlibDecoder::ZlibDecoder(LoggerUnit* parent, const char* name) : LoggerUnit(parent, name) {
  Log(GenericLogLevel::DEBUG, L"CONSTRUCTOR", MethodName(__PRETTY_FUNCTION__));
}

ZlibDecoder::~ZlibDecoder() { Log(GenericLogLevel::DEBUG, L"DESTRUCTOR", MethodName(__PRETTY_FUNCTION__)); }

std::vector<BYTE> ZlibDecoder::decode(DecodeFrame& frame, bool& ok) {
  std::uint64_t size = 0;
  if (frame.decodedSize >= 1) {
    size = static_cast<std::uint64_t>(frame.decodedSize);
  } else {
    const std::uint64_t pixels = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(frame.width))) *
                                 static_cast<std::uint64_t>(std::llabs(static_cast<long long>(frame.height)));
    const int depth = frame.bitsPerPixel / 8;
    size = depth > 0 ? pixels * static_cast<std::uint64_t>(depth) : 0;
  }
  const std::uint64_t reachable = frame.data.size() * kMaxExpansionRatio + kExpansionSlack;
  if (size > reachable) {
    Log(GenericLogLevel::ERR,
        vuri::Format(L"ZLIB: %1% compressed bytes cannot make a picture of %2% bytes", frame.data.size(), size),
        MethodName(__PRETTY_FUNCTION__));
    return Failure(ok);
  }
  std::vector<BYTE> out(size);
  uLongf produced = size;
  const int code = uncompress(out.data(), &produced, frame.data.data(), frame.data.size());
  if (code != Z_OK) {
    ZlibError(code);
    return Failure(ok);
  }
  ok = true;
  return out;
}

std::string ZlibDecoder::decode(const std::string& data, const std::string& /*unused*/) const {
  const MethodName here(__PRETTY_FUNCTION__);
  // The two 16-bit length fields lie at offsets 34 and 36.
  if (data.size() < 38) {
    Log(GenericLogLevel::WARNING, L"Wrong gzip file settings - not enough for headers", here);
    return std::string();
  }
  auto field = [&data](std::size_t at) {
    return static_cast<std::size_t>(static_cast<BYTE>(data[at])) |
           static_cast<std::size_t>(static_cast<BYTE>(data[at + 1])) << 8;
  };
  const std::size_t needed = 30 + field(34) + field(36);
  if (data.size() < needed) {
    Log(GenericLogLevel::WARNING,
        vuri::Format(L"Wrong gzip file settings - not enough for compressed data: %1% for  %2%", needed, data.size()),
        here);
    return std::string();
  }
  return std::string();
}

void ZlibDecoder::ZlibError(int code) { LogCommonError(code, MethodName(__PRETTY_FUNCTION__)); }

ZlibEncoder::ZlibEncoder(const LoggerUnit* parent, const char* name) : LoggerUnit(parent, name) {
  Log(GenericLogLevel::DEBUG, L"CONSTRUCTOR", MethodName(__PRETTY_FUNCTION__));
}

ZlibEncoder::~ZlibEncoder() { Log(GenericLogLevel::DEBUG, L"DESTRUCTOR", MethodName(__PRETTY_FUNCTION__)); }

std::vector<BYTE> ZlibEncoder::encode(std::vector<BYTE>& pixels, const int /*width*/, const int /*height*/,
                                      const int quality, bool& ok) const {
  const std::uint64_t n = pixels.size();
  const auto bound = static_cast<std::uint64_t>(std::ceil(static_cast<double>(n) * 1.001)) + 12;
  const int level = quality >= 100 && quality <= 109 ? 9 : quality / 10;
  std::vector<BYTE> out(bound);
  uLongf produced = bound;
  const int code = compress2(out.data(), &produced, pixels.data(), n, level);
  if (code == Z_OK) {
    out.resize(produced);
    ok = true;
    return out;
  }
  Log(GenericLogLevel::ERR,
      vuri::Format(L"Tried to compress data: original size is %1%, extended is %2% and compressed is %3%", n, bound,
                   static_cast<std::uint64_t>(produced)),
      MethodName(__PRETTY_FUNCTION__));
  zlibError(code);
  return Failure(ok);
}

void ZlibEncoder::zlibError(int code) const {
  const MethodName here(__PRETTY_FUNCTION__);
  if (code == Z_BUF_ERROR) {
    Log(GenericLogLevel::DEBUG, L"ZLIB: lacks memory by buffer", here);
  } else if (!LogCommonError(code, here)) {
    Log(GenericLogLevel::ERR, vuri::Format(L"ZLIB: error: %1%", code), here);
  }
}

namespace {

template <class T>
T ReadBig(const BYTE*& cursor, int n) {
  if (n < 2 || n > 8) return 0;
  T value = 0;
  for (int i = 0; i < n; ++i) value = static_cast<T>(static_cast<T>(value << 8) | cursor[i]);
  cursor += n;
  return value;
}

template <class T>
T ReadLittle(const BYTE*& cursor, int n) {
  if (n < 2 || n > 8) return 0;
  T value = 0;
  for (int i = 0; i < n && i < static_cast<int>(sizeof(T)); ++i) value |= static_cast<T>(cursor[i]) << (8 * i);
  cursor += n;
  return value;
}

}  // namespace

std::uint16_t readBigEndian16(const BYTE*& cursor, int n) { return ReadBig<std::uint16_t>(cursor, n); }
std::uint32_t readBigEndian32(const BYTE*& cursor, int n) { return ReadBig<std::uint32_t>(cursor, n); }
std::uint16_t readLittleEndian16(const BYTE*& cursor, int n) { return ReadLittle<std::uint16_t>(cursor, n); }
std::uint32_t readLittleEndian32(const BYTE*& cursor, int n) { return ReadLittle<std::uint32_t>(cursor, n); }
