#pragma once

// vuri::StrDecoderStreamFilter: a wide input stream over a byte input
// stream, decoding the bytes in the encoding `E` as they are needed. Its
// device, vuri::StrDecoderSource, takes the byte stream in blocks of up to
// 4096 bytes (std::istream::read) and decodes each block with the throwing
// policy. A character that a block's end cuts (a multi-byte sequence of
// UTF-8, a surrogate pair or half a unit of UTF-16) is held back and decoded
// with the next block; once the byte stream has no more, what is held back
// is decoded as it is. A byte the encoding refuses (above 127 in ASCII, an
// unfinished sequence at the very end) raises the codec's error, which the
// wide stream's extractors turn into a bad wide stream; in a single-byte
// encoding only once the characters before it are read. The source reports
// the end once its characters are used up and the byte stream is failed or
// bad.
//
// A filter serves one read operation and borrows the byte stream, which must
// outlive it. What it takes from the byte stream beyond what the read used
// is lost unless GiveBackUnread() returns it (single-byte encodings over a
// seekable byte stream).

#include <algorithm>
#include <cstring>
#include <exception>
#include <ios>
#include <istream>
#include <string>

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/stream.hpp>

#include "base/codecs/encoding.h"

namespace vuri {

template <Encoding::Type E, class IStream = std::istream>
class StrDecoderSource {
 public:
  using char_type = wchar_t;
  using category = boost::iostreams::source_tag;

  static constexpr std::streamsize kBlock = 4096;

  explicit StrDecoderSource(IStream& in) : in_(&in) {}

  // Serves up to `n` characters: from what is decoded first, otherwise from
  // the next block of the byte stream; -1 at the end. In a single-byte
  // encoding the characters before a refused byte are served first and the
  // codec's error is raised when the reader reaches that byte.
  std::streamsize read(wchar_t* s, std::streamsize n) {
    while (pos_ == decoded_.size()) {
      if (error_) {
        std::exception_ptr error = error_;
        error_ = nullptr;
        std::rethrow_exception(error);
      }
      if (in_->fail() || in_->bad()) return -1;
      char bytes[kMaxHeld + kBlock];
      std::memcpy(bytes, held_, held_size_);
      in_->read(bytes + held_size_, kBlock);
      const size_t size =
          held_size_ + static_cast<size_t>(std::max<std::streamsize>(in_->gcount(), 0));
      // The byte stream fails once it has no more bytes: then nothing is
      // held back.
      const bool last = in_->fail() || in_->bad();
      held_size_ = last ? 0 : UnfinishedTailLength(E, bytes, size);
      std::memcpy(held_, bytes + size - held_size_, held_size_);
      Decode(bytes, size - held_size_);
    }
    const size_t k = std::min(static_cast<size_t>(n), decoded_.size() - pos_);
    std::memcpy(s, decoded_.data() + pos_, k * sizeof(wchar_t));
    pos_ += k;
    return static_cast<std::streamsize>(k);
  }

  // Bytes taken from the byte stream and not yet served as characters (a
  // refused byte and what follows it in its block included); meaningful for
  // single-byte encodings, where a character is a byte.
  size_t Pending() const noexcept { return decoded_.size() - pos_ + refused_ + held_size_; }
  IStream& Bytes() const noexcept { return *in_; }

 private:
  // UnfinishedTailLength never exceeds this.
  static constexpr size_t kMaxHeld = 3;
  static constexpr bool kSingleByte =
      E == Encoding::ASCII || E == Encoding::CP1251 || E == Encoding::CP866 || E == Encoding::KOI8R;

  void Decode(const char* bytes, size_t n) {
    decoded_.clear();
    pos_ = 0;
    refused_ = 0;
    StlContainerAllocator<std::wstring> whole(decoded_);
    try {
      DecodeString<E>(whole, bytes, n, ExceptionThrowPolicy{});
      return;
    } catch (...) {
      if (!kSingleByte) throw;
      error_ = std::current_exception();
    }
    // Keep the characters before the first refused byte.
    std::wstring prefix;
    for (size_t i = 0; i < n; ++i) {
      std::wstring one;
      StlContainerAllocator<std::wstring> a(one);
      try {
        DecodeString<E>(a, bytes + i, 1, ExceptionThrowPolicy{});
      } catch (...) {
        refused_ = n - i;
        break;
      }
      prefix += one;
    }
    decoded_.swap(prefix);
  }

  IStream* in_;
  // The start of a character that the last block's end cut.
  char held_[kMaxHeld];
  size_t held_size_ = 0;
  std::wstring decoded_;
  size_t pos_ = 0;
  size_t refused_ = 0;
  std::exception_ptr error_;
};

template <Encoding::Type E, class IStream = std::istream>
class StrDecoderStreamFilter : public boost::iostreams::stream<StrDecoderSource<E, IStream>> {
 public:
  using Source = StrDecoderSource<E, IStream>;

  explicit StrDecoderStreamFilter(IStream& in) : boost::iostreams::stream<Source>(Source(in)) {}

  // Puts the bytes taken from the byte stream but not read from this stream
  // back, by seeking the byte stream back over them (one byte a character:
  // single-byte encodings only). The byte stream's state then says what a
  // read of the same characters straight from it would have said: end of
  // input only when nothing is left. Returns false, losing those bytes, when
  // the byte stream cannot seek.
  bool GiveBackUnread() {
    const std::streamsize buffered = std::max<std::streamsize>(this->rdbuf()->in_avail(), 0);
    const std::streamsize unread = buffered + static_cast<std::streamsize>((*this)->Pending());
    IStream& bytes = (*this)->Bytes();
    if (unread == 0) {
      if (bytes.eof() && !bytes.bad() && !this->fail()) bytes.clear(std::ios::eofbit);
      return true;
    }
    const std::ios::iostate bad = bytes.rdstate() & std::ios::badbit;
    bytes.clear();
    if (bytes.rdbuf()->pubseekoff(-unread, std::ios::cur, std::ios::in) == std::streampos(-1)) {
      bytes.clear(bad);
      return false;
    }
    bytes.clear(bad);
    return true;
  }
};

}  // namespace vuri
