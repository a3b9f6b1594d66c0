#pragma once

// Everything a user of field values needs: FieldData, FieldValue<T> and the
// complete value classes of every instance.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "base/fields/value_types.h"

#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/time.h"
#include "base/datetime/time_interval.h"
#include "base/fields/blob_info.h"
#include "base/fields/enum_link_info.h"
#include "base/fields/field_data.h"
#include "base/fields/field_exceptions.h"
#include "base/fields/field_value.h"
#include "base/fields/flags_mask.h"
#include "base/fields/object_id.h"
#include "base/fields/sort_list.h"
#include "base/fields/tri_flags.h"
#include "base/fields/xml_info.h"
#include "base/values/any_value.h"
#include "base/values/binary.h"
#include "base/values/decimal.h"
#include "base/values/opt_array.h"
#include "base/http/rpc_file.h"

namespace vuri {

using SortingList = std::vector<dbi::ColumnSortParameters>;

// Members whose rule departs from the shared one (defined beside their
// instantiation).
template <>
FieldValue<TriFlags>::FieldValue(bool read_only);
template <>
void FieldValue<TriFlags>::SetNull();
template <>
void FieldValue<XmlInfo>::ReadFrom(std::istream& in);
template <>
void FieldValue<std::wstring>::FromString(const StringView& text);
template <>
void FieldValue<Decimal>::FromString(const StringView& text);
template <>
void FieldValue<Binary>::FromString(const StringView& text);
template <>
void FieldValue<SortingList>::FromString(const StringView& text);
template <>
void FieldValue<RpcFile>::FromString(const StringView& text);
// Nested records and record sets: equal when both hold the same object or
// equal objects (IsEqual, ValueEquals); the typed assignment, IsEqualValue
// and IsSameValue look at the object's identity only.
template <>
void FieldValue<std::shared_ptr<Record>>::FromString(const StringView& text);
template <>
bool FieldValue<std::shared_ptr<Record>>::IsEqual(const FieldData& other) const;
template <>
bool FieldValue<std::shared_ptr<Record>>::ValueEquals(const std::shared_ptr<Record>& value) const;
template <>
void FieldValue<std::shared_ptr<RecordSet>>::FromString(const StringView& text);
template <>
bool FieldValue<std::shared_ptr<RecordSet>>::IsEqual(const FieldData& other) const;
template <>
bool FieldValue<std::shared_ptr<RecordSet>>::ValueEquals(const std::shared_ptr<RecordSet>& value) const;

// The value classes of this build, instantiated in field_values_*.cpp.
#define VURI_FIELD_VALUE_CLASSES_(X)       \
  X(long long)                             \
  X(double)                                \
  X(bool)                                  \
  X(boost::uuids::uuid)                    \
  X(std::wstring)                          \
  X(std::shared_ptr<Record>)               \
  X(std::shared_ptr<RecordSet>)            \
  X(EnumInfo)                              \
  X(LinkInfo)                              \
  X(TriFlags)                              \
  X(FlagsMask)                             \
  X(XmlInfo)                               \
  X(Date)                                  \
  X(Time)                                  \
  X(DateTime)                              \
  X(TimeInterval)                          \
  X(Decimal)                               \
  X(BlobInfo)                              \
  X(Binary)                                \
  X(ObjectId)                              \
  X(void*)                                 \
  X(AnyValue)                              \
  X(SortingList)                           \
  X(RpcFile)                               \
  X(OptArray<short>)                       \
  X(OptArray<int>)                         \
  X(OptArray<long long>)                   \
  X(OptArray<std::wstring>)                \
  X(OptArray<boost::uuids::uuid>)          \
  X(OptArray<Decimal>)                     \
  X(OptArray<float>)                       \
  X(OptArray<double>)                      \
  X(OptArray<Date>)                        \
  X(OptArray<Time>)                        \
  X(OptArray<DateTime>)                    \
  X(OptArray<TimeInterval>)                \
  X(OptArray<bool>)

#define VURI_FIELD_VALUE_EXTERN_(T) extern template class FieldValue<T>;
VURI_FIELD_VALUE_CLASSES_(VURI_FIELD_VALUE_EXTERN_)
#undef VURI_FIELD_VALUE_EXTERN_

}  // namespace vuri
