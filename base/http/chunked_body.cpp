#include "base/http/chunked_body.h"

#include <algorithm>

#include "base/codecs/throw_helpers.h"

namespace vuri {
namespace {

constexpr std::size_t kMaxLineLength = 8192;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

ChunkedBodyBuilder::ChunkedBodyBuilder() : ChunkedBodyBuilder(detail::RequestBodyMemoryLimit()) {}
ChunkedBodyBuilder::ChunkedBodyBuilder(std::uint64_t memory_limit) : limit_(memory_limit) {}
ChunkedBodyBuilder::~ChunkedBodyBuilder() = default;

void ChunkedBodyBuilder::Append(const char* data, std::size_t count) {
  if (count == 0) return;
  if (!file_ && size_ + count >= limit_) {
    auto file = std::make_unique<TmpFileDataChunk>();
    file->Append(memory_.data(), memory_.size());
    std::string().swap(memory_);
    file_ = std::move(file);
  }
  if (file_) {
    file_->Append(data, count);
  } else {
    memory_.append(data, count);
  }
  size_ += count;
}

BodyData ChunkedBodyBuilder::Finish() {
  std::unique_ptr<AbstractDataChunk> chunk;
  if (file_) {
    chunk = std::move(file_);
  } else {
    chunk = std::make_unique<MemoryDataChunk>(std::move(memory_));
  }
  memory_.clear();
  size_ = 0;
  chunk->SetLast(true);
  return BodyData(std::make_shared<SingleChunkRequestBody>(std::move(chunk)));
}

void ChunkedDecoder::Fail() {
  state_ = State::kFailed;
  detail::ThrowError(L"Ошибка в кодировке тела HTTP по частям");
}

std::size_t ChunkedDecoder::Feed(const char* data, std::size_t count) {
  if (state_ == State::kFailed) Fail();
  std::size_t i = 0;
  while (i < count && state_ != State::kDone) {
    const char c = data[i];
    switch (state_) {
      case State::kSize: {
        const int digit = HexDigit(c);
        if (digit >= 0) {
          // A digit more would push bits out of the 64-bit size.
          if (chunk_size_ >> 60) Fail();
          chunk_size_ = chunk_size_ * 16 + static_cast<unsigned>(digit);
          ++size_digits_;
          if (size_digits_ > kMaxLineLength) Fail();
          ++i;
        } else if (size_digits_ > 0 && (c == ';' || c == ' ' || c == '\t')) {
          state_ = State::kExtension;
          line_length_ = size_digits_;
        } else if (size_digits_ > 0 && c == '\r') {
          state_ = State::kSizeLf;
          ++i;
        } else {
          Fail();
        }
        break;
      }
      case State::kExtension:
        if (c == '\r') {
          state_ = State::kSizeLf;
        } else if (c == '\n' || ++line_length_ > kMaxLineLength) {
          Fail();
        }
        ++i;
        break;
      case State::kSizeLf:
        if (c != '\n') Fail();
        ++i;
        state_ = chunk_size_ == 0 ? State::kTrailer : State::kData;
        line_length_ = 0;
        break;
      case State::kData: {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size_, count - i));
        body_.Append(data + i, take);
        chunk_size_ -= take;
        i += take;
        if (chunk_size_ == 0) state_ = State::kDataCr;
        break;
      }
      case State::kDataCr:
        if (c != '\r') Fail();
        ++i;
        state_ = State::kDataLf;
        break;
      case State::kDataLf:
        if (c != '\n') Fail();
        ++i;
        state_ = State::kSize;
        size_digits_ = 0;
        break;
      case State::kTrailer:
        // Trailer lines are skipped; an empty line ends the body.
        if (c == '\r') {
          state_ = State::kTrailerLf;
        } else if (c == '\n' || ++line_length_ > kMaxLineLength) {
          Fail();
        }
        ++i;
        break;
      case State::kTrailerLf:
        if (c != '\n') Fail();
        ++i;
        state_ = line_length_ == 0 ? State::kDone : State::kTrailer;
        line_length_ = 0;
        break;
      case State::kDone:
      case State::kFailed:
        break;
    }
  }
  return i;
}

}  // namespace vuri
