#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include "base/strings/string_view.h"
#include <vector>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/stringify.h"

namespace vuri {

// Non-cryptographic hashes: MurmurHash3 x64 128-bit and x86 32-bit with the
// fixed seed 2748, and zlib's Adler-32. Wide texts are hashed as their
// UTF-32 code units, 4 little-endian bytes each.
//
// A 128-bit value is {h1, h2}. Its text form is 32 lower-case hexadecimal
// digits: element 1, then element 0, 16 digits each. Its byte form is
// element 0 and then element 1, 8 little-endian bytes each. An empty input
// hashes to {0, 0}.

VURI_EXPORT void Hash(const char* data, unsigned long size, std::array<long long, 2>& value);
VURI_EXPORT void Hash(const char* begin, const char* end, std::array<long long, 2>& value);
VURI_EXPORT void Hash(const std::vector<char>& data, std::array<long long, 2>& value);
// Writes the 16-byte form at `out`.
VURI_EXPORT void Hash(const char* data, unsigned long size, unsigned char* out);
// Return the text form.
VURI_EXPORT std::wstring Hash(const char* data, unsigned long size);
VURI_EXPORT std::wstring Hash(const std::string& bytes);
VURI_EXPORT std::wstring Hash(BinaryStringView bytes);
VURI_EXPORT std::wstring Hash(const std::wstring& text);
VURI_EXPORT std::wstring Hash(StringView text);

// Text form of a 128-bit value: element 1, then element 0, each as 16
// lower-case hexadecimal digits with leading zeros.
template <>
struct VURI_EXPORT Stringify<std::array<long long, 2>> {
  static void ToString(const Allocator<wchar_t>& a, const std::array<long long, 2>& value);
  static void ToString(const Allocator<char>& a, const std::array<long long, 2>& value);
};

// MurmurHash3 x86 32-bit; an empty input is hashed normally.
VURI_EXPORT std::uint32_t Hash32(const char* data, unsigned long size);
VURI_EXPORT std::uint32_t Hash32(const std::string& bytes);
VURI_EXPORT std::uint32_t Hash32(const std::wstring& text);
VURI_EXPORT std::uint32_t Hash32(StringView text);

// zlib's adler32 of the bytes continued from `start`, or from 1.
VURI_EXPORT unsigned long AdlerHash(unsigned long long start, const unsigned char* data,
                                    std::size_t size);
VURI_EXPORT unsigned long AdlerHash(const unsigned char* data, std::size_t size);

// Streaming form of the 128-bit hash: feeding data in any pieces and
// finalising gives the one-shot Hash of the concatenation (below 2^31 bytes
// in total). Belongs to one thread at a time.
class VURI_EXPORT Hasher {
 public:
  Hasher() = default;

  void Feed(const char* begin, const char* end);
  void Feed(const char* data, std::size_t size);
  void Feed(const std::string& bytes);
  void Feed(BinaryStringView bytes);
  void Feed(StringView text);
  void Feed(const std::wstring& text);

  // The value of everything fed since construction or the last
  // finalisation; resets the hasher.
  std::array<long long, 2> FinalizeAsValue();
  // The same in the text form.
  std::wstring Finalize();

 private:
  void FeedPiece(const unsigned char* data, std::size_t size);

  std::uint64_t h1_ = 2748;
  std::uint64_t h2_ = 2748;
  unsigned char tail_[16] = {};
  std::int32_t total_ = 0;
  unsigned tail_length_ = 0;
};

// An output stream that feeds every byte written to it into a Hasher,
// through a 256-byte buffer: bytes reach the hasher on flush(), when the
// buffer is full and when the stream is destroyed. The hasher must outlive
// the stream.
class VURI_EXPORT HashingStream : public std::ostream {
 public:
  explicit HashingStream(Hasher& hasher);
  ~HashingStream() override;

 private:
  class HashingBuffer;
  std::unique_ptr<HashingBuffer> buffer_;
};

}  // namespace vuri
