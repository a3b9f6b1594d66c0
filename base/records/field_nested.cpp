// Fields that hold nested records, record sets and files: their typed
// assignment, their typed reading and the access to a nested record's
// fields.

#include "base/fields/value_types.h"  // first: see the header

#include <memory>
#include <sstream>
#include <utility>

#include "base/fields/field_exceptions.h"
#include "base/http/rpc_file.h"
#include "base/records/field_impl.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/recordsets/navigation.h"
#include "base/recordsets/navigation_params.h"

namespace vuri {
namespace {

[[noreturn]] void ThrowEmptyNested() {
  detail::ThrowError<FieldReadNullException>(-1, L"Чтение значения из пустого поля!");
}

// The stored pointer when the value holds a value and points to `object`.
template <class T>
bool HoldsObject(const FieldValue<std::shared_ptr<T>>& value, const T& object) {
  return value.IsReadable() && value.Ref().get() == &object;
}

template <class T>
T& NestedObject(const std::shared_ptr<T>& pointer) {
  if (!pointer) ThrowEmptyNested();
  return *pointer;
}

}  // namespace

// --- assignment ---------------------------------------------------------------------

// A paging field takes the request the record describes, every other field
// the record itself.
void Field::Assign(const std::shared_ptr<Record>& v) {
  Guard();
  if (!v) return AssignNull(false);
  if (Type() == ftNavigation) {
    As<dbi::Navigation>().Set(bl::GetNavigationParam(*v));
    return;
  }
  As<std::shared_ptr<Record>>().Set(v);
}

void Field::Assign(const Record& v) {
  Guard();
  if (Type() == ftRecord && HoldsObject<Record>(As<std::shared_ptr<Record>>(), v)) return;
  Assign(std::make_shared<Record>(v, false, nullptr, true, nullptr));
}

void Field::Assign(Record&& v) {
  Guard();
  if (Type() == ftRecord && HoldsObject<Record>(As<std::shared_ptr<Record>>(), v)) return;
  Assign(std::make_shared<Record>(std::move(v)));
}

void Field::Assign(const std::shared_ptr<RecordSet>& v) {
  Guard();
  if (!v) return AssignNull(false);
  As<std::shared_ptr<RecordSet>>().Set(v);
}

void Field::Assign(const RecordSet& v) {
  auto& value = As<std::shared_ptr<RecordSet>>();
  if (HoldsObject<RecordSet>(value, v)) return;
  value.Set(std::make_shared<RecordSet>(v));
}

// Record sets are copied in either form (the copy shares the rows until
// one side changes them).
void Field::Assign(RecordSet&& v) { Assign(static_cast<const RecordSet&>(v)); }

void Field::Assign(const RpcFile& v) {
  Guard();
  const IFldFormat* format = FormatPtr();
  const bool bare = format != nullptr && !format->IsInitialized();
  if (!bare && Type() == ftRpcFile) {
    As<RpcFile>().Set(v);
    return;
  }
  if (v.GetStream()) {
    Data()->ReadFrom(*v.GetStream());
  } else {
    std::istringstream empty;
    Data()->ReadFrom(empty);
  }
}

void Field::Assign(RpcFile&& v) {
  Guard();
  const IFldFormat* format = FormatPtr();
  const bool bare = format != nullptr && !format->IsInitialized();
  if (!bare && Type() == ftRpcFile) {
    As<RpcFile>().Set(std::move(v));
    return;
  }
  Assign(static_cast<const RpcFile&>(v));
}

// --- nested access ----------------------------------------------------------------------

const IField& Field::At(size_t i) const { return Ref<Record>()[i]; }
IField& Field::At(size_t i) { return Ref<Record>()[i]; }
const IField& Field::At(const std::wstring& name) const { return Ref<Record>()[name]; }
IField& Field::At(const std::wstring& name) { return Ref<Record>()[name]; }
const IField& Field::At(const wchar_t* name) const { return Ref<Record>()[name]; }
IField& Field::At(const wchar_t* name) { return Ref<Record>()[name]; }

// --- typed reading ------------------------------------------------------------------------

template <>
Record& IField::Ref<Record>() {
  AssertHasValue();
  const std::shared_ptr<Record>& pointer = Ref<std::shared_ptr<Record>>();
  return NestedObject(pointer);
}

template <>
const Record& IField::Ref<Record>() const {
  AssertHasValue();
  return NestedObject(Ref<std::shared_ptr<Record>>());
}

template <>
RecordSet& IField::Ref<RecordSet>() {
  AssertHasValue();
  const std::shared_ptr<RecordSet>& pointer = Ref<std::shared_ptr<RecordSet>>();
  return NestedObject(pointer);
}

template <>
const RecordSet& IField::Ref<RecordSet>() const {
  AssertHasValue();
  return NestedObject(Ref<std::shared_ptr<RecordSet>>());
}

template <>
Record IField::To<Record>() const {
  const std::shared_ptr<Record> pointer = As<std::shared_ptr<Record>>().Get();
  return Record(NestedObject(pointer));
}

template <>
RecordSet IField::To<RecordSet>() const {
  const std::shared_ptr<RecordSet> pointer = As<std::shared_ptr<RecordSet>>().Get();
  return RecordSet(NestedObject(pointer));
}

template <>
std::shared_ptr<Record> IField::To<std::shared_ptr<Record>>() const {
  detail::ThrowError<Exception>(-1, L"Нельзя брать указатель на Record по значению!");
}

template <>
std::shared_ptr<RecordSet> IField::To<std::shared_ptr<RecordSet>>() const {
  detail::ThrowError<Exception>(-1, L"Нельзя брать указатель на RecordSet по значению!");
}

}  // namespace vuri
