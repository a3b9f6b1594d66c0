#pragma once

// vuri::OptArray<E>: an ordered array whose elements are each absent or a
// value of E. Its text is the elements joined by "," with "null" for absent
// ones; texts (E = std::wstring) are quoted, with a backslash before every
// "\" and "\"" inside, and read back unescaped. The stream forms carry that
// text; the byte streams in CP1251 (ASCII for dates and times).
//
// Element types with text and stream forms: short, int, long long,
// std::wstring, boost::uuids::uuid, float, double, bool, vuri::Date,
// vuri::Time, vuri::DateTime, vuri::TimeInterval and vuri::Decimal (whose
// elements are read with two fraction digits; its byte streams are ASCII).
//
// A plain value: used by one thread at a time.

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/destringify.h"
#include "base/strings/stringify.h"

namespace vuri {

class Date;
class Time;
class DateTime;
class TimeInterval;
// decimal.h includes this header before it defines Decimal: the export mark
// here keeps OptArray<Decimal>, named below, visible outside the library.
class VURI_EXPORT Decimal;

template <class E>
class VURI_EXPORT OptArray {
 public:
  using Element = boost::optional<E>;
  using Elements = std::vector<Element>;
  using iterator = typename Elements::iterator;
  using const_iterator = typename Elements::const_iterator;

  OptArray() = default;
  OptArray(std::initializer_list<Element> items) : items_(items) {}
  explicit OptArray(Elements items) : items_(std::move(items)) {}

  size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  Element& operator[](size_t i) { return items_[i]; }
  const Element& operator[](size_t i) const { return items_[i]; }
  void push_back(Element e) { items_.push_back(std::move(e)); }
  void clear() noexcept { items_.clear(); }
  iterator begin() noexcept { return items_.begin(); }
  iterator end() noexcept { return items_.end(); }
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  Elements& Items() noexcept { return items_; }
  const Elements& Items() const noexcept { return items_; }

  // Position by position: both absent, or both present and equal.
  bool operator==(const OptArray& o) const { return items_ == o.items_; }
  bool operator!=(const OptArray& o) const { return !(*this == o); }
  // Lexicographic; absent before present; a proper prefix first.
  bool operator<(const OptArray& o) const { return items_ < o.items_; }
  bool operator>(const OptArray& o) const { return o < *this; }
  bool operator<=(const OptArray& o) const { return !(o < *this); }
  bool operator>=(const OptArray& o) const { return !(*this < o); }

 private:
  Elements items_;
};

namespace detail {

// The array text of `value`, and the array read from `text` (throws
// DeStringifyError, the caller's array untouched).
template <class E>
VURI_EXPORT std::wstring OptArrayText(const OptArray<E>& value);
template <class E>
VURI_EXPORT OptArray<E> OptArrayFromText(StringView text);

}  // namespace detail

template <class E>
struct Stringify<OptArray<E>> {
  static void ToString(const Allocator<wchar_t>& sink, const OptArray<E>& value) {
    const std::wstring text = detail::OptArrayText(value);
    sink.Write(text.data(), text.size());
  }
};

template <class E>
struct DeStringify<OptArray<E>> {
  static OptArray<E> FromString(const StringView& text) { return detail::OptArrayFromText<E>(text); }
};

// Stream forms: the output writes the array text; the input reads one
// whitespace-delimited token and replaces the array only when it parses.
template <class E>
VURI_EXPORT std::wostream& operator<<(std::wostream& out, const OptArray<E>& value);
template <class E>
VURI_EXPORT std::wistream& operator>>(std::wistream& in, OptArray<E>& value);
template <class E>
VURI_EXPORT std::ostream& operator<<(std::ostream& out, const OptArray<E>& value);
template <class E>
VURI_EXPORT std::istream& operator>>(std::istream& in, OptArray<E>& value);

#define VURI_OPT_ARRAY_EXTERN_(E)                                                               \
  namespace detail {                                                                            \
  extern template VURI_EXPORT std::wstring OptArrayText<E>(const OptArray<E>&);                 \
  extern template VURI_EXPORT OptArray<E> OptArrayFromText<E>(StringView);                      \
  }                                                                                             \
  extern template VURI_EXPORT std::wostream& operator<< <E>(std::wostream&, const OptArray<E>&); \
  extern template VURI_EXPORT std::wistream& operator>> <E>(std::wistream&, OptArray<E>&);       \
  extern template VURI_EXPORT std::ostream& operator<< <E>(std::ostream&, const OptArray<E>&);   \
  extern template VURI_EXPORT std::istream& operator>> <E>(std::istream&, OptArray<E>&);

VURI_OPT_ARRAY_EXTERN_(short)
VURI_OPT_ARRAY_EXTERN_(int)
VURI_OPT_ARRAY_EXTERN_(long long)
VURI_OPT_ARRAY_EXTERN_(std::wstring)
VURI_OPT_ARRAY_EXTERN_(boost::uuids::uuid)
VURI_OPT_ARRAY_EXTERN_(float)
VURI_OPT_ARRAY_EXTERN_(double)
VURI_OPT_ARRAY_EXTERN_(bool)
VURI_OPT_ARRAY_EXTERN_(Date)
VURI_OPT_ARRAY_EXTERN_(Time)
VURI_OPT_ARRAY_EXTERN_(DateTime)
VURI_OPT_ARRAY_EXTERN_(TimeInterval)
VURI_OPT_ARRAY_EXTERN_(Decimal)

#undef VURI_OPT_ARRAY_EXTERN_

}  // namespace vuri
