#pragma once

// vuri::EnumInfo and vuri::LinkInfo: the values of the enumeration (code 14)
// and N-to-1 link (code 23) field types. Each is a thin wrapper of one
// number (32-bit for enumerations, 64-bit for links) that converts to it and
// compares and streams as it. Plain values.

#include <istream>
#include <ostream>

#include "base/strings/destringify.h"
#include "base/strings/stringify.h"

namespace vuri {

class VURI_EXPORT EnumInfo {
 public:
  EnumInfo() = default;
  explicit EnumInfo(int value) : value_(value) {}
  operator const int&() const noexcept { return value_; }  // NOLINT
  int Value() const noexcept { return value_; }
  bool operator==(const EnumInfo& o) const noexcept { return value_ == o.value_; }
  bool operator!=(const EnumInfo& o) const noexcept { return value_ != o.value_; }
  bool operator<(const EnumInfo& o) const noexcept { return value_ < o.value_; }

 private:
  friend std::istream& operator>>(std::istream& in, EnumInfo& e) { return in >> e.value_; }
  friend std::wistream& operator>>(std::wistream& in, EnumInfo& e) { return in >> e.value_; }
  int value_ = 0;
};

class VURI_EXPORT LinkInfo {
 public:
  LinkInfo() = default;
  explicit LinkInfo(long long value) : value_(value) {}
  operator long long() const noexcept { return value_; }  // NOLINT
  operator long long&() noexcept { return value_; }       // NOLINT
  long long Value() const noexcept { return value_; }
  bool operator==(const LinkInfo& o) const noexcept { return value_ == o.value_; }
  bool operator!=(const LinkInfo& o) const noexcept { return value_ != o.value_; }
  bool operator<(const LinkInfo& o) const noexcept { return value_ < o.value_; }

 private:
  friend std::istream& operator>>(std::istream& in, LinkInfo& l) { return in >> l.value_; }
  friend std::wistream& operator>>(std::wistream& in, LinkInfo& l) { return in >> l.value_; }
  long long value_ = 0;
};

inline std::ostream& operator<<(std::ostream& out, const EnumInfo& e) { return out << e.Value(); }
inline std::ostream& operator<<(std::ostream& out, const LinkInfo& l) { return out << l.Value(); }

template <>
struct Stringify<EnumInfo> {
  static void ToString(const Allocator<wchar_t>& a, const EnumInfo& e) { Stringify<int>::ToString(a, e.Value()); }
};
template <>
struct Stringify<LinkInfo> {
  static void ToString(const Allocator<wchar_t>& a, const LinkInfo& l) {
    Stringify<long long>::ToString(a, l.Value());
  }
};

// A decimal number; for enumerations outside the 32-bit range it fails
// with "Выход за пределы допустимых значений!".
template <>
struct DeStringify<EnumInfo> {
  static EnumInfo FromString(const StringView& text) { return EnumInfo(DeStringify<int>::FromString(text)); }
};
template <>
struct DeStringify<LinkInfo> {
  static LinkInfo FromString(const StringView& text) { return LinkInfo(DeStringify<long long>::FromString(text)); }
};

}  // namespace vuri
