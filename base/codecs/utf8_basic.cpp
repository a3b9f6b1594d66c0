#include "base/codecs/utf8_basic.h"

#include "base/codecs/encoding.h"

namespace vuri {
namespace detail {

void AppendUtf8Replacing(StringView text, std::string& out) {
  StlContainerAllocator<std::string> a(out);
  EncodeString<Encoding::UTF8>(a, text.data(), text.size(), BaseReplacePolicy<char>{'?'});
}

}  // namespace detail
}  // namespace vuri
