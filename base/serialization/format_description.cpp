// The member "s" of record and record-set objects: each field's name and
// type description, in the array form (every record set; records from
// protocol 3) and in the object form (records up to protocol 2).

#include <string>

#include "base/codecs/throw_helpers.h"
#include "base/config/config.h"
#include "base/log/translation.h"
#include "base/records/fld_format.h"
#include "base/records/record_format.h"
#include "base/serialization/conversion_map.h"
#include "base/serialization/record_form.h"
#include "base/serialization/record_form_internal.h"
#include "base/strings/stringify.h"

namespace vuri {

const wchar_t kSerializationLocalizationKey[] = L"Ядро.Сервер приложений.ЛокализацияСериализации";

namespace objform {
namespace {

const wchar_t kHierarchyName[] = L"Иерархия";
const wchar_t kArrayName[] = L"Массив";
const wchar_t kLocalizedSuffix[] = L" Локализованное";

bool HasFlag(const IFldFormat& format, uint64_t mask) { return (format.Flags() & mask) != 0; }

void WriteKeyString(IObjectWriter& writer, const wchar_t* key, const StringView& value) {
  writer.BeginMember(StringView(key));
  writer.WriteString(value);
  writer.EndMember(StringView(key));
}

bool LocalizationOn() { return Config::Instance().Get<bool>(kSerializationLocalizationKey, false); }

// The element type name of an array type code; none for other codes.
boost::optional<StringView> ArrayElementName(FieldType type) {
  switch (type) {
    case ftInt64Array: return ConversionMap::TypeName(ftInt64);
    case ftStringArray: return StringView(L"Текст");
    case ftInt16Array: return ConversionMap::TypeName(ftInt16);
    case ftInt32Array: return ConversionMap::TypeName(ftInt32);
    case ftBoolArray: return ConversionMap::TypeName(ftBool);
    case ftMoneyArray: return ConversionMap::TypeName(ftMoney);
    case ftUuidArray: return ConversionMap::TypeName(ftUuid);
    case ftDateArray: return ConversionMap::TypeName(ftDate);
    case ftTimeArray: return ConversionMap::TypeName(ftTime);
    case ftDateTimeArray: return ConversionMap::TypeName(ftDateTime);
    case ftFloatArray: return ConversionMap::TypeName(ftFloat);
    case ftDoubleArray: return ConversionMap::TypeName(ftDouble);
    case ftTimeIntervalArray: return ConversionMap::TypeName(ftTimeInterval);
    default: return boost::none;
  }
}

// The types neither form can describe.
bool IsUndescribable(FieldType type) {
  switch (type) {
    case ftIdentifier:
    case ftCondExtensionMain:
    case ftCondExtensionChild:
    case ftExtensionChild:
    case ftLink1To1Child:
    case ftOnDemandExtensionChild:
    case ftReserved49:
    case ftNavigationResult:
      return true;
    default:
      return false;
  }
}

void WriteMoneyExtras(IObjectWriter& writer, const IFldFormat& format) {
  writer.BeginMember(StringView(L"p"));
  writer.WriteInt(format.Precision());
  writer.EndMember(StringView(L"p"));
  if (HasFlag(format, foMONEY_AS_STRING)) {
    writer.BeginMember(StringView(L"l"));
    writer.WriteBool(true);
    writer.EndMember(StringView(L"l"));
  }
}

void WriteNoZoneMark(IObjectWriter& writer) {
  writer.BeginMember(StringView(L"tz"));
  writer.WriteBool(false);
  writer.EndMember(StringView(L"tz"));
}

void WriteDictionary(IObjectWriter& writer, const IFldFormat& format, bool localised) {
  if (format.Type() != ftFlags && format.Type() != ftEnum) {
    detail::ThrowInternalError(L"Данный тип формата не содержит словарь данных!");
  }
  const bool translate = localised && Translation::HasRegisteredTranslator();
  writer.BeginObject();
  if (writer.ProtocolVersion() >= 2 && format.Type() == ftEnum && !HasFlag(format, foVALUE_ONLY)) {
    writer.BeginMember(StringView(L"null"));
    writer.WriteNull();
    writer.EndMember(StringView(L"null"));
  }
  for (const auto& entry : format.Dictionary()) {
    const std::wstring key = std::to_wstring(entry.first);
    writer.BeginMember(StringView(key));
    if (translate) {
      const std::wstring text = Translation::GetRegisteredTranslator().TranslateWithoutContext(StringView(entry.second));
      writer.WriteString(StringView(text));
    } else {
      writer.WriteString(StringView(entry.second));
    }
    writer.EndMember(StringView(key));
  }
  writer.EndObject();
}

// One array-form type description as a value.
void WriteTypeDescription(IObjectWriter& writer, const IFldFormat& format) {
  const FieldType type = format.Type();
  const StringView name = ConversionMap::TypeName(type);
  const int v = writer.ProtocolVersion();
  if (IsUndescribable(type)) ThrowTypeSystemError(L"Неподдерживаемый формат поля");
  switch (type) {
    case ftMoney:
      if (v <= 3) {
        writer.WriteString(name);
        return;
      }
      writer.BeginObject();
      WriteKeyString(writer, L"n", name);
      WriteMoneyExtras(writer, format);
      writer.EndObject();
      return;
    case ftString:
      writer.WriteString(HasFlag(format, foWRITE_AS_TEXT) ? StringView(L"Текст") : name);
      return;
    case ftFlags:
    case ftEnum:
      writer.BeginObject();
      WriteKeyString(writer, L"n", name);
      writer.BeginMember(StringView(L"s"));
      WriteDictionary(writer, format, false);
      writer.EndMember(StringView(L"s"));
      if (LocalizationOn()) {
        writer.BeginMember(StringView(L"sl"));
        WriteDictionary(writer, format, true);
        writer.EndMember(StringView(L"sl"));
      }
      writer.EndObject();
      return;
    case ftDateTime:
      if (v >= 5 && HasFlag(format, foNO_TIME_ZONE)) {
        writer.BeginObject();
        WriteKeyString(writer, L"n", name);
        WriteNoZoneMark(writer);
        writer.EndObject();
      } else {
        writer.WriteString(name);
      }
      return;
    case ftHierarchy:
      // At v >= 3 a hierarchy column has no form (CheckRowColumns refuses it).
      if (v >= 3) ThrowTypeSystemError(L"Неподдерживаемый формат поля");
      writer.BeginObject();
      WriteKeyString(writer, L"n", name);
      writer.BeginMember(StringView(L"b"));
      writer.WriteBool(!HasFlag(format, foNOT_HIERARCHY));
      writer.EndMember(StringView(L"b"));
      writer.BeginMember(StringView(L"f"));
      writer.WriteNull();
      writer.EndMember(StringView(L"f"));
      writer.EndObject();
      return;
    case ftLinkNTo1:
      writer.BeginObject();
      WriteKeyString(writer, L"n", name);
      WriteKeyString(writer, L"t", StringView(format.LinkedTable()));
      writer.EndObject();
      return;
    case ftObjectId:
      writer.WriteString(v == 1 ? ConversionMap::TypeName(ftInt64) : name);
      return;
    case ftSortingList:
      writer.WriteString(ConversionMap::TypeName(ftRecordSet));
      return;
    case ftNavigation:
      writer.WriteString(ConversionMap::TypeName(ftRecord));
      return;
    default:
      break;
  }
  if (const auto element = ArrayElementName(type)) {
    writer.BeginObject();
    WriteKeyString(writer, L"n", StringView(kArrayName));
    WriteKeyString(writer, L"t", *element);
    if (type == ftMoneyArray && v >= 4) WriteMoneyExtras(writer, format);
    if (type == ftDateTimeArray && v >= 5 && HasFlag(format, foNO_TIME_ZONE)) WriteNoZoneMark(writer);
    writer.EndObject();
    return;
  }
  writer.WriteString(name);
}

// One object-form type description as a value.
void WriteLegacyTypeDescription(IObjectWriter& writer, const IFldFormat& format) {
  const FieldType type = format.Type();
  const StringView name = ConversionMap::TypeName(type);
  if (IsUndescribable(type) || type == ftSortingList || type == ftNavigation) {
    detail::ThrowParseError(L"Неподдерживаемый формат поля записи");
  }
  switch (type) {
    case ftString:
      writer.WriteString(HasFlag(format, foWRITE_AS_TEXT) ? StringView(L"Текст") : name);
      return;
    case ftFlags:
    case ftEnum: {
      writer.BeginObject();
      writer.BeginMember(name);
      WriteDictionary(writer, format, false);
      writer.EndMember(name);
      if (Config::Instance().IsSet(kSerializationLocalizationKey) && LocalizationOn()) {
        const std::wstring key = name.to_string() + kLocalizedSuffix;
        writer.BeginMember(StringView(key));
        WriteDictionary(writer, format, true);
        writer.EndMember(StringView(key));
      }
      writer.EndObject();
      return;
    }
    case ftHierarchy:
      writer.BeginObject();
      writer.BeginMember(StringView(kHierarchyName));
      writer.BeginArray();
      writer.WriteBool(!HasFlag(format, foNOT_HIERARCHY));
      writer.WriteNull();
      writer.EndArray();
      writer.EndMember(StringView(kHierarchyName));
      writer.EndObject();
      return;
    case ftLinkNTo1:
      writer.BeginObject();
      writer.BeginMember(name);
      writer.WriteString(StringView(format.LinkedTable()));
      writer.EndMember(name);
      writer.EndObject();
      return;
    case ftObjectId:
      writer.WriteString(writer.ProtocolVersion() == 1 ? ConversionMap::TypeName(ftInt64) : name);
      return;
    default:
      break;
  }
  if (const auto element = ArrayElementName(type)) {
    writer.BeginObject();
    writer.BeginMember(StringView(kArrayName));
    writer.WriteString(*element);
    writer.EndMember(StringView(kArrayName));
    writer.EndObject();
    return;
  }
  writer.WriteString(name);
}

void WriteHierarchyDescription(IObjectWriter& writer, bool with_node_kind) {
  writer.BeginObject();
  WriteKeyString(writer, L"n", StringView(kHierarchyName));
  writer.BeginMember(StringView(L"b"));
  writer.WriteBool(with_node_kind);
  writer.EndMember(StringView(L"b"));
  writer.BeginMember(StringView(L"f"));
  writer.WriteNull();
  writer.EndMember(StringView(L"f"));
  writer.EndObject();
}

bool IsIdentifierField(const RecordFormat& format, const std::wstring& name) {
  const size_t i = format.TestName(StringView(name));
  return i < format.Count() && format[i].Type() == ftObjectId;
}

bool HasField(const RecordFormat& format, const std::wstring& name) {
  return format.TestName(StringView(name)) < format.Count();
}

}  // namespace

void WriteProcResultFormat(IObjectWriter& writer, const RecordFormat& format, const HierarchyHelper& hierarchy) {
  const int v = writer.ProtocolVersion();
  writer.BeginMember(StringView(L"s"));
  writer.BeginArray();
  for (size_t i = 0; i < format.Count(); ++i) {
    const IFldFormat& field = format[i];
    const std::wstring& name = field.Name();
    if (v <= 2) {
      if (hierarchy.IsCompanion(i)) continue;
      writer.BeginObject();
      WriteKeyString(writer, L"n", StringView(name));
      writer.BeginMember(StringView(L"t"));
      if (const bool* no_node_kind = hierarchy.Identifier(i)) {
        WriteHierarchyDescription(writer, !*no_node_kind);
      } else {
        WriteTypeDescription(writer, field);
      }
      writer.EndMember(StringView(L"t"));
      writer.EndObject();
      continue;
    }
    writer.BeginObject();
    WriteKeyString(writer, L"n", StringView(name));
    writer.BeginMember(StringView(L"t"));
    WriteTypeDescription(writer, field);
    writer.EndMember(StringView(L"t"));
    bool extra_entry = false;
    std::wstring base;
    if (field.Type() == ftBool && !name.empty() && (name.back() == L'@' || name.back() == L'$')) {
      base = name.substr(0, name.size() - 1);
      if (IsIdentifierField(format, base)) {
        WriteKeyString(writer, L"s", StringView(kHierarchyName));
        extra_entry = name.back() == L'@' && !HasField(format, base + L"$");
      }
    } else if (field.Type() == ftObjectId && (HasField(format, name + L"@") || HasField(format, name + L"$"))) {
      WriteKeyString(writer, L"s", StringView(kHierarchyName));
    }
    writer.EndObject();
    if (extra_entry) {
      writer.BeginObject();
      WriteKeyString(writer, L"n", StringView(base + L"$"));
      WriteKeyString(writer, L"t", ConversionMap::TypeName(ftBool));
      WriteKeyString(writer, L"s", StringView(kHierarchyName));
      writer.EndObject();
    }
  }
  writer.EndArray();
  writer.EndMember(StringView(L"s"));
}

void WriteRecordFormat(IObjectWriter& writer, const RecordFormat& format, const HierarchyHelper& hierarchy) {
  if (writer.ProtocolVersion() >= 3) {
    WriteProcResultFormat(writer, format, hierarchy);
    return;
  }
  writer.BeginMember(StringView(L"s"));
  writer.BeginObject();
  for (size_t i = 0; i < format.Count(); ++i) {
    if (hierarchy.IsCompanion(i)) continue;
    const std::wstring& name = format[i].Name();
    writer.BeginMember(StringView(name));
    if (const bool* no_node_kind = hierarchy.Identifier(i)) {
      writer.BeginObject();
      writer.BeginMember(StringView(kHierarchyName));
      writer.BeginArray();
      writer.WriteBool(!*no_node_kind);
      writer.WriteNull();
      writer.EndArray();
      writer.EndMember(StringView(kHierarchyName));
      writer.EndObject();
    } else {
      WriteLegacyTypeDescription(writer, format[i]);
    }
    writer.EndMember(StringView(name));
  }
  writer.EndObject();
  writer.EndMember(StringView(L"s"));
}

void CheckRowColumns(const RecordFormat& format, int version, bool record_set) {
  for (size_t i = 0; i < format.Count(); ++i) {
    const FieldType type = format[i].Type();
    const bool refused = (type == ftHierarchy && version >= 3) ||
                         (record_set && (type == ftSortingList || type == ftNavigation));
    if (refused) ThrowTypeSystemError(L"Неподдерживаемый формат поля");
  }
}

}  // namespace objform

void Serialization<RecordFormat>::Write(IObjectWriter& writer, const RecordFormat& value) {
  objform::WriteRecordFormat(writer, value, objform::BuildHierarchyHelper(value, writer.ProtocolVersion()));
}

}  // namespace vuri
