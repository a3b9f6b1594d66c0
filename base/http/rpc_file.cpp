#include "base/http/rpc_file.h"

#include <algorithm>
#include <sstream>

#include "base/codecs/exception.h"

namespace vuri {

RpcFile::RpcFile() : stream_(std::make_shared<std::istringstream>()) {}

void RpcFile::SetStream(std::shared_ptr<std::istream> stream, std::uint64_t size) {
  if (!stream) throw Exception(-1, L"Null pointer passed to RpcFile");
  stream_ = std::move(stream);
  size_ = size;
}

std::string RpcFile::ToBytes() const {
  if (!stream_) return std::string();
  std::istream& in = *stream_;
  in.clear();
  const std::streampos previous = in.tellg();
  in.seekg(0, std::ios::beg);
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < size_) {
    const std::uint64_t want = std::min<std::uint64_t>(sizeof buffer, size_ - bytes.size());
    in.read(buffer, static_cast<std::streamsize>(want));
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  in.clear();
  if (previous != std::streampos(-1)) in.seekg(previous);
  return bytes;
}

void RpcFile::FromBytes(const std::string& bytes) {
  SetStream(std::make_shared<std::istringstream>(bytes), bytes.size());
}

}  // namespace vuri
