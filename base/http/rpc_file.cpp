#include "base/http/rpc_file.h"

#include "base/codecs/exception.h"

namespace vuri {

void RpcFile::SetStream(std::shared_ptr<std::istream> stream, std::uint64_t size) {
  if (!stream) throw Exception(-1, L"Null pointer passed to RpcFile");
  stream_ = std::move(stream);
  size_ = size;
}

}  // namespace vuri
