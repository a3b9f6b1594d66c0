#pragma once

// vuri::ObjectId: the value of the identifier field type (code 48): an
// optional numeric key and the name of the object kind it belongs to.
//
// Text form: the id in decimal, or "null" when absent; then, only when the
// name is not empty, "," and the name unchanged (it may hold commas). A
// plain value: used by one thread at a time.

#include <iosfwd>
#include <string>

#include <boost/optional.hpp>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/destringify.h"
#include "base/strings/stringify.h"

namespace vuri {

class VURI_EXPORT ObjectId {
 public:
  ObjectId() = default;
  ObjectId(long long id) : id_(id) {}  // NOLINT: an id converts implicitly
  ObjectId(boost::optional<long long> id) : id_(id) {}  // NOLINT
  ObjectId(const std::wstring& name, const long long& id) : name_(name), id_(id) {}
  ObjectId(const std::wstring& name, const boost::optional<long long>& id) : name_(name), id_(id) {}

  const std::wstring& Name() const noexcept { return name_; }
  const boost::optional<long long>& Id() const noexcept { return id_; }
  void SetName(const std::wstring& name) { name_ = name; }
  void SetId(const boost::optional<long long>& id) { id_ = id; }

  bool operator==(const ObjectId& o) const { return id_ == o.id_ && name_ == o.name_; }
  bool operator!=(const ObjectId& o) const { return !(*this == o); }
  // Names first (by character codes, a proper prefix first), then ids (an
  // absent id before a present one).
  bool operator<(const ObjectId& o) const;

 private:
  std::wstring name_;
  boost::optional<long long> id_;
};

namespace detail {
VURI_EXPORT void WriteObjectId(const Allocator<wchar_t>& a, const ObjectId& id);
VURI_EXPORT ObjectId ParseObjectId(const StringView& text);
}  // namespace detail

template <>
struct Stringify<ObjectId> {
  static void ToString(const Allocator<wchar_t>& a, const ObjectId& id) { detail::WriteObjectId(a, id); }
};

// Errors are DeStringifyError.
template <>
struct DeStringify<ObjectId> {
  static ObjectId FromString(const StringView& text) { return detail::ParseObjectId(text); }
};

// Byte output in CP1251; byte input reads one word as ASCII. The target of
// an input is replaced only when the word parses.
VURI_EXPORT std::wostream& operator<<(std::wostream& out, const ObjectId& id);
VURI_EXPORT std::ostream& operator<<(std::ostream& out, const ObjectId& id);
VURI_EXPORT std::wistream& operator>>(std::wistream& in, ObjectId& id);
VURI_EXPORT std::istream& operator>>(std::istream& in, ObjectId& id);

}  // namespace vuri
