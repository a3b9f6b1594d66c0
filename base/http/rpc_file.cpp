#include "base/http/rpc_file.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "base/codecs/exception.h"
#include "base/strings/stream_read.h"

namespace vuri {

RpcFile::RpcFile() : stream_(std::make_shared<std::istringstream>()) {}

void RpcFile::SetStream(std::shared_ptr<std::istream> stream, std::uint64_t size) {
  if (!stream) throw Exception(-1, L"Null pointer passed to RpcFile");
  stream_ = std::move(stream);
  size_ = size;
}

namespace {

// Up to `size` bytes from the start of `in`.
std::string ReadFromStart(std::istream& in, std::uint64_t size) {
  in.clear();
  in.seekg(0, std::ios::beg);
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < size) {
    const std::uint64_t want = std::min<std::uint64_t>(sizeof buffer, size - bytes.size());
    in.read(buffer, static_cast<std::streamsize>(want));
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace

std::string RpcFile::ToBytes() const {
  if (!stream_) return std::string();
  std::istream& in = *stream_;
  in.clear();
  const std::streampos previous = in.tellg();
  std::string bytes = ReadFromStart(in, size_);
  in.clear();
  if (previous != std::streampos(-1)) in.seekg(previous);
  return bytes;
}

std::string RpcFile::GetData() const {
  if (!stream_) return std::string();
  return ReadFromStart(*stream_, size_);
}

std::wstring RpcFile::ToString(Encoding::Type) const {
  return L"Файл размером " + std::to_wstring(size_) + L" байт";
}

bool RpcFile::Equal(const RpcFile& other) const {
  return name_ == other.name_ && size_ == other.size_ && stream_ == other.stream_ &&
         content_type_ == other.content_type_ && content_disposition_ == other.content_disposition_ &&
         etag_ == other.etag_;
}

std::ostream& operator<<(std::ostream& out, const RpcFile& file) {
  const std::shared_ptr<std::istream>& content = file.GetStream();
  if (!content) return out;
  char block[4096];
  while (content->read(block, sizeof block), content->gcount() > 0) {
    out.write(block, content->gcount());
  }
  return out;
}

std::istream& operator>>(std::istream& in, RpcFile& file) {
  std::string bytes;
  ReadAllFromStreamIntoString(in, bytes);
  file.FromBytes(bytes);
  return in;
}

std::wistream& operator>>(std::wistream& in, RpcFile& file) {
  const std::wstring text{std::istreambuf_iterator<wchar_t>(in), std::istreambuf_iterator<wchar_t>()};
  std::string bytes;
  StlContainerAllocator<std::string> a(bytes);
  EncodeString<Encoding::UTF8>(a, text.data(), text.size(), ExceptionThrowPolicy{});
  file.FromBytes(bytes);
  return in;
}

void RpcFile::FromBytes(const std::string& bytes) {
  SetStream(std::make_shared<std::istringstream>(bytes), bytes.size());
}

}  // namespace vuri
