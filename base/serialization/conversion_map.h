#pragma once

// vuri::ConversionMap: the field type names of the object form of records.
// A field's type travels as a Russian name, not as its FieldType code; the
// mapping is not one-to-one (several codes share a name, which reads back
// as one chosen code, and "Текст" is accepted on reading only). The tables
// are built at library start-up and read-only afterwards: any thread may
// look up without a lock. Names compare exactly (case-sensitive, no trim).

#include <boost/optional.hpp>

#include "base/export.h"
#include "base/fields/field_type.h"
#include "base/strings/string_view.h"

namespace vuri {

class VURI_EXPORT ConversionMap {
 public:
  // The wire name of `type`; a code without a name is logged and thrown
  // (vuri::Exception subclass, code -1) as "Неизвестная константа типа поля.".
  static StringView TypeName(FieldType type);
  static boost::optional<StringView> TryTypeName(FieldType type);
  // The code a wire name reads back as; an unknown name is logged and thrown
  // as "Неизвестная строковая константа типа поля <name>".
  static FieldType TypeConstant(const StringView& name);
  static boost::optional<FieldType> TryTypeConstant(const StringView& name);
};

}  // namespace vuri
