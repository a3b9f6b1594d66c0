#include "base/system/thread_name.h"

#include <pthread.h>

#include <cstring>

#include "base/codecs/encoding.h"
#include "base/strings/allocator.h"

namespace vuri {

namespace detail {

std::string CutAtCharacterBoundary(const std::string& utf8, size_t max_bytes) {
  if (utf8.size() <= max_bytes) return utf8;
  size_t end = max_bytes;
  // Step back over continuation bytes to the start of the character that
  // does not fit.
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end);
}

}  // namespace detail

void SetCurrentThreadName(StringView name) {
  try {
    std::string bytes;
    StlContainerAllocator<std::string> out(bytes);
    EncodeString<Encoding::UTF8>(out, name.data(), name.size(), detail::BaseReplacePolicy<char>{'?'});
    // A zero byte would end the name early: it reads as "?" like any other
    // character the name cannot hold.
    for (char& c : bytes) {
      if (c == '\0') c = '?';
    }
    const std::string cut = detail::CutAtCharacterBoundary(bytes, detail::kMaxSystemThreadNameBytes);
    pthread_setname_np(pthread_self(), cut.c_str());
  } catch (...) {
    // Naming a thread never fails its caller.
  }
}

std::wstring GetCurrentThreadName() {
  try {
    char buffer[64] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
    std::wstring name;
    StlContainerAllocator<std::wstring> out(name);
    DecodeString<Encoding::UTF8>(out, buffer, std::strlen(buffer),
                                 detail::BaseReplacePolicy<wchar_t>{L'?'});
    return name;
  } catch (...) {
    return {};
  }
}

}  // namespace vuri
