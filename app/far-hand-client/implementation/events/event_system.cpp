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
  // The library's texts are UTF-8; anything else keeps its valid part.
  return DecodeString(e.what() ? e.what() : "", Encoding::UTF8);
}

}  // namespace farhand
}  // namespace vuri
