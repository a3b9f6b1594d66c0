#include "base/codecs/md5.h"

#include <cstdint>
#include <cstring>

#include "base/codecs/encoding.h"
#include "base/strings/stack_string.h"

namespace vuri {
namespace {

// The digest context of RFC 1321.
class Md5Context {
 public:
  // Kept out of line: inlined into callers with small arrays, GCC cannot
  // see that whole blocks are read only while 64 bytes remain.
  // An empty input (the data pointer may then be null) changes nothing.
  __attribute__((noinline)) void Update(const unsigned char* data, std::size_t size) {
    if (size == 0) return;
    std::size_t index = (count_[0] >> 3) & 0x3F;
    const std::uint64_t bits = static_cast<std::uint64_t>(size) << 3;
    const std::uint32_t low = static_cast<std::uint32_t>(bits);
    count_[0] += low;
    if (count_[0] < low) ++count_[1];
    count_[1] += static_cast<std::uint32_t>(bits >> 32);
    const std::size_t part = 64 - index;
    std::size_t i = 0;
    if (size >= part) {
      std::memcpy(buffer_ + index, data, part);
      Transform(buffer_);
      for (i = part; i + 63 < size; i += 64) Transform(data + i);
      index = 0;
    }
    std::memcpy(buffer_ + index, data + i, size - i);
  }

  void Final(unsigned char digest[16]) {
    unsigned char bits[8];
    Encode(bits, count_, 2);
    const std::size_t index = (count_[0] >> 3) & 0x3F;
    const std::size_t pad = index < 56 ? 56 - index : 120 - index;
    static const unsigned char kPadding[64] = {0x80};
    Update(kPadding, pad);
    Update(bits, 8);
    Encode(digest, state_, 4);
  }

 private:
  static void Encode(unsigned char* out, const std::uint32_t* in, std::size_t words) {
    for (std::size_t i = 0; i < words; ++i)
      for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<unsigned char>(in[i] >> (8 * b));
  }

  static std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

  void Transform(const unsigned char block[64]) {
    static const std::uint32_t kT[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
        0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
        0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
        0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
        0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
        0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
        0xeb86d391};
    static const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23},
                                     {6, 10, 15, 21}};
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
      x[i] = block[i * 4] | (block[i * 4 + 1] << 8) | (block[i * 4 + 2] << 16) |
             (static_cast<std::uint32_t>(block[i * 4 + 3]) << 24);
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t f;
      int g;
      const int round = i / 16;
      switch (round) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) & 15; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) & 15; break;
        default: f = c ^ (b | ~d); g = (7 * i) & 15; break;
      }
      const std::uint32_t next = b + Rotl(a + f + kT[i] + x[g], kShift[round][i & 3]);
      a = d;
      d = c;
      c = b;
      b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
  }

  std::uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::uint32_t count_[2] = {0, 0};
  unsigned char buffer_[64] = {};
};

template <class CharT>
void WriteHex(CharT* out, const unsigned char digest[16]) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 15];
  }
}

void Digest(unsigned char digest[16], const char* data, std::size_t size) {
  Md5Context context;
  context.Update(reinterpret_cast<const unsigned char*>(data), size);
  context.Final(digest);
}

template <class CharT>
detail::BasicStringView<CharT> WriteHexTo(const Allocator<CharT>& out, const char* data,
                                          std::size_t size) {
  unsigned char digest[16];
  Digest(digest, data, size);
  CharT* at = out.Allocate(32);
  WriteHex(at, digest);
  return detail::BasicStringView<CharT>(at, 32);
}

// Texts of up to 2048 UTF-8 bytes stay on the stack.
using Utf8Bytes = BinaryStackString<2048>;

BinaryStringView Utf8Of(StringView text, Utf8Bytes& bytes) {
  StlContainerAllocator<Utf8Bytes> out(bytes);
  EncodeString<Encoding::UTF8>(out, text.data(), text.size(), ExceptionThrowPolicy{});
  return BinaryStringView(bytes.data(), bytes.size());
}

}  // namespace

void md5(char (&digest)[16], const char* data, std::size_t size) {
  Digest(reinterpret_cast<unsigned char*>(digest), data, size);
}

void md5(const char* data, std::size_t size, char* out) {
  unsigned char digest[16];
  Digest(digest, data, size);
  WriteHex(out, digest);
  out[32] = '\0';
}

std::string md5(const std::string& bytes) { return md5(bytes.data(), bytes.size()); }

std::string md5(const char* data, std::size_t size) {
  unsigned char digest[16];
  Digest(digest, data, size);
  std::string out(32, '0');
  WriteHex(&out[0], digest);
  return out;
}

std::wstring md5(std::istream& in) {
  Md5Context context;
  char block[64];
  while (!in.fail() && !in.bad()) {
    in.read(block, sizeof block);
    context.Update(reinterpret_cast<const unsigned char*>(block),
                   static_cast<std::size_t>(in.gcount()));
  }
  unsigned char digest[16];
  context.Final(digest);
  std::wstring out(32, L'0');
  WriteHex(&out[0], digest);
  return out;
}

StringView md5(const Allocator<wchar_t>& out, StringView text) {
  Utf8Bytes bytes;
  const BinaryStringView utf8 = Utf8Of(text, bytes);
  return WriteHexTo(out, utf8.data(), utf8.size());
}

BinaryStringView md5(const Allocator<char>& out, StringView text) {
  Utf8Bytes bytes;
  const BinaryStringView utf8 = Utf8Of(text, bytes);
  return WriteHexTo(out, utf8.data(), utf8.size());
}

StringView md5(const Allocator<wchar_t>& out, BinaryStringView bytes) {
  return WriteHexTo(out, bytes.data(), bytes.size());
}

BinaryStringView md5(const Allocator<char>& out, BinaryStringView bytes) {
  return WriteHexTo(out, bytes.data(), bytes.size());
}

}  // namespace vuri
