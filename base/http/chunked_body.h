#pragma once

// Chunked request and response bodies. ChunkedBodyBuilder collects the
// bytes of a body that arrives in pieces: in memory while the body is below
// the in-memory limit of request bodies, then in a temporary file created
// exclusively with mode 0600 (TmpFileDataChunk). ChunkedDecoder reads the
// chunked transfer coding ("<hex size>[;ext]\r\n<data>\r\n ... 0\r\n
// <trailers>\r\n") into a builder. Both are used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/export.h"
#include "base/http/request_body.h"

namespace vuri {

class VURI_EXPORT ChunkedBodyBuilder {
 public:
  // `memory_limit` in bytes; the default is the configured limit.
  ChunkedBodyBuilder();
  explicit ChunkedBodyBuilder(std::uint64_t memory_limit);
  ~ChunkedBodyBuilder();
  ChunkedBodyBuilder(const ChunkedBodyBuilder&) = delete;
  ChunkedBodyBuilder& operator=(const ChunkedBodyBuilder&) = delete;

  // Appends bytes; the first append that brings the body to the limit moves
  // everything into a temporary file. Throws when the file cannot be made
  // or written.
  void Append(const char* data, std::size_t count);
  std::uint64_t Size() const noexcept { return size_; }
  bool InFile() const noexcept { return file_ != nullptr; }

  // The body of one final chunk; the builder is empty afterwards.
  BodyData Finish();

 private:
  std::uint64_t limit_;
  std::uint64_t size_ = 0;
  std::string memory_;
  std::unique_ptr<TmpFileDataChunk> file_;
};

class VURI_EXPORT ChunkedDecoder {
 public:
  // The decoded data goes to `body`, which must outlive the decoder.
  explicit ChunkedDecoder(ChunkedBodyBuilder& body) : body_(body) {}

  // Consumes wire bytes and returns how many it took: all of them until the
  // end of the body, then none. Malformed input (a size that is not hex or
  // does not fit 64 bits, a missing CRLF, a size line or trailer longer than
  // 8 KiB) throws vuri::Exception (code -1) "Ошибка в кодировке тела HTTP
  // по частям"; the decoder then refuses further input.
  std::size_t Feed(const char* data, std::size_t count);
  // Whether the last chunk and the trailers have been read.
  bool Done() const noexcept { return state_ == State::kDone; }

 private:
  enum class State { kSize, kExtension, kSizeLf, kData, kDataCr, kDataLf, kTrailer, kTrailerLf, kDone, kFailed };
  [[noreturn]] void Fail();

  ChunkedBodyBuilder& body_;
  State state_ = State::kSize;
  std::uint64_t chunk_size_ = 0;
  unsigned size_digits_ = 0;
  std::size_t line_length_ = 0;
};

}  // namespace vuri
