// Navigation results and sort lists in the object form.

#include "base/serialization/navigation_form.h"

#include <limits>
#include <string>

#include "base/codecs/throw_helpers.h"
#include "base/fields/field_values.h"
#include "base/records/record.h"
#include "base/serialization/record_form.h"
#include "base/serialization/record_form_internal.h"
#include "base/strings/destringify.h"
#include "base/values/any_value.h"
#include "base/values/hash_table.h"

namespace vuri {
namespace dbi {

bool NavigationResultValue::operator==(const NavigationResultValue& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case nrNONE: return true;
    case nrIS_NEXT: return is_next == other.is_next;
    case nrREC_COUNT: return rec_count == other.rec_count;
    case nrHAVE_DATA: return before == other.before && after == other.after;
    case nrMULTI_ROOT: {
      if (root_results != other.root_results) return false;
      if (!roots || !other.roots) return roots == other.roots;
      if (roots->Size() != other.roots->Size()) return false;
      for (size_t i = 0; i < roots->Size(); ++i) {
        if ((*roots)[i][StringView(L"id")] != (*other.roots)[i][StringView(L"id")] &&
            !((*roots)[i][StringView(L"id")].IsNull() && (*other.roots)[i][StringView(L"id")].IsNull())) {
          return false;
        }
      }
      return true;
    }
  }
  return false;
}

}  // namespace dbi

namespace objform {
namespace {

using dbi::NavigationResultValue;

const wchar_t kNestedKindError[] = L"Некорректный тип вложенного результата навигации";
const wchar_t kNavResultColumn[] = L"nav_result";

void WriteBoolMember(IObjectWriter& writer, const wchar_t* key, bool value) {
  writer.BeginMember(StringView(key));
  writer.WriteBool(value);
  writer.EndMember(StringView(key));
}

// The format of the roots with "nav_result" moved to the end as `type`.
std::shared_ptr<RecordFormat> RootsFormat(const RecordFormat& source, FieldType type) {
  std::shared_ptr<RecordFormat> format = source.Clone();
  if (format->TestName(StringView(kNavResultColumn)) < format->Count()) format->Remove(StringView(kNavResultColumn));
  format->Add(StringView(kNavResultColumn), type, 0);
  return format;
}

void CopyRootColumns(const Record& from, Record& to) {
  for (size_t i = 0; i < from.Count(); ++i) {
    const std::wstring& name = from.FieldName(i);
    if (name == kNavResultColumn) continue;
    IField* target = to.TestField(StringView(name));
    if (target != nullptr) *target = from[i];
  }
}

void WriteMultiRoot(IObjectWriter& writer, const NavigationResultValue& value) {
  const RecordSet empty(std::make_shared<RecordFormat>(), std::wstring());
  const RecordSet& roots = value.roots ? *value.roots : empty;
  const std::shared_ptr<const RecordFormat> format = RootsFormat(*roots.Format(), ftAnyValue);
  RecordSet set(format, std::wstring());
  const Record blank(format);
  for (size_t i = 0; i < roots.Size(); ++i) {
    set.AddRow(blank);
    Record& row = set.MutableRow(i);
    CopyRootColumns(roots[i], row);
    const NavigationResultValue& nested = i < value.root_results.size() ? value.root_results[i] : NavigationResultValue();
    IField& cell = row[StringView(kNavResultColumn)];
    switch (nested.kind) {
      case NavigationResultValue::nrNONE: break;
      case NavigationResultValue::nrIS_NEXT: cell.Assign(AnyValue(nested.is_next)); break;
      case NavigationResultValue::nrREC_COUNT:
        if (nested.rec_count > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
          detail::ThrowRangeError();
        }
        cell.Assign(AnyValue(static_cast<long long>(nested.rec_count)));
        break;
      case NavigationResultValue::nrHAVE_DATA: {
        HashTable table;
        table.Append(StringView(L"before"), AnyValue(nested.before));
        table.Append(StringView(L"after"), AnyValue(nested.after));
        cell.Assign(table);
        break;
      }
      default: detail::ThrowInternalError(kNestedKindError);
    }
  }
  if (auto* custom = writer.CustomWriterFor<RecordSet>()) {
    custom->Write(set);
  } else {
    Serialization<RecordSet>::Write(writer, set);
  }
}

NavigationResultValue NestedResult(const IField& cell) {
  NavigationResultValue nested;
  // A null cell is what a root without a result writes.
  if (cell.IsNotContainValue()) return nested;
  const AnyValue& any = cell.Ref<AnyValue>();
  using Type = AnyValue::ValueType;
  if (any.Type() == Type::Bool) {
    nested.kind = NavigationResultValue::nrIS_NEXT;
    nested.is_next = any.AsBool();
  } else if (any.Type() == Type::Int) {
    nested.kind = NavigationResultValue::nrREC_COUNT;
    nested.rec_count = static_cast<unsigned long long>(any.AsInt());
  } else if (any.Type() == Type::Object) {
    const HashTable table = any.AsObject();
    nested.kind = NavigationResultValue::nrHAVE_DATA;
    nested.before = table[StringView(L"before")].AsBool();
    nested.after = table[StringView(L"after")].AsBool();
  } else if (any.Type() == Type::Null) {
    return nested;
  } else {
    detail::ThrowInternalError(kNestedKindError);
  }
  return nested;
}

NavigationResultValue ReadMultiRoot(const IObjectReader& reader) {
  std::shared_ptr<RecordSet> set;
  ReadValue(reader, set, nullptr);
  NavigationResultValue result;
  result.kind = NavigationResultValue::nrMULTI_ROOT;
  std::shared_ptr<RecordFormat> format = set->Format()->Clone();
  if (format->TestName(StringView(kNavResultColumn)) < format->Count()) format->Remove(StringView(kNavResultColumn));
  auto roots = std::make_shared<RecordSet>(std::shared_ptr<const RecordFormat>(format), std::wstring());
  const Record blank(roots->Format());
  for (auto it = set->Begin(); it != set->End(); ++it) {
    roots->AddRow(blank);
    CopyRootColumns(*it, roots->MutableRow(roots->Size() - 1));
    const IField* cell = it->TestField(StringView(kNavResultColumn));
    result.root_results.push_back(cell != nullptr ? NestedResult(*cell) : NavigationResultValue());
  }
  result.roots = roots;
  return result;
}

}  // namespace

void WriteSortListObject(IObjectWriter& writer, const std::vector<dbi::ColumnSortParameters>& list,
                         FormatRegistry& registry) {
  if (list.empty()) {
    if (auto* custom = writer.CustomWriterFor<std::shared_ptr<RecordSet>>()) {
      custom->Write(nullptr);
    } else {
      writer.WriteNull();
    }
    return;
  }
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"n", ftString, 0);
  format->Add(L"o", ftBool, 0);
  format->Add(L"l", ftBool, 0);
  const std::shared_ptr<const RecordFormat> shared = format;
  RecordSet set(shared, std::wstring());
  const Record blank(shared);
  for (const auto& item : list) {
    set.AddRow(blank);
    Record& row = set.MutableRow(set.Size() - 1);
    row[size_t{0}].Assign(StringView(item.n));
    row[size_t{1}].Assign(item.o != 0);
    row[size_t{2}].Assign(item.l != 0);
  }
  WriteRecordSetObject(writer, set, registry);
}

}  // namespace objform

