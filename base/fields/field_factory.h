#pragma once

// The factory between the numeric field type codes and the value classes:
// which FieldValue<T> stores a code, how many bytes of storage it needs,
// and how a value object is built in, copied into and destroyed in storage
// that its owner provides. Nothing here allocates: every constructor is a
// placement construction into storage of at least FieldValueSize(code)
// bytes, suitably aligned (alignof(std::max_align_t)), owned by the caller.
// The caller destroys the object in place (an explicit destructor call) and
// then releases the storage itself.
//
// Several codes share one class: the integer codes 3..6 hold long long,
// 7 and 8 double, the integer arrays 36, 38, 39 OptArray<long long>, and
// 46, 47 OptArray<double>. Codes without a value class are refused with
// InvalidFieldTypeException "Неверный идентификатор типа поля!". The
// navigation request (53) and the navigation result (59) are built like the
// other values; 59 lies outside the sized table and fits the untyped value's
// storage. Record and record-set values (20, 21) hold a shared pointer;
// their class is instantiated with the records (base/records).

#include <cstddef>
#include <typeinfo>

#include "base/export.h"
#include "base/fields/field_data.h"
#include "base/fields/field_type.h"

namespace vuri {

// Storage bytes for `type`: the size of its value class for codes 1..58, and
// the size of the untyped class for every other code. Never fails.
VURI_EXPORT size_t FieldValueSize(FieldType type) noexcept;

// Whether the factory builds a value class for `type` (code 0 included).
VURI_EXPORT bool HasFieldValueClass(FieldType type) noexcept;

// The main factory. With `initial` (a value of the class's element type,
// copied): a readable value; code 0 is refused. Without it: a nullable
// request builds the null value (ConstructFieldDataNull), a not-nullable
// one the class's default value (codes 0, 20, 21: undefined).
VURI_EXPORT FieldData* ConstructFieldData(void* storage, FieldType type, bool not_nullable, bool read_only,
                                          const void* initial);
// The null value of `type`; for code 54 builds nothing and returns null.
VURI_EXPORT FieldData* ConstructFieldDataNull(void* storage, FieldType type, bool read_only);
// The undefined value of `type`.
VURI_EXPORT FieldData* ConstructFieldDataUndefined(void* storage, FieldType type, bool not_nullable,
                                                   bool read_only);
// A copy of `source`, which must be an object of the class of `type`; a
// null source throws UnexpectedNullArgumentException "Значение аргумента не
// должно быть NULL!".
VURI_EXPORT FieldData* CopyConstructFieldData(void* storage, FieldType type, const FieldData* source);

// What an owner that copies and ends many values of one code needs to know
// once: the value class, its copy, its size, and whether it is plain.
struct FieldValueClass {
  // typeid(FieldValue<T>); null for a code without a value class.
  const std::type_info* type = nullptr;
  // What CopyConstructFieldData does for this code (a source of another
  // class throws std::bad_cast), without the dispatch on the code.
  FieldData* (*copy)(void* storage, const FieldData& source) = nullptr;
  // The same for a source the caller knows to be of the class.
  FieldData* (*copy_same)(void* storage, const FieldData& source) = nullptr;
  // What ConstructFieldDataNull does for this code, without the dispatch on
  // the code (null for a code whose null value is no object).
  FieldData* (*make_null)(void* storage, bool read_only) = nullptr;
  // sizeof(FieldValue<T>).
  size_t size = 0;
  // T is trivially copyable and destructible: an object of the class is
  // copied by its bytes (into storage that holds no live value), and its
  // destructor does nothing but clear the state word (FieldData::EndPlain).
  bool plain = false;
};
VURI_EXPORT FieldValueClass FieldValueClassOf(FieldType type) noexcept;

}  // namespace vuri
