#pragma once

// vuri::IDataConsumer: the receiver of a streamed response. The producer
// calls OnHeaders once, then hands over the content as blocks of bytes in
// memory (OnData) and pieces of files on disk (OnFileChunk) in order, and
// ends with OnComplete, or with OnError at any point. One producer feeds a
// consumer at a time, on one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/export.h"
#include "base/http/http_headers.h"
#include "base/http/request_body.h"
#include "base/strings/string_view.h"

namespace vuri {

// A piece of a file on disk: the file's path, the piece's byte offset in it
// and its length.
class FileChunk {
 public:
  FileChunk(std::string name, std::uint64_t offset, std::uint64_t size)
      : name_(std::move(name)), offset_(offset), size_(size) {}

  const std::string& Name() const noexcept { return name_; }
  std::uint64_t Offset() const noexcept { return offset_; }
  std::uint64_t Size() const noexcept { return size_; }

 private:
  std::string name_;
  std::uint64_t offset_;
  std::uint64_t size_;
};

class VURI_EXPORT IDataConsumer {
 public:
  virtual ~IDataConsumer();
  // The request has gone out; nothing has arrived yet.
  virtual void OnStart() = 0;
  // Upload progress: `sent` of `total` bytes of the request body.
  virtual void OnProgress(std::uint64_t sent, std::uint64_t total) = 0;
  // The response headers with the reason text and the status code as text.
  virtual void OnHeaders(const HttpHeaders& headers, const StringView& reason, const StringView& status) = 0;
  // The end of the content.
  virtual void OnComplete() = 0;
  // A block of content bytes in memory; the consumer may take the chunk over.
  virtual void OnData(std::unique_ptr<AbstractDataChunk>& chunk) = 0;
  // A piece of content held in a file on disk.
  virtual void OnFileChunk(const FileChunk& chunk) = 0;
  // The response failed; nothing further follows.
  virtual void OnError() = 0;
};

}  // namespace vuri
