#include "base/http/request_body.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "base/config/config.h"
#include "base/files/tmp_file_stream_device.h"
#include "base/strings/destringify.h"

namespace vuri {

namespace {

constexpr wchar_t kMemoryLimitKey[] =
    L"Ядро.Сервер приложений.МаксимальныйРазмерТелаЗапросаВПамяти";
constexpr std::uint64_t kDefaultMemoryLimitKiB = 5120;

BodyData MakeSingleChunkBody(std::unique_ptr<AbstractDataChunk> chunk) {
  chunk->SetLast(true);
  return BodyData(std::make_shared<SingleChunkRequestBody>(std::move(chunk)));
}

// Reads the source's bytes in order, at most `step` at a time, into the room
// that `room(done)` gives, and hands each piece read to `took`; a short
// source is an error.
template <class Room, class Took>
void CopyChunk(const AbstractDataChunk& source, std::uint64_t size, std::size_t step, Room&& room,
               Took&& took) {
  std::uint64_t done = 0;
  while (done < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(step, size - done));
    char* at = room(done);
    const std::size_t n = source.Read(done, at, want);
    if (n == 0) {
      throw std::runtime_error("MakeRequestBody: the chunk ended after " + std::to_string(done) +
                               " of " + std::to_string(size) + " bytes");
    }
    took(at, n);
    done += n;
  }
}

// A view of caller bytes as a chunk, so that every overload copies one way.
class BorrowedChunk final : public AbstractDataChunk {
 public:
  BorrowedChunk(const char* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, char* buffer, std::size_t count) const override {
    if (offset >= size_) return 0;
    const std::size_t n = std::min<std::size_t>(count, size_ - static_cast<std::size_t>(offset));
    std::memcpy(buffer, data_ + offset, n);
    return n;
  }

 private:
  const char* data_;
  std::size_t size_;
};

std::uint64_t ReadMemoryLimit() {
  std::uint64_t kib = kDefaultMemoryLimitKiB;
  try {
    const std::wstring text = Config::Instance().Get(std::wstring(kMemoryLimitKey));
    if (!text.empty()) {
      const std::int64_t value = DeStringify<std::int64_t>::FromString(StringView(text));
      if (value >= 0) kib = static_cast<std::uint64_t>(value);
    }
  } catch (const std::exception&) {
    // An unreadable value keeps the default.
  }
  if (kib > std::numeric_limits<std::uint64_t>::max() / 1024) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return kib * 1024;
}

}  // namespace

struct TmpFileDataChunk::File {
  TmpFileStreamDevice::Impl impl;
};

TmpFileDataChunk::TmpFileDataChunk() : file_(std::make_unique<File>()) {}

TmpFileDataChunk::~TmpFileDataChunk() = default;

void TmpFileDataChunk::Append(const char* data, std::size_t count) {
  const int fd = file_->impl.file.handle();
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(size_));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("MakeRequestBody: cannot write the temporary file " +
                               file_->impl.path + ": " + std::strerror(errno));
    }
    data += n;
    count -= static_cast<std::size_t>(n);
    size_ += static_cast<std::uint64_t>(n);
  }
}

std::string TmpFileDataChunk::Path() const { return file_->impl.path; }

std::uint64_t TmpFileDataChunk::Size() const { return size_; }

std::size_t TmpFileDataChunk::Read(std::uint64_t offset, char* buffer, std::size_t count) const {
  if (offset >= size_) return 0;
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
  const int fd = file_->impl.file.handle();
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      throw std::runtime_error("cannot read the temporary file " + file_->impl.path + ": " +
                               std::strerror(errno));
    }
    if (n == 0) {
      throw std::runtime_error("the temporary file " + file_->impl.path + " is shorter than " +
                               std::to_string(size_) + " bytes");
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

AbstractDataChunk::~AbstractDataChunk() = default;

MemoryDataChunk::MemoryDataChunk(std::string bytes) : bytes_(std::move(bytes)) {}

MemoryDataChunk::~MemoryDataChunk() = default;

std::uint64_t MemoryDataChunk::Size() const { return bytes_.size(); }

std::size_t MemoryDataChunk::Read(std::uint64_t offset, char* buffer, std::size_t count) const {
  if (offset >= bytes_.size()) {
    return 0;
  }
  std::size_t n = std::min<std::size_t>(count, bytes_.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes_.data() + offset, n);
  return n;
}

SingleChunkRequestBody::SingleChunkRequestBody(std::unique_ptr<AbstractDataChunk> chunk)
    : chunk_(std::move(chunk)) {
  if (!chunk_) {
    throw std::invalid_argument("SingleChunkRequestBody: the chunk must not be null");
  }
}

SingleChunkRequestBody::~SingleChunkRequestBody() = default;

namespace detail {

std::uint64_t RequestBodyMemoryLimit() {
  static const std::uint64_t limit = ReadMemoryLimit();
  return limit;
}

BodyData MakeRequestBodyWithLimit(const AbstractDataChunk& source, std::uint64_t memory_limit) {
  const std::uint64_t size = source.Size();
  if (size < memory_limit) {
    if (size > std::string().max_size()) {
      throw std::length_error("MakeRequestBody: the chunk is too large");
    }
    // Read straight into the body's own bytes.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    CopyChunk(
        source, size, bytes.size(), [&](std::uint64_t done) { return &bytes[0] + done; },
        [](const char*, std::size_t) {});
    return MakeSingleChunkBody(std::make_unique<MemoryDataChunk>(std::move(bytes)));
  }
  auto file = std::make_unique<TmpFileDataChunk>();
  std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size, 256 * 1024)), '\0');
  CopyChunk(
      source, size, buffer.size(), [&](std::uint64_t) { return &buffer[0]; },
      [&](const char* data, std::size_t n) { file->Append(data, n); });
  return MakeSingleChunkBody(std::move(file));
}

}  // namespace detail

BodyData MakeRequestBody(BinaryStringView bytes) {
  return detail::MakeRequestBodyWithLimit(
      BorrowedChunk(bytes.data(), static_cast<std::size_t>(bytes.size())),
      detail::RequestBodyMemoryLimit());
}

BodyData MakeRequestBody(const std::string& bytes) {
  return detail::MakeRequestBodyWithLimit(BorrowedChunk(bytes.data(), bytes.size()),
                                          detail::RequestBodyMemoryLimit());
}

BodyData MakeRequestBody(std::unique_ptr<AbstractDataChunk> chunk) {
  if (!chunk) {
    throw std::invalid_argument("MakeRequestBody: the chunk must not be null");
  }
  return detail::MakeRequestBodyWithLimit(*chunk, detail::RequestBodyMemoryLimit());
}

}  // namespace vuri
