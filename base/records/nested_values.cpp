// Field values of nested records and record sets (types 20 and 21). The
// value is a shared pointer: copies and assignments share the object, a
// null value keeps it. The text is the object's text, the byte stream its
// text in CP1251 ("null" for an empty pointer); the streams read nothing.

#include "base/fields/value_types.h"  // first: see the header

#include <istream>
#include <ostream>
#include <vector>

#include "base/fields/field_value_impl.h"
#include "base/fields/field_values.h"
#include "base/fields/text_codec.h"
#include "base/records/record.h"
#include "base/records/record_set.h"

namespace vuri {
namespace {

// A record set's own text: formats, then rows in order.
std::wstring NestedSetText(const RecordSet& set) { return ToString(set); }

// Nested records and record sets compared while a comparison runs on this
// thread (null otherwise). They wait here instead of being compared in
// place, so that values nested any number of levels deep compare in
// bounded stack; the outermost comparison goes through them. Equality of
// records and record sets holds only when every field's does, so the
// order does not change the result.
struct PendingComparison {
  const void* a;
  const void* b;
  bool (*equal)(const void*, const void*);
};
thread_local std::vector<PendingComparison>* pending_comparisons = nullptr;

template <class T>
bool EqualObjects(const void* a, const void* b) {
  return *static_cast<const T*>(a) == *static_cast<const T*>(b);
}

template <class T>
bool EqualNestedPointers(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (pending_comparisons != nullptr) {
    pending_comparisons->push_back({a.get(), b.get(), &EqualObjects<T>});
    return true;  // decided by the outermost comparison
  }
  std::vector<PendingComparison> pending;
  pending_comparisons = &pending;
  struct EndOfComparison {
    ~EndOfComparison() { pending_comparisons = nullptr; }
  } end_of_comparison;
  if (!EqualObjects<T>(a.get(), b.get())) return false;
  while (!pending.empty()) {
    const PendingComparison next = pending.back();
    pending.pop_back();
    if (!next.equal(next.a, next.b)) return false;
  }
  return true;
}

std::wstring NestedRecordText(const Record& record) { return ToString(record); }

}  // namespace

namespace detail {

// An empty pointer held as a value writes "null" as its text too.
template <>
std::wstring FieldText(const std::shared_ptr<Record>& value) {
  return value ? NestedRecordText(*value) : std::wstring(L"null");
}
template <>
std::wstring FieldText(const std::shared_ptr<RecordSet>& value) {
  return value ? NestedSetText(*value) : std::wstring(L"null");
}
template <>
void WriteFieldBytes(std::ostream& out, const std::shared_ptr<Record>& value) {
  out << value;
}
template <>
void WriteFieldBytes(std::ostream& out, const std::shared_ptr<RecordSet>& value) {
  out << EncodeStrict(FieldText(value), Encoding::CP1251);
}
// Nothing is read: the byte stream gives the empty pointer, the wide stream
// only opens the value for writing.
template <>
void ReadFieldBytes(std::istream&, std::shared_ptr<Record>&) {}
template <>
void ReadFieldBytes(std::istream&, std::shared_ptr<RecordSet>&) {}
template <>
void ReadFieldWide(std::wistream&, std::shared_ptr<Record>&) {}
template <>
void ReadFieldWide(std::wistream&, std::shared_ptr<RecordSet>&) {}
// The typed assignment and the value comparisons by identity.
template <>
bool FieldValueEqual(const std::shared_ptr<Record>& a, const std::shared_ptr<Record>& b) {
  return a == b;
}
template <>
bool FieldValueEqual(const std::shared_ptr<RecordSet>& a, const std::shared_ptr<RecordSet>& b) {
  return a == b;
}
template <>
bool FieldValueLess(const std::shared_ptr<Record>&, const std::shared_ptr<Record>&) {
  ThrowNoComparison();
}
template <>
bool FieldValueLess(const std::shared_ptr<RecordSet>&, const std::shared_ptr<RecordSet>&) {
  ThrowNoComparison();
}

}  // namespace detail

template <>
void FieldValue<std::shared_ptr<Record>>::FromString(const StringView&) {
  detail::ThrowFromStringRefused(L"Record");
}
template <>
void FieldValue<std::shared_ptr<RecordSet>>::FromString(const StringView&) {
  detail::ThrowFromStringRefused(L"RecordSet");
}

template <>
bool FieldValue<std::shared_ptr<Record>>::ValueEquals(const std::shared_ptr<Record>& value) const {
  return EqualNestedPointers(value_, value);
}
template <>
bool FieldValue<std::shared_ptr<RecordSet>>::ValueEquals(const std::shared_ptr<RecordSet>& value) const {
  return EqualNestedPointers(value_, value);
}

template <>
bool FieldValue<std::shared_ptr<Record>>::IsEqual(const FieldData& other) const {
  if (!FieldData::IsEqual(other)) return false;
  const auto* o = dynamic_cast<const FieldValue*>(&other);
  if (o == nullptr) return false;
  return !IsReadable() || ValueEquals(o->value_);
}
template <>
bool FieldValue<std::shared_ptr<RecordSet>>::IsEqual(const FieldData& other) const {
  if (!FieldData::IsEqual(other)) return false;
  const auto* o = dynamic_cast<const FieldValue*>(&other);
  if (o == nullptr) return false;
  return !IsReadable() || ValueEquals(o->value_);
}

template class FieldValue<std::shared_ptr<Record>>;
template class FieldValue<std::shared_ptr<RecordSet>>;

}  // namespace vuri