void Serialization<dbi::NavigationResultValue>::Write(IObjectWriter& writer, const dbi::NavigationResultValue& value) {
  using dbi::NavigationResultValue;
  switch (value.kind) {
    case NavigationResultValue::nrIS_NEXT: writer.WriteBool(value.is_next); return;
    case NavigationResultValue::nrREC_COUNT: writer.WriteUInt(value.rec_count); return;
    case NavigationResultValue::nrHAVE_DATA:
      writer.BeginObject();
      objform::WriteBoolMember(writer, L"before", value.before);
      objform::WriteBoolMember(writer, L"after", value.after);
      writer.EndObject();
      return;
    case NavigationResultValue::nrMULTI_ROOT: objform::WriteMultiRoot(writer, value); return;
    default: writer.WriteNull(); return;
  }
}

void Serialization<dbi::NavigationResultValue>::Read(const IObjectReader& reader, dbi::NavigationResultValue& value) {
  using dbi::NavigationResultValue;
  NavigationResultValue result;
  switch (reader.GetNodeKind()) {
    case IObjectReader::nkNULL:
      // Null is the form of "none": it reads back as written.
      break;
    case IObjectReader::nkSCALAR: {
      std::wstring text;
      reader.ReadString(text);
      if (text == L"true" || text == L"false") {
        result.kind = NavigationResultValue::nrIS_NEXT;
        result.is_next = text == L"true";
      } else {
        result.kind = NavigationResultValue::nrREC_COUNT;
        result.rec_count = detail::RethrowAsDeStringifyError([&] { return DeStringify<unsigned long long>::FromString(StringView(text)); });
      }
      break;
    }
    case IObjectReader::nkOBJECT:
      if (reader.HasMember(StringView(L"s"))) {
        result = objform::ReadMultiRoot(reader);
      } else {
        result.kind = NavigationResultValue::nrHAVE_DATA;
        (*reader[StringView(L"before")]).Read(result.before);
        (*reader[StringView(L"after")]).Read(result.after);
      }
      break;
    default:
      detail::ThrowInternalError(L"Неожиданный тип объекта сериализации при чтении результата навигации");
  }
  value = std::move(result);
}

void Serialization<std::vector<dbi::ColumnSortParameters>>::Write(IObjectWriter& writer,
                                                                   const std::vector<dbi::ColumnSortParameters>& value) {
  objform::FormatRegistry registry;
  objform::WriteSortListObject(writer, value, registry);
}

void Serialization<std::vector<dbi::ColumnSortParameters>>::Read(const IObjectReader& reader,
                                                                  std::vector<dbi::ColumnSortParameters>& value) {
  const IObjectReader::NodeKind kind = reader.GetNodeKind();
  if (kind != IObjectReader::nkNULL && kind != IObjectReader::nkOBJECT) {
    detail::ThrowInternalError(L"Параметр \"Сортировка\" не является объектом!");
  }
  std::shared_ptr<RecordSet> set;
  if (kind == IObjectReader::nkOBJECT) ReadValue(reader, set, nullptr);
  value.clear();
  if (!set) return;
  for (auto it = set->Begin(); it != set->End(); ++it) {
    dbi::ColumnSortParameters item;
    item.n = (*it)[StringView(L"n")].GetString();
    item.o = (*it)[StringView(L"o")].GetBool() ? 1 : 0;
    item.l = (*it)[StringView(L"l")].GetBool() ? 1 : 0;
    value.push_back(std::move(item));
  }
}

}  // namespace vuri
