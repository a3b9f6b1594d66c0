#include "base/strings/stream_read.h"

namespace vuri {

std::istream& ReadAllFromStreamIntoString(std::istream& stream, std::string& out) {
  out.clear();
  char block[4096];
  for (;;) {
    stream.read(block, sizeof(block));
    const std::streamsize got = stream.gcount();
    if (got <= 0) break;
    out.append(block, static_cast<size_t>(got));
  }
  stream.clear();
  return stream;
}

}  // namespace vuri
