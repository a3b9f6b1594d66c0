#pragma once

// vuri::FieldType: the numeric type code of a record field, its display
// names, the two wire-name tables and the compatibility rule between codes.
//
// The numeric values are the contract: they are stored in field formats and
// records. Codes 0 to 59 are used; several codes share one wire name and read
// back as one code (see field_type.cpp). The name tables are built during the
// library's static initialisation and are read-only afterwards, so any
// thread may read them without locking.

#include <cstdint>
#include <map>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

enum FieldType : int32_t {
  ftUntyped = 0,
  ftBool = 1,
  ftIdentifier = 2,
  ftInt8 = 3,
  ftInt16 = 4,
  ftInt32 = 5,
  ftInt64 = 6,
  ftFloat = 7,
  ftDouble = 8,
  ftMoney = 9,
  ftReserved10 = 10,
  ftString = 11,
  ftFlags = 12,
  ftFlagsMask = 13,
  ftEnum = 14,
  ftDate = 15,
  ftTime = 16,
  ftDateTime = 17,
  ftBinary = 18,
  ftBlob = 19,
  ftRecord = 20,
  ftRecordSet = 21,
  ftHierarchy = 22,
  ftLinkNTo1 = 23,
  ftLink1ToN = 24,
  ftCondExtensionMain = 25,
  ftCondExtensionChild = 26,
  ftExtensionMain = 27,
  ftExtensionChild = 28,
  ftLink1To1Main = 29,
  ftLink1To1Child = 30,
  ftOnDemandExtensionChild = 31,
  ftOnDemandExtensionMain = 32,
  ftReserved33 = 33,
  ftUuid = 34,
  ftXml = 35,
  ftInt64Array = 36,
  ftStringArray = 37,
  ftInt16Array = 38,
  ftInt32Array = 39,
  ftBoolArray = 40,
  ftMoneyArray = 41,
  ftUuidArray = 42,
  ftDateArray = 43,
  ftTimeArray = 44,
  ftDateTimeArray = 45,
  ftFloatArray = 46,
  ftDoubleArray = 47,
  ftObjectId = 48,
  ftReserved49 = 49,
  ftReserved50 = 50,
  ftRpcFile = 51,
  ftSortingList = 52,
  ftNavigation = 53,
  ftReserved54 = 54,
  ftReserved55 = 55,
  ftAnyValue = 56,
  ftTimeInterval = 57,
  ftTimeIntervalArray = 58,
  ftNavigationResult = 59,
};

// The constant, zero-terminated display name of `type`; "?" for codes
// outside 1..58 and for the codes without a display name. Never fails.
VURI_EXPORT const wchar_t* FieldTypeName(FieldType type) noexcept;

// Whether a value of type `a` may stand in for type `b`: integers widen
// (never narrow), float widens to double, the integer codes and the
// identifier-like link codes 22, 23, 30, 49 pair in both directions, and 2
// pairs with 26 and 28. False for equal codes. Never fails.
VURI_EXPORT bool IsCompatible(FieldType a, FieldType b) noexcept;

// Orders wide names character by character by code point; a proper prefix
// first.
struct VURI_EXPORT FieldTypeNameLess {
  bool operator()(const StringView& a, const StringView& b) const noexcept;
};

// The code-to-wire-name table (50 pairs) and the wire-name-to-code table
// (38 pairs). The views refer to constants of the library.
VURI_EXPORT const std::map<int32_t, StringView>& FieldTypeToNameTable();
VURI_EXPORT const std::map<StringView, FieldType, FieldTypeNameLess>& FieldNameToTypeTable();

}  // namespace vuri
