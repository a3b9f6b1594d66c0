#pragma once

// Non-owning views of text: vuri::StringView (wide, one UTF-32 code point per
// wchar_t) and vuri::BinaryStringView (8-bit). A view is not terminated, owns
// nothing and is valid only while the storage it looks at lives. No member
// allocates unless it returns a standard string. Only `substr` and the
// inherited checked access throw; the parsers answer with an end position or
// an empty optional.

#include <cstring>
#include <cwchar>
#include <optional>
#include <ostream>
#include <string>

#include "base/export.h"
#include "base/strings/array_view.h"

namespace vuri {
namespace detail {

template <class CharT>
class VURI_EXPORT BasicStringView : public ArrayView<const CharT> {
  using Base = ArrayView<const CharT>;

 public:
  using size_type = uint64_t;
  using string_type = std::basic_string<CharT>;
  static constexpr size_type npos = static_cast<size_type>(-1);

  constexpr BasicStringView() noexcept = default;
  // A null pointer gives an empty view.
  BasicStringView(const CharT* s) noexcept : Base(s, s ? Length(s) : 0) {}  // NOLINT
  constexpr BasicStringView(const CharT* s, size_type n) noexcept : Base(s, n) {}
  BasicStringView(const string_type& s) noexcept : Base(s.data(), s.size()) {}  // NOLINT
  BasicStringView(typename string_type::const_iterator first,
                  typename string_type::const_iterator last) noexcept
      : Base(first == last ? nullptr : &*first, static_cast<size_type>(last - first)) {}

  BasicStringView substr() const noexcept { return *this; }
  // Characters from `pos` on; `pos` above the size throws
  // "StringView::substr: Index out of range".
  BasicStringView substr(size_type pos) const;
  BasicStringView substr(size_type pos, size_type len) const;

  BasicStringView left(size_type n) const noexcept {
    return BasicStringView(this->data_, n < this->size_ ? n : this->size_);
  }
  BasicStringView truncated(size_type n) const noexcept { return left(n); }
  BasicStringView right(size_type n) const noexcept {
    if (n >= this->size_) return *this;
    return BasicStringView(this->data_ + (this->size_ - n), n);
  }
  // Without the last n characters; empty (null data) when n exceeds the size.
  BasicStringView chopped(size_type n) const noexcept {
    if (n > this->size_) return BasicStringView();
    return BasicStringView(this->data_, this->size_ - n);
  }
  BasicStringView trimmed() const noexcept;

  // A null or empty `s` gives true.
  bool starts_with(const CharT* s) const noexcept;
  bool ends_with(const CharT* s) const noexcept;

  size_type find(const CharT* s, size_type from = 0) const noexcept;
  size_type find(const string_type& s, size_type from = 0) const noexcept {
    return FindImpl(s.data(), s.size(), from);
  }
  size_type find_first_of(const CharT* set, size_type from = 0) const noexcept;
  size_type find_first_of(const string_type& set, size_type from = 0) const noexcept {
    return FindFirstOfImpl(set.data(), set.size(), from);
  }

  // An empty view contains nothing; an empty needle is in every other view.
  bool contains(const CharT* s) const noexcept;
  bool contains(BasicStringView s) const noexcept;
  bool contains(CharT c) const noexcept;

  // The longest shared leading part, as a sub-view of this view.
  BasicStringView common_prefix(BasicStringView other) const noexcept;

  // -1, 0 or 1; characters compare as signed numbers, then the shorter is smaller.
  int compare_to(BasicStringView other) const noexcept;
  bool operator<(BasicStringView other) const noexcept { return compare_to(other) < 0; }
  bool operator>(BasicStringView other) const noexcept { return compare_to(other) > 0; }
  bool operator<(const CharT* s) const noexcept { return compare_to(BasicStringView(s)) < 0; }
  bool operator>(const CharT* s) const noexcept { return compare_to(BasicStringView(s)) > 0; }
  bool operator==(BasicStringView other) const noexcept {
    return this->size_ == other.size_ &&
           (this->size_ == 0 || std::char_traits<CharT>::compare(this->data_, other.data_, this->size_) == 0);
  }
  bool operator!=(BasicStringView other) const noexcept { return !(*this == other); }
  bool operator==(const CharT* s) const noexcept { return *this == BasicStringView(s); }
  bool operator!=(const CharT* s) const noexcept { return !(*this == BasicStringView(s)); }

  size_type hash() const noexcept;

  string_type to_string() const { return string_type(this->data_, this->size_); }
  string_type& assign_to(string_type& str) const {
    str.assign(this->data_, this->size_);
    return str;
  }

  // Lenient parsers: they read what they can from the start and report in
  // `end` how many characters were consumed (0 when nothing was read).
  int64_t to_int64(size_type* end = nullptr) const noexcept;
  uint64_t to_uint64(size_type* end = nullptr) const noexcept;
  double to_double(size_type* end = nullptr) const noexcept;
  std::optional<bool> to_bool() const noexcept;

  // Strict parsers: a value only when the whole view is the number.
  std::optional<int64_t> try_parse_as_int64() const noexcept;
  std::optional<uint64_t> try_parse_as_uint64() const noexcept;
  std::optional<double> try_parse_as_double() const noexcept;

  // Case-insensitive forms (Latin and Cyrillic letters).
  bool iequals(BasicStringView other) const noexcept { return icompare_to(other) == 0; }
  int icompare_to(BasicStringView other) const noexcept;
  bool istarts_with(BasicStringView other) const noexcept;
  bool iends_with(BasicStringView other) const noexcept;

 private:
  static size_type Length(const CharT* s) noexcept { return std::char_traits<CharT>::length(s); }
  size_type FindImpl(const CharT* s, size_type n, size_type from) const noexcept;
  size_type FindFirstOfImpl(const CharT* set, size_type n, size_type from) const noexcept;
};

extern template class BasicStringView<char>;
extern template class BasicStringView<wchar_t>;

// The free operators live beside the view type so that argument-dependent
// lookup finds them from any namespace.
// View followed by a C string (null counts as empty).
template <class CharT>
std::basic_string<CharT> operator+(BasicStringView<CharT> a, const CharT* b) {
  const BasicStringView<CharT> tail(b);
  std::basic_string<CharT> out;
  out.reserve(a.size() + tail.size());
  out.append(a.data(), a.size()).append(tail.data(), tail.size());
  return out;
}
inline std::wstring operator+(BasicStringView<wchar_t> a, const wchar_t* b) { return operator+<wchar_t>(a, b); }
inline std::string operator+(BasicStringView<char> a, const char* b) { return operator+<char>(a, b); }
inline std::string operator+(const char* a, BasicStringView<char> b) {
  const BasicStringView<char> head(a);
  std::string out;
  out.reserve(head.size() + b.size());
  out.append(head.data(), head.size()).append(b.data(), b.size());
  return out;
}

// Unformatted output of the characters as they are.
inline std::wostream& operator<<(std::wostream& os, BasicStringView<wchar_t> v) {
  return os.write(v.data(), static_cast<std::streamsize>(v.size()));
}
inline std::ostream& operator<<(std::ostream& os, BasicStringView<char> v) {
  return os.write(v.data(), static_cast<std::streamsize>(v.size()));
}

}  // namespace detail

using StringView = detail::BasicStringView<wchar_t>;
using BinaryStringView = detail::BasicStringView<char>;

}  // namespace vuri
