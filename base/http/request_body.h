#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// One piece of the bytes of a request body. Chunks are read by offset, so a
// chunk may keep its bytes anywhere (memory, a file).
class VURI_EXPORT AbstractDataChunk {
 public:
  virtual ~AbstractDataChunk();

  // The number of bytes in the chunk.
  virtual std::uint64_t Size() const = 0;

  // Copies up to |count| bytes starting at |offset| into |buffer| and returns
  // how many were copied: fewer than |count| only at the end of the chunk,
  // 0 from the end on. Throws when the bytes cannot be read.
  virtual std::size_t Read(std::uint64_t offset, char* buffer, std::size_t count) const = 0;

  // Whether this is the last chunk of its body.
  bool IsLast() const noexcept { return last_; }
  void SetLast(bool last) noexcept { last_ = last; }

 private:
  bool last_ = false;
};

// A chunk whose bytes are held in memory.
class VURI_EXPORT MemoryDataChunk final : public AbstractDataChunk {
 public:
  explicit MemoryDataChunk(std::string bytes);
  ~MemoryDataChunk() override;

  const std::string& Bytes() const noexcept { return bytes_; }

  std::uint64_t Size() const override;
  std::size_t Read(std::uint64_t offset, char* buffer, std::size_t count) const override;

 private:
  std::string bytes_;
};

// A chunk whose bytes are held in a temporary file of its own, created
// exclusively with mode 0600 and deleted with the chunk.
class VURI_EXPORT TmpFileDataChunk final : public AbstractDataChunk {
 public:
  // Creates the file; throws vuri::Exception when it cannot be created.
  TmpFileDataChunk();
  ~TmpFileDataChunk() override;

  // Appends bytes at the end of the file; throws std::runtime_error when the
  // file cannot take them.
  void Append(const char* data, std::size_t count);
  // The file's path (for diagnostics).
  std::string Path() const;

  std::uint64_t Size() const override;
  std::size_t Read(std::uint64_t offset, char* buffer, std::size_t count) const override;

 private:
  struct File;
  std::unique_ptr<File> file_;
  std::uint64_t size_ = 0;
};

// A request body that consists of one chunk, which it owns.
class VURI_EXPORT SingleChunkRequestBody {
 public:
  // Throws std::invalid_argument when |chunk| is null.
  explicit SingleChunkRequestBody(std::unique_ptr<AbstractDataChunk> chunk);
  ~SingleChunkRequestBody();
  SingleChunkRequestBody(const SingleChunkRequestBody&) = delete;
  SingleChunkRequestBody& operator=(const SingleChunkRequestBody&) = delete;

  const AbstractDataChunk& Chunk() const noexcept { return *chunk_; }
  std::uint64_t Size() const { return chunk_->Size(); }

 private:
  std::unique_ptr<AbstractDataChunk> chunk_;
};

// A handle that shares ownership of a request body; copies share the body.
class BodyData {
 public:
  BodyData() = default;
  explicit BodyData(std::shared_ptr<SingleChunkRequestBody> body) : body_(std::move(body)) {}

  // The body, or null for a default-constructed handle.
  const std::shared_ptr<SingleChunkRequestBody>& Body() const noexcept { return body_; }

 private:
  std::shared_ptr<SingleChunkRequestBody> body_;
};

// Build a request body of one final chunk that holds a copy of the bytes: in
// memory below the in-memory limit of request bodies, in a temporary file from
// that limit on. The limit is the parameter
// "Ядро.Сервер приложений.МаксимальныйРазмерТелаЗапросаВПамяти" in KiB
// (default 5120), read once per process.
VURI_EXPORT BodyData MakeRequestBody(BinaryStringView bytes);
VURI_EXPORT BodyData MakeRequestBody(const std::string& bytes);
// The chunk's bytes are copied; the chunk itself is not kept. Throws
// std::invalid_argument when |chunk| is null and std::runtime_error when it
// delivers fewer bytes than its size.
VURI_EXPORT BodyData MakeRequestBody(std::unique_ptr<AbstractDataChunk> chunk);

namespace detail {
// The in-memory limit of request bodies in bytes, as read from the
// configuration at the first call.
VURI_EXPORT std::uint64_t RequestBodyMemoryLimit();
// MakeRequestBody with an explicit limit in bytes.
VURI_EXPORT BodyData MakeRequestBodyWithLimit(const AbstractDataChunk& source,
                                             std::uint64_t memory_limit);
}  // namespace detail

}  // namespace vuri
