// GCC 12 reports the payload of an empty boost::optional<int> passed by
// value as possibly uninitialised (a false positive: it is never read).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Reading one node into a field: Serialization<IField>::Read and the cell
// reader of record-set rows, with the flags, array and hierarchy rules.

#include <sstream>
#include <string>

#include "base/codecs/base64.h"
#include "base/codecs/throw_helpers.h"
#include "base/datetime/uuid.h"
#include "base/fields/field_values.h"
#include "base/http/rpc_file.h"
#include "base/records/column_assign.h"
#include "base/records/fld_format.h"
#include "base/records/record.h"
#include "base/records/record_format.h"
#include "base/serialization/conversion_map.h"
#include "base/serialization/nesting_depth.h"
#include "base/serialization/record_form.h"
#include "base/serialization/record_form_internal.h"
#include "base/serialization/scalar_readers.h"
#include "base/serialization/value_serialization.h"
#include "base/strings/char_class.h"
#include "base/strings/format.h"
#include "base/values/hash_table.h"

namespace vuri {
namespace objform {
namespace {

template <class T>
bool ReadCustom(const IObjectReader& node, T& value) {
  if (auto* custom = node.CustomReaderFor<T>()) {
    custom->Read(value);
    return true;
  }
  return false;
}

template <class T>
T ReadWithForm(const IObjectReader& node) {
  T value;
  if (!ReadCustom(node, value)) Serialization<T>::Read(node, value);
  return value;
}

[[noreturn]] void ThrowUnknownFieldType(FieldType type) {
  detail::ThrowParseError(
      Format(StringView(L"Во время разбора записи из JSON произошла ошибка: неизвестный тип поля \"%1%\""),
             static_cast<int>(type)));
}

boost::optional<std::int32_t> MoneyPrecision(const IField& field) {
  if (!field.HasFormat()) return boost::none;
  return field.Format().Precision();
}

// The elements of an array node (or a lone scalar or null as one element)
// into an array of optional values.
template <class E, class... Extra>
OptArray<E> ReadOptArray(const IObjectReader& node, Extra... extra) {
  OptArray<E> array;
  const IObjectReader::NodeKind kind = node.GetNodeKind();
  if (kind == IObjectReader::nkSCALAR || kind == IObjectReader::nkNULL) {
    ReadScalarArrayElement(node, array, extra...);
    return array;
  }
  array.Items().reserve(node.NumberOfChildItems());
  node.DoIterateArray([&](const IObjectReader& child) { ReadScalarArrayElement(child, array, extra...); });
  return array;
}

OptArray<long long> ReadIntArray(const IObjectReader& node, FieldType type) {
  OptArray<long long> array = ReadOptArray<long long>(node);
  // Types 38 and 39 keep the low 16 or 32 bits.
  for (auto& e : array) {
    if (!e) continue;
    if (type == ftInt16Array) e = static_cast<short>(*e);
    if (type == ftInt32Array) e = static_cast<int>(*e);
  }
  return array;
}

void ReadArrayField(const IObjectReader& node, IField& field, FieldType type) {
  switch (type) {
    case ftInt64Array:
    case ftInt16Array:
    case ftInt32Array: field.Assign(ReadIntArray(node, type)); return;
    case ftStringArray: field.Assign(ReadOptArray<std::wstring>(node)); return;
    case ftBoolArray: {
      OptArray<bool> array;
      if (!ReadCustom(node, array)) Serialization<OptArray<bool>>::Read(node, array);
      field.Assign(array);
      return;
    }
    case ftMoneyArray: field.Assign(ReadOptArray<Decimal>(node, MoneyPrecision(field))); return;
    case ftUuidArray: field.Assign(ReadOptArray<boost::uuids::uuid>(node)); return;
    case ftDateArray: field.Assign(ReadOptArray<Date>(node)); return;
    case ftTimeArray: field.Assign(ReadOptArray<Time>(node)); return;
    case ftDateTimeArray: field.Assign(ReadOptArray<DateTime>(node)); return;
    case ftFloatArray: field.Assign(ReadOptArray<float>(node)); return;
    case ftDoubleArray: field.Assign(ReadOptArray<double>(node)); return;
    case ftTimeIntervalArray: field.Assign(ReadOptArray<TimeInterval>(node)); return;
    default: ThrowUnknownFieldType(type);
  }
}

bool IsArrayType(FieldType type) { return (type >= ftInt64Array && type <= ftDoubleArray) || type == ftTimeIntervalArray; }

TriFlags::FlagValue ToFlagValue(const IObjectReader& child) {
  if (child.GetNodeKind() == IObjectReader::nkNULL) return TriFlags::NoValue;
  if (child.GetNodeKind() == IObjectReader::nkSCALAR && child.GetScalarKind() == IObjectReader::skBOOL) {
    bool b = false;
    child.Read(b);
    return b ? TriFlags::True : TriFlags::False;
  }
  const std::wstring text = ReadNodeString(child);
  if (text == L"null") return TriFlags::NoValue;
  if (text == L"false") return TriFlags::False;
  if (text == L"true") return TriFlags::True;
  detail::ThrowError(L"Недопустимое значение флага %1%", text);
}

// The index of a described flag; the word holds flags 0 to 31 only.
unsigned long FlagIndex(int number) {
  if (number < 0 || static_cast<unsigned long>(number) >= TriFlags::kFlagCount) {
    detail::ThrowParseError(Format(StringView(L"Недопустимый номер флага %1%"), number));
  }
  return static_cast<unsigned long>(number);
}

void ReadFlagsField(const IObjectReader& node, IField& field) {
  TriFlags flags;
  const IFldFormat* format = field.HasFormat() ? &field.Format() : nullptr;
  if (format != nullptr && format->Type() == ftFlags && !format->IsDictionaryEmpty()) {
    const FieldDictionary& described = format->Dictionary();
    const unsigned long children = node.NumberOfChildItems();
    if (described.Size() < children) {
      ThrowTypeSystemError(
          Format(StringView(L"Число флагов в формате поля \"%1%\" не совпадает с числом полученных флагов \"%2%\""),
                 static_cast<unsigned long>(described.Size()), children));
    }
    auto entry = described.begin();
    node.DoIterateAll([&](boost::optional<StringView>, const IObjectReader& child) {
      const unsigned long index = FlagIndex(entry->first);
      ++entry;
      flags.SetFlag(index, ToFlagValue(child));
    });
  } else if (!ReadCustom(node, flags)) {
    Serialization<TriFlags>::Read(node, flags);
  }
  field.Assign(flags);
}

void AssignNullNode(IField& field) {
  if (field.IsNotNullable()) {
    field.Format().InitByDefault(field);
  } else {
    field.SetNull();
  }
}

}  // namespace

void ThrowTypeSystemError(const std::wstring& message) {
  detail::LogErrorBeforeThrow(StringView(message));
  throw RPCTypeSystemException(-1, message, detail::InternalErrorUserMessage());
}

void RethrowFieldParseError(const IField& field, const Exception& error) {
  if (NestingLevel::IsLimitError(error)) throw;
  std::wstring text = L"Unable to parse value of field \"" + field.FieldName() + L"\" due to the following error:";
  text += L"\n>> ";
  const std::wstring nested = error.ErrorMessage();
  for (wchar_t c : nested) {
    if (c == L'\n') {
      text += L"\n>> ";
    } else {
      text += c;
    }
  }
  detail::ThrowParseError(text);
}

void ReadFieldNode(const IObjectReader& node, IField& field) {
  const FieldType type = field.Type();
  try {
    switch (type) {
      case ftBool: {
        bool b = false;
        node.Read(b);
        field.Assign(b);
        return;
      }
      case ftIdentifier:
      case ftInt8:
      case ftInt16:
      case ftInt32:
      case ftInt64:
      case ftEnum:
      case ftLinkNTo1:
      case ftCondExtensionChild:
      case ftExtensionChild:
      case ftLink1To1Child:
      case ftOnDemandExtensionChild:
      case ftReserved49: {
        long long n = 0;
        node.Read(n);
        field.Assign(n);
        return;
      }
      case ftFloat:
      case ftDouble: {
        double d = 0;
        ReadValue(node, d);
        field.Assign(d);
        return;
      }
      case ftMoney: {
        if (node.GetScalarKind() == IObjectReader::skSTRING) {
          field.Assign(StringView(ReadNodeString(node)));
        } else {
          double d = 0;
          ReadValue(node, d);
          field.Assign(d);
        }
        return;
      }
      case ftString: field.Assign(StringView(ReadNodeString(node))); return;
      case ftFlags: ReadFlagsField(node, field); return;
      case ftFlagsMask: field.Assign(ReadWithForm<FlagsMask>(node)); return;
      case ftDate: {
        Date date;
        if (!ReadCustom(node, date)) date = Date(ReadNodeText(node));
        field.Assign(date);
        return;
      }
      case ftTime: {
        Time time;
        if (!ReadCustom(node, time)) time = Time::FromString(ReadNodeText(node));
        field.Assign(time);
        return;
      }
      case ftDateTime: field.Assign(ReadWithForm<DateTime>(node)); return;
      case ftBinary: field.Assign(ReadWithForm<Binary>(node)); return;
      case ftBlob: return;
      case ftUuid: {
        boost::uuids::uuid id;
        if (!ReadCustom(node, id)) id = UUIDFromString(ReadNodeText(node));
        field.Assign(id);
        return;
      }
      case ftXml: {
        XmlInfo xml;
        if (!ReadCustom(node, xml)) xml = ReadNodeText(node);
        field.Assign(StringView(xml.Text()));
        return;
      }
      case ftObjectId: field.Assign(ReadWithForm<ObjectId>(node)); return;
      case ftRecord:
      case ftRecordSet: {
        FormatCache cache;
        ReadNestedValue(node, field, cache);
        return;
      }
      case ftRpcFile: {
        RpcFile file;
        if (node.GetNodeKind() == IObjectReader::nkOBJECT || node.GetScalarKind() == IObjectReader::skFILE) {
          node.Read(file);
        } else {
          file.FromBytes(Base64ToStr(ReadNodeText(node)));
        }
        field.Assign(file);
        return;
      }
      case ftAnyValue: field.Assign(ReadWithForm<AnyValue>(node)); return;
      case ftTimeInterval: {
        TimeInterval interval;
        if (!ReadCustom(node, interval)) interval = TimeInterval::FromString(ReadNodeText(node));
        field.Assign(interval);
        return;
      }
      default:
        if (IsArrayType(type)) {
          ReadArrayField(node, field, type);
          return;
        }
        ThrowUnknownFieldType(type);
    }
  } catch (const Exception& error) {
    RethrowFieldParseError(field, error);
  }
}

enum class RowCellReader::ScalarRule : unsigned char {
  kBool,          // Read(bool&), into a field of type ftBool
  kInt64,         // Read(long long&), into a field of type ftInt8 to ftInt64
  kInteger,       // Read(long long&), then IField::Assign
  kFloatingText,  // the text of any scalar (ReadString), into a field of type ftFloat or ftDouble
  kStringText,    // the text of any scalar (ReadString), into a field of type ftString
  kPlainText,     // the text of any scalar (ReadString), into a field that parses it itself
  kText,          // the text of any scalar (ReadString), then IField::Assign
  kDateTime,      // the DateTime form
  kBinary,        // the Binary form
  kFieldNode,     // the field value reader (files, arrays and flags)
  kMustBeObject,  // records and record sets refuse a scalar
  kAnyValue,      // the AnyValue form
  kInterval,      // the wide-string Read, then TimeInterval::FromString
};

RowCellReader::RowCellReader(const Record& blank, const RecordFormat& format, FormatCache& cache) : cache_(cache) {
  columns_.reserve(blank.Count());
  for (size_t i = 0; i < blank.Count(); ++i) {
    const IField& field = blank[i];
    const FieldType type = field.Type();
    ScalarRule scalar = ScalarRule::kText;
    switch (type) {
      case ftBool: scalar = ScalarRule::kBool; break;
      case ftInt8:
      case ftInt16:
      case ftInt32:
      case ftInt64: scalar = ScalarRule::kInt64; break;
      case ftEnum:
      case ftLinkNTo1: scalar = ScalarRule::kInteger; break;
      case ftFloat:
      case ftDouble: scalar = ScalarRule::kFloatingText; break;
      case ftString: scalar = ScalarRule::kStringText; break;
      case ftDateTime: scalar = ScalarRule::kDateTime; break;
      case ftBinary: scalar = ScalarRule::kBinary; break;
      case ftRpcFile:
      case ftFlags: scalar = ScalarRule::kFieldNode; break;
      case ftRecord:
      case ftRecordSet: scalar = ScalarRule::kMustBeObject; break;
      case ftAnyValue: scalar = ScalarRule::kAnyValue; break;
      case ftTimeInterval: scalar = ScalarRule::kInterval; break;
      default:
        if (IsArrayType(type)) scalar = ScalarRule::kFieldNode;
        break;
    }
    // A field under a format without data takes any text as its value
    // object's own, whatever type the format names (Field::Assign).
    if (scalar == ScalarRule::kText && type != ftEnum && type != ftFlags) scalar = ScalarRule::kPlainText;
    if (field.HasFormat() && !field.Format().IsInitialized() &&
        (scalar == ScalarRule::kFloatingText || scalar == ScalarRule::kStringText)) {
      scalar = ScalarRule::kPlainText;
    }
    columns_.push_back(Column{type, i < format.Count() ? format[i].Flags() : 0ul, scalar});
  }
}

void RowCellReader::ReadRow(const IObjectReader& element, Record& row) {
  // The row's fields are one array: reached once per row, not per cell.
  const size_t count = row.Count();
  Field* const fields = count == 0 ? nullptr : &static_cast<Field&>(row[size_t{0}]);
  size_t index = 0;
  const Field* current = nullptr;  // the field of the cell being read
  try {
    element.DoIterateArray([&](const IObjectReader& cell) {
      if (index >= count) static_cast<void>(row[index]);  // throws past the last field
      Field& field = fields[index];
      current = &field;
      const IObjectReader::NodeKind kind = cell.GetNodeKind();
      // The scalar cells of the plain column types here; the rest in ReadCell.
      if (kind == IObjectReader::nkSCALAR) {
        switch (columns_[index].scalar) {
          case ScalarRule::kBool: {
            bool b = false;
            cell.Read(b);
            detail::AssignColumnBool(field, b);
            break;
          }
          case ScalarRule::kInt64: {
            long long n = 0;
            cell.Read(n);
            detail::AssignColumnInteger(field, n);
            break;
          }
          case ScalarRule::kFloatingText:
            cell.ReadString(text_);
            detail::AssignColumnFloatingText(field, StringView(text_));
            break;
          case ScalarRule::kStringText:
            detail::AssignColumnStringText(field, [&cell](std::wstring& text) { cell.ReadString(text); }, text_);
            break;
          default: ReadCell(cell, kind, field, row, index); break;
        }
      } else {
        ReadCell(cell, kind, field, row, index);
      }
      current = nullptr;
      ++index;
    });
  } catch (const RPCObjectParseException& error) {
    if (current == nullptr || error.ErrorMessage().rfind(L"Unable to parse value of field", 0) == 0) throw;
    RethrowFieldParseError(*current, error);
  } catch (const Exception& error) {
    if (current == nullptr) throw;
    RethrowFieldParseError(*current, error);
  }
}

void RowCellReader::ReadCell(const IObjectReader& node, IObjectReader::NodeKind kind, Field& field, Record& row,
                             size_t& index) {
  const Column& column = columns_[index];
  const FieldType type = column.type;
  switch (kind) {
    case IObjectReader::nkSCALAR:
      switch (column.scalar) {
        case ScalarRule::kBool:
        case ScalarRule::kInt64:
        case ScalarRule::kFloatingText:
        case ScalarRule::kStringText: return;  // ReadRow reads these
        case ScalarRule::kInteger: {
          long long n = 0;
          node.Read(n);
          field.Assign(n);
          return;
        }
        case ScalarRule::kPlainText:
          node.ReadString(text_);
          detail::AssignColumnPlainText(field, StringView(text_));
          return;
        case ScalarRule::kText:
          node.ReadString(text_);
          field.Assign(StringView(text_));
          return;
        case ScalarRule::kDateTime: field.Assign(ReadWithForm<DateTime>(node)); return;
        case ScalarRule::kBinary: field.Assign(ReadWithForm<Binary>(node)); return;
        case ScalarRule::kFieldNode: ReadFieldNode(node, field); return;
        case ScalarRule::kMustBeObject:
          detail::ThrowFormattedError(L"Поле \"%1%\" типа \"%2%\" должно быть объектом.", field.FieldName(),
                                      ConversionMap::TypeName(type));
        case ScalarRule::kAnyValue: field.Assign(ReadWithForm<AnyValue>(node)); return;
        case ScalarRule::kInterval: {
          TimeInterval interval;
          if (!ReadCustom(node, interval)) interval = TimeInterval::FromString(ReadNodeText(node));
          field.Assign(interval);
          return;
        }
      }
      return;
    case IObjectReader::nkNULL:
      if ((column.flags & foVALUE_ONLY) != 0) {
        field.SetNullUnchecked();
      } else {
        field.SetNull();
      }
      return;
    case IObjectReader::nkOBJECT:
      if (type == ftAnyValue) {
        HashTable table;
        if (!ReadCustom(node, table)) Serialization<HashTable>::Read(node, table);
        field.Assign(table);
      } else if (type == ftRecord || type == ftRecordSet) {
        // An error inside the nested object is told under this cell's name.
        try {
          ReadNestedValue(node, field, cache_);
        } catch (const Exception& error) {
          RethrowFieldParseError(field, error);
        }
      } else if (type == ftRpcFile) {
        if (auto* custom = node.CustomReaderFor<IField>()) {
          custom->Read(field);
        } else {
          ReadFieldNode(node, field);
        }
      }
      return;
    case IObjectReader::nkARRAY:
      if (type == ftFlags) {
        ReadFlagsField(node, field);
      } else if (type == ftFlagsMask) {
        field.Assign(ReadWithForm<FlagsMask>(node));
      } else if (IsArrayType(type)) {
        ReadArrayField(node, field, type);
      } else if (type == ftObjectId && (column.flags & (foHIERARCHY | foNOT_HIERARCHY)) != 0) {
        if (node.ProtocolVersion() >= 3) ThrowHierarchyVersionError();
        const HierarchyValue value = ReadHierarchyValue(node);
        field.Assign(value.parent);
        if ((column.flags & foHIERARCHY) != 0) {
          IField& node_kind = row[++index];
          if (value.node) {
            node_kind.Assign(*value.node);
          } else {
            node_kind.SetNull();
          }
        }
        IField& has_children = row[++index];
        if (value.has_children) {
          has_children.Assign(*value.has_children);
        } else {
          has_children.SetNull();
        }
      } else if (type == ftObjectId) {
        field.Assign(ReadWithForm<ObjectId>(node));
      } else if (type == ftAnyValue) {
        field.Assign(ReadWithForm<AnyValue>(node));
      } else {
        detail::ThrowParseError(Format(StringView(L"Значение поля %1% не может быть массивом"), field.FieldName()));
      }
      return;
  }
}

}  // namespace objform

void Serialization<IField>::Read(const IObjectReader& reader, IField& field) {
  if (reader.GetNodeKind() == IObjectReader::nkNULL) {
    objform::AssignNullNode(field);
    return;
  }
  objform::ReadFieldNode(reader, field);
}

}  // namespace vuri
