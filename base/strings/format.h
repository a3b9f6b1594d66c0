#pragma once

// Positional message templates: "%N%" stands for the N-th argument, counted
// from 1, and "%%" for a percent sign. Arguments are passed unconverted and
// turned into text (vuri::Stringify) only when the template refers to them,
// in the order of their first reference; a second reference copies the first
// rendering. The text goes straight into an output allocator.
//
//   vuri::Format(allocator, template, args...)  writes into the allocator,
//                                               returns a view of the text;
//                                               errors pass through
//   vuri::Format(template, args...)             returns a new string; any
//                                               error gives an empty string
//   vuri::AppendFormat(str, template, args...)  appends to `str`; errors
//                                               pass through
//
// Bad references throw vuri::Exception (unterminated reference, non-numeric
// index, missing argument); the text before the bad reference stays written.

#include <cstdint>
#include <string>
#include <type_traits>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/string_view.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace detail {

template <class CharT>
struct StringViewTypeHelper;
template <>
struct StringViewTypeHelper<wchar_t> {
  using type = StringView;
};
template <>
struct StringViewTypeHelper<char> {
  using type = BinaryStringView;
};

// Where an argument's rendered text lies in the current output, counted from
// the allocator's start; length 0 means not rendered yet.
struct ToStringCachePosition {
  uint64_t offset;
  uint64_t length;
};

// An unconverted template argument.
template <class CharT>
class VURI_EXPORT LazyToStringable {
 public:
  virtual ~LazyToStringable();
  // Writes the argument's text at the allocator's start, as any writer does.
  virtual void ImplToString(const Allocator<CharT>& a) const = 0;

  // Appends the argument's text at the allocator's end.
  void ToString(const Allocator<CharT>& a) const;
  // Appends like ToString; a position already recorded is copied from the
  // window instead of rendering again, otherwise it is recorded.
  void ToStringCached(const Allocator<CharT>& a, ToStringCachePosition& position) const;
};

extern template class LazyToStringable<char>;
extern template class LazyToStringable<wchar_t>;

template <class T, class CharT>
struct IsTextOf : std::false_type {};
template <class CharT>
struct IsTextOf<std::basic_string<CharT>, CharT> : std::true_type {};
template <class CharT>
struct IsTextOf<BasicStringView<CharT>, CharT> : std::true_type {};
template <class CharT>
struct IsTextOf<const CharT*, CharT> : std::true_type {};
template <class CharT>
struct IsTextOf<CharT*, CharT> : std::true_type {};
template <class CharT, std::size_t N>
struct IsTextOf<CharT[N], CharT> : std::true_type {};

// Renders one argument: texts of the template's character type as views,
// enumerations as their number, everything else through Stringify<T>.
template <class CharT, class T>
void RenderArgument(const Allocator<CharT>& a, const T& value) {
  if constexpr (IsTextOf<T, CharT>::value) {
    Stringify<BasicStringView<CharT>>::ToString(a, BasicStringView<CharT>(value));
  } else if constexpr (std::is_enum<T>::value) {
    using U = std::underlying_type_t<T>;
    Stringify<U>::ToString(a, static_cast<U>(value));
  } else {
    Stringify<T>::ToString(a, value);
  }
}

// One argument of type T, held by pointer; the value must live for the call.
template <class CharT, class T>
class LazyToStringableImpl final : public LazyToStringable<CharT> {
 public:
  explicit LazyToStringableImpl(const T& value) noexcept : value_(&value) {}
  void ImplToString(const Allocator<CharT>& a) const override { RenderArgument<CharT, T>(a, *value_); }

 private:
  const T* value_;
};

// Size hint of an argument for pre-sizing the output.
template <class CharT, class T>
uint64_t SizeHint(const T& value) {
  if constexpr (IsTextOf<T, CharT>::value) {
    return BasicStringView<CharT>(value).size();
  } else if constexpr (std::is_same<T, bool>::value) {
    return 5;
  } else {
    return 8;
  }
}

// Makes the window `needed` characters large ahead of formatting. The size
// is only a hint: a fixed buffer smaller than the hint may still hold the
// text, so its refusal is left to the writes themselves.
VURI_EXPORT void PreSize(const Allocator<wchar_t>& a, uint64_t needed);
VURI_EXPORT void PreSize(const Allocator<char>& a, uint64_t needed);

// Renders `tmpl` with `count` arguments into the allocator at its start;
// `cache` holds `count` zeroed records. Returns the view of the text from the
// allocator's start to its end, valid until the allocator is next resized.
VURI_EXPORT StringView FormatImpl(const Allocator<wchar_t>& a, StringView tmpl,
                                  const LazyToStringable<wchar_t>* const* args, uint64_t count,
                                  ToStringCachePosition* cache);
VURI_EXPORT BinaryStringView FormatImpl(const Allocator<char>& a, BinaryStringView tmpl,
                                        const LazyToStringable<char>* const* args, uint64_t count,
                                        ToStringCachePosition* cache);

template <class CharT, class... Impls>
typename StringViewTypeHelper<CharT>::type FormatWithImpls(const Allocator<CharT>& a, BasicStringView<CharT> tmpl,
                                                           uint64_t hint, const Impls&... impls) {
  const LazyToStringable<CharT>* const pointers[] = {&impls..., nullptr};
  ToStringCachePosition cache[sizeof...(Impls) + 1] = {};
  PreSize(a, a.Start() + hint);
  return FormatImpl(a, tmpl, pointers, sizeof...(Impls), cache);
}

// Pre-sizes the window to start + the template length + the size hints of
// the arguments, then renders.
template <class CharT, class... Args>
typename StringViewTypeHelper<CharT>::type FormatWithArgs(const Allocator<CharT>& a,
                                                          BasicStringView<CharT> tmpl, const Args&... args) {
  uint64_t hint = tmpl.size();
  ((hint += SizeHint<CharT, Args>(args)), ...);
  return FormatWithImpls(a, tmpl, hint, LazyToStringableImpl<CharT, Args>(args)...);
}

}  // namespace detail

template <class... Args>
StringView Format(const Allocator<wchar_t>& a, StringView tmpl, const Args&... args) {
  return detail::FormatWithArgs<wchar_t, Args...>(a, tmpl, args...);
}
template <class... Args>
BinaryStringView Format(const Allocator<char>& a, BinaryStringView tmpl, const Args&... args) {
  return detail::FormatWithArgs<char, Args...>(a, tmpl, args...);
}

template <class... Args>
std::wstring Format(StringView tmpl, const Args&... args) {
  std::wstring out;
  try {
    StlContainerAllocator<std::wstring> a(out);
    detail::FormatWithArgs<wchar_t, Args...>(a, tmpl, args...);
  } catch (...) {
    out.clear();
  }
  return out;
}
template <class... Args>
std::string Format(BinaryStringView tmpl, const Args&... args) {
  std::string out;
  try {
    StlContainerAllocator<std::string> a(out);
    detail::FormatWithArgs<char, Args...>(a, tmpl, args...);
  } catch (...) {
    out.clear();
  }
  return out;
}

template <class... Args>
std::wstring& AppendFormat(std::wstring& target, StringView tmpl, const Args&... args) {
  StlContainerAllocator<std::wstring> a(target);
  detail::FormatWithArgs<wchar_t, Args...>(a, tmpl, args...);
  return target;
}
template <class... Args>
std::string& AppendFormat(std::string& target, BinaryStringView tmpl, const Args&... args) {
  StlContainerAllocator<std::string> a(target);
  detail::FormatWithArgs<char, Args...>(a, tmpl, args...);
  return target;
}

}  // namespace vuri
