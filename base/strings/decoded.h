#pragma once

// vuri::detail::DecodedT<E, Policy>: a decorator that writes 8-bit bytes of
// encoding E as wide text, decoded under the policy straight into the
// allocator. Mostly a message-template argument:
//
//   Format(L"file %1%", Decoded<Encoding::UTF8>(name_bytes));
//
// It borrows the bytes; they must outlive it.

#include <cstdint>

#include "base/codecs/encoding.h"
#include "base/strings/allocator.h"
#include "base/strings/string_view.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace detail {

template <Encoding::Type E, class Policy>
struct DecodedT {
  const char* data;
  uint64_t size;
  Policy policy;
};

}  // namespace detail

// Bytes of encoding E with the replacing policy (U+FFFD by default) or the
// throwing one (vuri::ExceptionThrowPolicy).
template <Encoding::Type E, class Policy = detail::BaseReplacePolicy<wchar_t>>
detail::DecodedT<E, Policy> Decoded(BinaryStringView bytes, Policy policy = Policy{L'\xFFFD'}) {
  return {bytes.data(), bytes.size(), policy};
}
template <Encoding::Type E>
detail::DecodedT<E, ExceptionThrowPolicy> Decoded(BinaryStringView bytes, ExceptionThrowPolicy policy) {
  return {bytes.data(), bytes.size(), policy};
}

template <Encoding::Type E, class Policy>
struct Stringify<detail::DecodedT<E, Policy>> {
  static void ToString(const Allocator<wchar_t>& a, const detail::DecodedT<E, Policy>& v) {
    a.SetEnd(a.Start());
    DecodeString<E>(a, v.data, v.size, v.policy);
  }
};

}  // namespace vuri
