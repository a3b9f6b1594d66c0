#include "base/strings/string_view.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "base/codecs/exception.h"
#include "base/strings/char_class.h"

namespace vuri {
namespace detail {

void ThrowViewError(const wchar_t* message) { throw Exception(message); }

namespace {

template <class CharT>
using View = BasicStringView<CharT>;

// The character as a signed number: bytes as signed 8-bit values, wide
// characters as signed 32-bit values.
inline int64_t SignedValue(char c) { return static_cast<signed char>(c); }
inline int64_t SignedValue(wchar_t c) { return static_cast<int32_t>(c); }

template <class CharT>
uint64_t SkipSpace(const CharT* p, uint64_t size, uint64_t i) {
  while (i < size && is_space(p[i])) ++i;
  return i;
}

// Reads decimal digits from position i. Returns the position after the last
// digit; `overflow` is set when the value does not fit 64 bits (the value
// itself wraps).
template <class CharT>
uint64_t ReadDigits(const CharT* p, uint64_t size, uint64_t i, uint64_t& value, bool& overflow) {
  value = 0;
  overflow = false;
  for (; i < size && is_digit(p[i]) && p[i] >= CharT('0') && p[i] <= CharT('9'); ++i) {
    const uint64_t digit = static_cast<uint64_t>(p[i] - CharT('0'));
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
    value = value * 10 + digit;
  }
  return i;
}

template <class CharT>
uint64_t ParseInt64(const CharT* p, uint64_t size, int64_t& result, bool& overflow) {
  result = 0;
  overflow = false;
  uint64_t i = SkipSpace(p, size, 0);
  bool negative = false;
  if (i < size && (p[i] == CharT('+') || p[i] == CharT('-'))) {
    negative = p[i] == CharT('-');
    ++i;
  }
  uint64_t value = 0;
  const uint64_t digits_end = ReadDigits(p, size, i, value, overflow);
  if (digits_end == i) return 0;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (value > limit) overflow = true;
  result = static_cast<int64_t>(negative ? uint64_t{0} - value : value);
  return digits_end;
}

template <class CharT>
uint64_t ParseUint64(const CharT* p, uint64_t size, uint64_t& result, bool& overflow) {
  result = 0;
  overflow = false;
  const uint64_t i = SkipSpace(p, size, 0);
  uint64_t value = 0;
  const uint64_t digits_end = ReadDigits(p, size, i, value, overflow);
  if (digits_end == i) return 0;
  result = value;
  return digits_end;
}

locale_t CNumericLocale() {
  static const locale_t loc = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return loc;
}

// Reads a decimal number of the form [sign] digits [. digits [e|E [sign] digits]].
// An exponent is only accepted after a fraction part, so "1e3" is malformed.
// Returns the number of characters consumed (0 when malformed or empty).
template <class CharT>
uint64_t ParseDouble(const CharT* p, uint64_t size, double& result) {
  result = 0.0;
  const uint64_t begin = SkipSpace(p, size, 0);
  enum class Part { kNone, kInteger, kFraction, kExponent };
  enum class Prev { kNone, kSign, kDigit, kPoint, kExponent };
  Part part = Part::kNone;
  Prev prev = Prev::kNone;
  uint64_t int_digits = 0, frac_digits = 0, exp_digits = 0;
  uint64_t i = begin;
  for (; i < size; ++i) {
    const CharT c = p[i];
    if (c == CharT('+') || c == CharT('-')) {
      if (i == begin) {
        part = Part::kInteger;
      } else if (prev != Prev::kExponent) {
        return 0;
      }
      prev = Prev::kSign;
    } else if (c == CharT('.')) {
      if ((prev != Prev::kNone && prev != Prev::kSign && prev != Prev::kDigit) ||
          part == Part::kFraction || part == Part::kExponent) {
        return 0;
      }
      part = Part::kFraction;
      prev = Prev::kPoint;
    } else if (c >= CharT('0') && c <= CharT('9')) {
      if (part == Part::kNone) part = Part::kInteger;
      if (part == Part::kInteger) ++int_digits;
      else if (part == Part::kFraction) ++frac_digits;
      else ++exp_digits;
      prev = Prev::kDigit;
    } else if (c == CharT('e') || c == CharT('E')) {
      if (!(prev == Prev::kDigit && part == Part::kFraction)) return 0;
      part = Part::kExponent;
      prev = Prev::kExponent;
    } else {
      break;
    }
  }
  if (int_digits == 0 && frac_digits == 0) return 0;
  if (part == Part::kExponent && exp_digits == 0) return 0;
  // The accepted characters are plain ASCII; the value is computed by the C
  // library in the "C" locale, which rounds correctly.
  std::string ascii;
  ascii.reserve(i - begin);
  for (uint64_t k = begin; k < i; ++k) ascii.push_back(static_cast<char>(p[k]));
  result = ::strtod_l(ascii.c_str(), nullptr, CNumericLocale());
  return i;
}

template <class CharT>
bool EqualsAny(View<CharT> v, std::initializer_list<const wchar_t*> words) {
  for (const wchar_t* w : words) {
    const uint64_t n = std::wcslen(w);
    if (n != v.size()) continue;
    bool same = true;
    for (uint64_t i = 0; i < n && same; ++i) {
      same = to_lower(static_cast<wchar_t>(v.data()[i])) == to_lower(w[i]);
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

template <class CharT>
BasicStringView<CharT> BasicStringView<CharT>::substr(size_type pos) const {
  if (pos > this->size_) ThrowViewError(L"StringView::substr: Index out of range");
  return BasicStringView(this->data_ + pos, this->size_ - pos);
}

template <class CharT>
BasicStringView<CharT> BasicStringView<CharT>::substr(size_type pos, size_type len) const {
  if (pos > this->size_) ThrowViewError(L"StringView::substr: Index out of range");
  const size_type rest = this->size_ - pos;
  return BasicStringView(this->data_ + pos, len < rest ? len : rest);
}

template <class CharT>
BasicStringView<CharT> BasicStringView<CharT>::trimmed() const noexcept {
  size_type first = 0;
  size_type last = this->size_;
  while (first < last && is_space(this->data_[first])) ++first;
  while (last > first && is_space(this->data_[last - 1])) --last;
  if (first == last) return BasicStringView();
  return BasicStringView(this->data_ + first, last - first);
}

template <class CharT>
bool BasicStringView<CharT>::starts_with(const CharT* s) const noexcept {
  const BasicStringView needle(s);
  return needle.size_ <= this->size_ &&
         (needle.size_ == 0 || std::char_traits<CharT>::compare(this->data_, needle.data_, needle.size_) == 0);
}

template <class CharT>
bool BasicStringView<CharT>::ends_with(const CharT* s) const noexcept {
  const BasicStringView needle(s);
  return needle.size_ <= this->size_ &&
         (needle.size_ == 0 ||
          std::char_traits<CharT>::compare(this->data_ + (this->size_ - needle.size_), needle.data_,
                                           needle.size_) == 0);
}

template <class CharT>
typename BasicStringView<CharT>::size_type BasicStringView<CharT>::find(const CharT* s,
                                                                         size_type from) const noexcept {
  const BasicStringView needle(s);
  return FindImpl(needle.data_, needle.size_, from);
}

template <class CharT>
typename BasicStringView<CharT>::size_type BasicStringView<CharT>::FindImpl(const CharT* s, size_type n,
                                                                             size_type from) const noexcept {
  if (from > this->size_ || n > this->size_ - from) return npos;
  if (n == 0) {
    if (this->size_ == 0) return 0;
    return from < this->size_ ? from : npos;
  }
  for (size_type i = from; i + n <= this->size_; ++i) {
    if (this->data_[i] == s[0] && std::char_traits<CharT>::compare(this->data_ + i, s, n) == 0) return i;
  }
  return npos;
}

template <class CharT>
typename BasicStringView<CharT>::size_type BasicStringView<CharT>::find_first_of(
    const CharT* set, size_type from) const noexcept {
  const BasicStringView chars(set);
  return FindFirstOfImpl(chars.data_, chars.size_, from);
}

template <class CharT>
typename BasicStringView<CharT>::size_type BasicStringView<CharT>::FindFirstOfImpl(
    const CharT* set, size_type n, size_type from) const noexcept {
  if (n == 0) return npos;
  for (size_type i = from; i < this->size_; ++i) {
    if (std::char_traits<CharT>::find(set, n, this->data_[i]) != nullptr) return i;
  }
  return npos;
}

template <class CharT>
bool BasicStringView<CharT>::contains(const CharT* s) const noexcept {
  return contains(BasicStringView(s));
}

template <class CharT>
bool BasicStringView<CharT>::contains(BasicStringView s) const noexcept {
  if (this->size_ == 0) return false;
  return FindImpl(s.data_, s.size_, 0) != npos;
}

template <class CharT>
bool BasicStringView<CharT>::contains(CharT c) const noexcept {
  return this->size_ != 0 && std::char_traits<CharT>::find(this->data_, this->size_, c) != nullptr;
}

template <class CharT>
BasicStringView<CharT> BasicStringView<CharT>::common_prefix(BasicStringView other) const noexcept {
  size_type n = 0;
  while (n < this->size_ && n < other.size_ && this->data_[n] == other.data_[n]) ++n;
  return BasicStringView(this->data_, n);
}

template <class CharT>
int BasicStringView<CharT>::compare_to(BasicStringView other) const noexcept {
  const size_type common = this->size_ < other.size_ ? this->size_ : other.size_;
  for (size_type i = 0; i < common; ++i) {
    const int64_t a = SignedValue(this->data_[i]);
    const int64_t b = SignedValue(other.data_[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (this->size_ == other.size_) return 0;
  return this->size_ < other.size_ ? -1 : 1;
}

template <class CharT>
typename BasicStringView<CharT>::size_type BasicStringView<CharT>::hash() const noexcept {
  uint64_t h = 0;
  for (size_type i = 0; i < this->size_; ++i) {
    h = h * 65599u + static_cast<uint64_t>(SignedValue(this->data_[i]));
  }
  return h ^ (h >> 16);
}

template <class CharT>
int64_t BasicStringView<CharT>::to_int64(size_type* end) const noexcept {
  int64_t value = 0;
  bool overflow = false;
  const size_type consumed = ParseInt64(this->data_, this->size_, value, overflow);
  if (end) *end = consumed;
  return value;
}

template <class CharT>
uint64_t BasicStringView<CharT>::to_uint64(size_type* end) const noexcept {
  uint64_t value = 0;
  bool overflow = false;
  const size_type consumed = ParseUint64(this->data_, this->size_, value, overflow);
  if (end) *end = consumed;
  return value;
}

template <class CharT>
double BasicStringView<CharT>::to_double(size_type* end) const noexcept {
  double value = 0.0;
  const size_type consumed = ParseDouble(this->data_, this->size_, value);
  if (end) *end = consumed;
  return value;
}

template <class CharT>
std::optional<bool> BasicStringView<CharT>::to_bool() const noexcept {
  const BasicStringView t = trimmed();
  if (t.size_ > 5 || t.size_ == 0) return std::nullopt;
  if (std::is_same<CharT, wchar_t>::value) {
    if (EqualsAny(t, {L"1", L"да", L"true"})) return true;
    if (EqualsAny(t, {L"0", L"нет", L"false"})) return false;
  } else {
    if (EqualsAny(t, {L"1", L"true"})) return true;
    if (EqualsAny(t, {L"0", L"false"})) return false;
  }
  return std::nullopt;
}

// The strict parsers also refuse a number that does not fit its type, which
// the lenient ones silently wrap.
template <class CharT>
std::optional<int64_t> BasicStringView<CharT>::try_parse_as_int64() const noexcept {
  int64_t value = 0;
  bool overflow = false;
  const size_type consumed = ParseInt64(this->data_, this->size_, value, overflow);
  if (consumed == 0 || consumed != this->size_ || overflow) return std::nullopt;
  return value;
}

template <class CharT>
std::optional<uint64_t> BasicStringView<CharT>::try_parse_as_uint64() const noexcept {
  uint64_t value = 0;
  bool overflow = false;
  const size_type consumed = ParseUint64(this->data_, this->size_, value, overflow);
  if (consumed == 0 || consumed != this->size_ || overflow) return std::nullopt;
  return value;
}

template <class CharT>
std::optional<double> BasicStringView<CharT>::try_parse_as_double() const noexcept {
  double value = 0.0;
  const size_type consumed = ParseDouble(this->data_, this->size_, value);
  if (consumed == 0 || consumed != this->size_) return std::nullopt;
  return value;
}

template <class CharT>
int BasicStringView<CharT>::icompare_to(BasicStringView other) const noexcept {
  return icompare(this->data_, this->size_, other.data_, other.size_);
}

template <class CharT>
bool BasicStringView<CharT>::istarts_with(BasicStringView other) const noexcept {
  if (other.size_ > this->size_) return false;
  return icompare(this->data_, other.size_, other.data_, other.size_) == 0;
}

template <class CharT>
bool BasicStringView<CharT>::iends_with(BasicStringView other) const noexcept {
  if (other.size_ > this->size_) return false;
  return icompare(this->data_ + (this->size_ - other.size_), other.size_, other.data_, other.size_) == 0;
}

template class BasicStringView<char>;
template class BasicStringView<wchar_t>;

}  // namespace detail
}  // namespace vuri
