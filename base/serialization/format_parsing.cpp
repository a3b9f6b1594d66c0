// Building a record format from the "s" section of a record or record-set
// object, in the array form and in the object form.

#include <string>

#include "base/codecs/action_trace.h"
#include "base/codecs/throw_helpers.h"
#include "base/fields/field_values.h"
#include "base/records/field.h"
#include "base/records/fld_format.h"
#include "base/records/record_format.h"
#include "base/serialization/conversion_map.h"
#include "base/serialization/record_form_internal.h"
#include "base/strings/destringify.h"
#include "base/strings/format.h"

namespace vuri {
namespace objform {
namespace {

const wchar_t kComplexTypeError[] = L"Неподдерживаемый тип сложного формата";

boost::optional<FieldType> ArrayTypeOf(FieldType element) {
  switch (element) {
    case ftBool: return ftBoolArray;
    case ftInt16: return ftInt16Array;
    case ftInt32: return ftInt32Array;
    case ftInt64: return ftInt64Array;
    case ftFloat: return ftFloatArray;
    case ftDouble: return ftDoubleArray;
    case ftMoney: return ftMoneyArray;
    case ftString: return ftStringArray;
    case ftDate: return ftDateArray;
    case ftTime: return ftTimeArray;
    case ftDateTime: return ftDateTimeArray;
    case ftUuid: return ftUuidArray;
    case ftTimeInterval: return ftTimeIntervalArray;
    default: return boost::none;
  }
}

void AppendHierarchy(RecordFormat& format, const std::wstring& name, bool with_node_kind) {
  format.Add(StringView(name), ftObjectId, static_cast<int>(with_node_kind ? foHIERARCHY : foNOT_HIERARCHY));
  if (with_node_kind) format.Add(StringView(name + L"@"), ftBool, 0);
  format.Add(StringView(name + L"$"), ftBool, 0);
}

// Reads text unless the node is null; the text is not used.
void SkipOptionalText(const IObjectReader& node) {
  if (node.GetNodeKind() != IObjectReader::nkNULL) ReadNodeText(node);
}

void ReadSimpleType(const IObjectReader& node, RecordFormat& format, const std::wstring& name) {
  format.Add(StringView(name), ConversionMap::TypeConstant(StringView(ReadNodeText(node))), 0);
}

void ReadMoneyExtras(const IObjectReader& node, IFldFormat& field) {
  if (node.HasMember(StringView(L"p"))) {
    node.DoApplyTo(StringView(L"p"), [&field](const IObjectReader& p) {
      long long precision = 0;
      p.Read(precision);
      field.SetPrecision(static_cast<int>(precision));
    });
  }
  if (node.HasMember(StringView(L"l"))) {
    node.DoApplyTo(StringView(L"l"), [&field](const IObjectReader& l) {
      bool on = false;
      l.Read(on);
      field.SetFlags(on ? (field.Flags() | foMONEY_AS_STRING) : (field.Flags() & ~uint64_t{foMONEY_AS_STRING}));
    });
  }
}

int NoZoneFlags(const IObjectReader& node) {
  if (!node.HasMember(StringView(L"tz"))) return 0;
  bool tz = true;
  node.DoApplyTo(StringView(L"tz"), [&tz](const IObjectReader& n) { n.Read(tz); });
  return tz ? 0 : static_cast<int>(foNO_TIME_ZONE);
}

void ReadEnumDescription(const IObjectReader& node, RecordFormat& format, const std::wstring& name, FieldType type) {
  const int version = node.ProtocolVersion();
  int flags = version > 1 ? static_cast<int>(foVALUE_ONLY) : 0;
  FieldDictionary items;
  try {
    node.DoIterateObject([&](const StringView& key, const IObjectReader& value) {
      if (key == StringView(L"null")) {
        if (version > 1) flags &= ~foVALUE_ONLY;
        return;
      }
      const int number = DeStringify<int>::FromString(key);
      // A flags field holds flags 0 to 31: any other number would address
      // bits the flag word does not have.
      if (type == ftFlags && (number < 0 || number >= static_cast<int>(TriFlags::kFlagCount))) {
        detail::ThrowParseError(Format(StringView(L"Недопустимый номер флага %1%"), number));
      }
      std::wstring item = ReadNodeText(value);
      for (const auto& existing : items) {
        if (existing.second == item) {
          detail::ThrowParseError(Format(
              StringView(L"Описание поля флагов или перечисляемого поля не может содержать одноименные элементы ( %1% )"),
              item));
        }
      }
      items.Insert(number, std::move(item));
    });
  } catch (const DeStringifyError&) {
    detail::ThrowParseError(L"Ошибка при разборе описания перечисляемого типа либо типа \"флаги\"");
  }
  if (version == 1) {
    format.Add(StringView(name), type, std::move(items), 0);
    return;
  }
  if (type == ftFlags) flags &= ~foVALUE_ONLY;
  IFldFormat& added = format.Add(StringView(name), type, std::move(items), flags);
  if (added.IsValueOnly()) {
    std::unique_ptr<IField> undefined = CreateField(added, nullptr, nullptr);
    undefined->SetUndefined();
    added.SetByDefault(*undefined, true, nullptr);
  }
}

void ReadTypeObject(const IObjectReader& node, RecordFormat& format, const std::wstring& name) {
  std::wstring type_name;
  if (node.HasMember(StringView(L"n"))) {
    node.DoApplyTo(StringView(L"n"), [&type_name](const IObjectReader& n) { type_name = ReadNodeText(n); });
  }
  if (type_name == L"Иерархия") {
    bool with_node_kind = true;
    node.DoApplyTo(StringView(L"b"), [&with_node_kind](const IObjectReader& b) { b.Read(with_node_kind); });
    if (node.HasMember(StringView(L"f"))) node.DoApplyTo(StringView(L"f"), SkipOptionalText);
    AppendHierarchy(format, name, with_node_kind);
    return;
  }
  if (type_name == L"Массив") {
    if (!node.HasMember(StringView(L"t"))) {
      detail::ThrowParseError(L"Не указан тип массива (в формате отсутствует тэг \"t\")");
    }
    std::wstring element_name;
    node.DoApplyTo(StringView(L"t"), [&element_name](const IObjectReader& t) { element_name = ReadNodeText(t); });
    const FieldType element = ConversionMap::TypeConstant(StringView(element_name));
    const boost::optional<FieldType> array = ArrayTypeOf(element);
    if (!array) detail::ThrowParseError(trace_utils::BuildTraceErrorMessage(kComplexTypeError));
    if (element == ftMoney) {
      IFldFormat& added = format.Add(StringView(name), ftMoneyArray, 0);
      ReadMoneyExtras(node, added);
    } else if (element == ftDateTime) {
      format.Add(StringView(name), ftDateTimeArray, NoZoneFlags(node));
    } else {
      format.Add(StringView(name), *array, 0);
    }
    return;
  }
  const FieldType type = ConversionMap::TypeConstant(StringView(type_name));
  switch (type) {
    case ftMoney: {
      IFldFormat& added = format.Add(StringView(name), ftMoney, 0);
      ReadMoneyExtras(node, added);
      return;
    }
    case ftFlags:
    case ftEnum:
      node.DoApplyTo(StringView(L"s"), [&](const IObjectReader& s) { ReadEnumDescription(s, format, name, type); });
      return;
    case ftDateTime: format.Add(StringView(name), ftDateTime, NoZoneFlags(node)); return;
    case ftLinkNTo1: {
      std::wstring table;
      node.DoApplyTo(StringView(L"t"), [&table](const IObjectReader& t) { table = ReadNodeText(t); });
      format.Add(StringView(name), ftLinkNTo1, StringView(table), 0);
      return;
    }
    default:
      detail::ThrowParseError(Format(StringView(L"Неожиданный тип формата поля %1%"), type_name));
  }
}

void ReadTypeDescription(const IObjectReader& node, RecordFormat& format, const std::wstring& name) {
  switch (node.GetNodeKind()) {
    case IObjectReader::nkSCALAR: ReadSimpleType(node, format, name); return;
    case IObjectReader::nkOBJECT: ReadTypeObject(node, format, name); return;
    default: detail::ThrowParseError(Format(StringView(L"Неправильное описание формата поля %1%"), name));
  }
}

void ReadOldComplexType(const StringView& key, const IObjectReader& value, RecordFormat& format,
                        const std::wstring& name) {
  if (key == StringView(L"Иерархия")) {
    bool with_node_kind = true;
    value.DoApplyTo(0ul, [&with_node_kind](const IObjectReader& b) { b.Read(with_node_kind); });
    if (value.HasElement(1)) value.DoApplyTo(1ul, SkipOptionalText);
    AppendHierarchy(format, name, with_node_kind);
    return;
  }
  if (key == StringView(L"Массив")) {
    const FieldType element = ConversionMap::TypeConstant(StringView(ReadNodeText(value)));
    const boost::optional<FieldType> array = ArrayTypeOf(element);
    if (!array) detail::ThrowParseError(kComplexTypeError);
    format.Add(StringView(name), *array, 0);
    return;
  }
  const std::wstring suffix = L" Локализованное";
  if (key.size() >= suffix.size() &&
      key.to_string().compare(key.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return;
  }
  const FieldType type = ConversionMap::TypeConstant(key);
  switch (type) {
    case ftFlags:
    case ftEnum: ReadEnumDescription(value, format, name, type); return;
    case ftLinkNTo1: format.Add(StringView(name), ftLinkNTo1, StringView(ReadNodeText(value)), 0); return;
    default: detail::ThrowParseError(kComplexTypeError);
  }
}

}  // namespace

void ReadFormatArray(const IObjectReader& node, RecordFormat& format) {
  node.DoIterateArray([&format](const IObjectReader& entry) {
    std::wstring name;
    if (entry.HasMember(StringView(L"n"))) {
      entry.DoApplyTo(StringView(L"n"), [&name](const IObjectReader& n) { n.ReadString(name); });
    }
    if (entry.HasMember(StringView(L"t"))) {
      entry.DoApplyTo(StringView(L"t"), [&](const IObjectReader& t) { ReadTypeDescription(t, format, name); });
    }
  });
}

void ReadFormatObject(const IObjectReader& node, RecordFormat& format) {
  node.DoIterateObject([&format](const StringView& key, const IObjectReader& description) {
    const std::wstring name = key.to_string();
    switch (description.GetNodeKind()) {
      case IObjectReader::nkSCALAR: ReadSimpleType(description, format, name); return;
      case IObjectReader::nkOBJECT:
        description.DoIterateObject([&](const StringView& type_key, const IObjectReader& value) {
          ReadOldComplexType(type_key, value, format, name);
        });
        return;
      default: detail::ThrowParseError(L"Ошибка в описании формата записи");
    }
  });
}

}  // namespace objform
}  // namespace vuri
