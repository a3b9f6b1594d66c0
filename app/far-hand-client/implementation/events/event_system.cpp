#include "app/far-hand-client/implementation/events/event_system.h"

#include <atomic>

#include <boost/core/demangle.hpp>

#include "base/codecs/encoding.h"

namespace vuri {
namespace farhand {
namespace detail {

std::uint32_t NextEventTypeIndex() noexcept {
  static std::atomic<std::uint32_t> counter{0};
  return counter.fetch_add(1);
}

}  // namespace detail

std::wstring ReadableTypeName(const std::type_info& type) {
  return DecodeString(boost::core::demangle(type.name()), Encoding::UTF8);
}

std::wstring ExceptionText(const std::exception& e) {
  // The default 8-bit encoding, a space for each invalid sequence.
  const char* what = e.what() ? e.what() : "";
  std::wstring text;
  StlContainerAllocator<std::wstring> out(text);
  DecodeString(out, what, std::char_traits<char>::length(what), Encoding::FileSystem,
               ::vuri::detail::BaseReplacePolicy<wchar_t>{L' '});
  return text;
}

}  // namespace farhand
}  // namespace vuri
