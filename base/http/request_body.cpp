#include "base/http/request_body.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace vuri {

namespace {

BodyData MakeSingleChunkBody(std::string bytes) {
  auto chunk = std::make_unique<MemoryDataChunk>(std::move(bytes));
  chunk->SetLast(true);
  return BodyData(std::make_shared<SingleChunkRequestBody>(std::move(chunk)));
}

}  // namespace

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

BodyData MakeRequestBody(BinaryStringView bytes) {
  return MakeSingleChunkBody(std::string(bytes.data(), static_cast<std::size_t>(bytes.size())));
}

BodyData MakeRequestBody(const std::string& bytes) { return MakeSingleChunkBody(bytes); }

BodyData MakeRequestBody(std::unique_ptr<AbstractDataChunk> chunk) {
  if (!chunk) {
    throw std::invalid_argument("MakeRequestBody: the chunk must not be null");
  }
  const std::uint64_t size = chunk->Size();
  if (size > std::string().max_size()) {
    throw std::length_error("MakeRequestBody: the chunk is too large");
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t n = chunk->Read(done, &bytes[done], bytes.size() - done);
    if (n == 0) {
      throw std::runtime_error("MakeRequestBody: the chunk ended after " + std::to_string(done) +
                               " of " + std::to_string(size) + " bytes");
    }
    done += n;
  }
  return MakeSingleChunkBody(std::move(bytes));
}

}  // namespace vuri
