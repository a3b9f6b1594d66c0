#include "base/system/thread_name.h"

#include <pthread.h>

#include "base/system/system_exception.h"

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
    std::string bytes = detail::WideToUtf8(name, '?');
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
    return detail::Utf8ToWide(std::string(buffer), L'?');
  } catch (...) {
    return {};
  }
}

}  // namespace vuri
