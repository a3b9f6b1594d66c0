// Navigation results and sort lists in the object form.

#include "base/serialization/navigation_form.h"

#include <limits>
#include <string>
#include <vector>

#include "base/codecs/throw_helpers.h"
#include "base/fields/field_values.h"
#include "base/records/record.h"
#include "base/recordsets/navigation_params.h"
#include "base/serialization/record_form.h"
#include "base/serialization/record_form_internal.h"
#include "base/strings/destringify.h"
#include "base/values/any_value.h"
#include "base/values/hash_table.h"

namespace vuri {
namespace objform {
namespace {

using dbi::NavigationResult;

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

// A root's own result: none for a root without a "nav_result" value. A
// cell of another type than a navigation result is no nested result.
NavigationResult RootResult(const Record& root) {
  const IField* cell = root.TestField(StringView(kNavResultColumn));
  if (cell == nullptr || cell->IsNotContainValue()) return NavigationResult();
  if (cell->Type() != ftNavigationResult) detail::ThrowInternalError(kNestedKindError);
  return cell->Ref<NavigationResult>();
}

void WriteMultiRoot(IObjectWriter& writer, const NavigationResult& value) {
  const RecordSet& roots = value.RootsRecordSet();
  const std::shared_ptr<const RecordFormat> format = RootsFormat(*roots.Format(), ftAnyValue);
  RecordSet set(format, std::wstring());
  set.Reserve(roots.Size());
  for (size_t i = 0; i < roots.Size(); ++i) {
    Record& row = set.AddRow();
    CopyRootColumns(roots[i], row);
    const NavigationResult nested = RootResult(roots[i]);
    IField& cell = row[StringView(kNavResultColumn)];
    switch (nested.GetType()) {
      case dbi::nrNONE: break;
      case dbi::nrIS_NEXT: cell.Assign(AnyValue(nested.GetIsNext())); break;
      case dbi::nrREC_COUNT: {
        const unsigned long count = nested.GetRecCount();
        if (count > static_cast<unsigned long>(std::numeric_limits<long long>::max())) detail::ThrowRangeError();
        cell.Assign(AnyValue(static_cast<long long>(count)));
        break;
      }
      case dbi::nrHAVE_DATA: {
        HashTable table;
        table.Append(StringView(L"before"), AnyValue(nested.HaveDataBefore()));
        table.Append(StringView(L"after"), AnyValue(nested.HaveDataAfter()));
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

// A root's result from its row's "nav_result" value: a bool, a count, an
// object of "before" and "after", or null (or no column) for none, as the
// writer renders a root without a result.
NavigationResult NestedResult(const IField* cell) {
  if (cell == nullptr || cell->IsNotContainValue()) return NavigationResult();
  const AnyValue& any = cell->Ref<AnyValue>();
  switch (any.Type()) {
    case AnyValue::ValueType::Null: return NavigationResult();
    case AnyValue::ValueType::Bool: return NavigationResult(any.AsBool());
    case AnyValue::ValueType::Int: return NavigationResult(static_cast<unsigned long>(any.AsInt()));
    case AnyValue::ValueType::Object: {
      const HashTable& table = any.ObjectRef();
      return NavigationResult(table[StringView(L"before")].AsBool(), table[StringView(L"after")].AsBool());
    }
    default: detail::ThrowInternalError(kNestedKindError);
  }
}

// Every root keeps its result in the "nav_result" cell, "none" included, so
// that the roots read back as they were written.
NavigationResult ReadMultiRoot(const IObjectReader& reader) {
  std::shared_ptr<RecordSet> set;
  ReadValue(reader, set, nullptr);
  std::vector<NavigationResult> nested;
  nested.reserve(set->Size());
  for (auto it = set->Begin(); it != set->End(); ++it) {
    nested.push_back(NestedResult(it->TestField(StringView(kNavResultColumn))));
  }
  const std::shared_ptr<const RecordFormat> format = RootsFormat(*set->Format(), ftNavigationResult);
  RecordSet roots(format, std::wstring());
  roots.Reserve(set->Size());
  size_t i = 0;
  for (auto it = set->Begin(); it != set->End(); ++it, ++i) {
    Record& row = roots.AddRow();
    CopyRootColumns(*it, row);
    row[StringView(kNavResultColumn)].As<NavigationResult>().Set(nested[i]);
  }
  return NavigationResult(std::move(roots));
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

void WriteNavigationObject(IObjectWriter& writer, const dbi::Navigation& navigation, FormatRegistry& registry) {
  switch (navigation.Type()) {
    case dbi::ntNULL: writer.WriteNull(); return;
    case dbi::ntMULTI_ROOT: WriteRecordSetObject(writer, bl::CreateMultiNavigationParam(navigation), registry); return;
    default: WriteRecordObject(writer, bl::CreateNavigationParam(navigation), registry); return;
  }
}

}  // namespace objform

void Serialization<dbi::NavigationResult>::Write(IObjectWriter& writer, const dbi::NavigationResult& value) {
  switch (value.GetType()) {
    case dbi::nrIS_NEXT: writer.WriteBool(value.GetIsNext()); return;
    case dbi::nrREC_COUNT: writer.WriteUInt(value.GetRecCount()); return;
    case dbi::nrHAVE_DATA:
      writer.BeginObject();
      objform::WriteBoolMember(writer, L"before", value.HaveDataBefore());
      objform::WriteBoolMember(writer, L"after", value.HaveDataAfter());
      writer.EndObject();
      return;
    case dbi::nrMULTI_ROOT: objform::WriteMultiRoot(writer, value); return;
    default: writer.WriteNull(); return;
  }
}

void Serialization<dbi::NavigationResult>::Read(const IObjectReader& reader, dbi::NavigationResult& value) {
  dbi::NavigationResult result;
  switch (reader.GetNodeKind()) {
    case IObjectReader::nkNULL:
      // Null is the form of "none": it reads back as written.
      break;
    case IObjectReader::nkSCALAR: {
      std::wstring text;
      reader.ReadString(text);
      if (text == L"true" || text == L"false") {
        result = dbi::NavigationResult(text == L"true");
      } else {
        const unsigned long long count = detail::RethrowAsDeStringifyError(
            [&] { return DeStringify<unsigned long long>::FromString(StringView(text)); });
        result = dbi::NavigationResult(static_cast<unsigned long>(count));
      }
      break;
    }
    case IObjectReader::nkOBJECT:
      if (reader.HasMember(StringView(L"s"))) {
        result = objform::ReadMultiRoot(reader);
      } else {
        bool before = false;
        bool after = false;
        (*reader[StringView(L"before")]).Read(before);
        (*reader[StringView(L"after")]).Read(after);
        result = dbi::NavigationResult(before, after);
      }
      break;
    default:
      detail::ThrowInternalError(L"Неожиданный тип объекта сериализации при чтении результата навигации");
  }
  value = std::move(result);
}

void Serialization<dbi::Navigation>::Write(IObjectWriter& writer, const dbi::Navigation& value) {
  objform::FormatRegistry registry;
  objform::WriteNavigationObject(writer, value, registry);
}

void Serialization<dbi::Navigation>::Read(const IObjectReader& reader, dbi::Navigation& value) {
  const IObjectReader::NodeKind kind = reader.GetNodeKind();
  if (kind == IObjectReader::nkNULL) {
    value = dbi::Navigation();
    return;
  }
  if (kind != IObjectReader::nkOBJECT) detail::ThrowInternalError(L"Параметр \"Навигация\" не является объектом!");
  if (reader.HasMember(StringView(L"_type")) && objform::ReadNodeText(*reader[StringView(L"_type")]) == L"recordset") {
    RecordSet roots;
    ReadValue(reader, roots, nullptr);
    value = dbi::Navigation(dbi::NavigationMultiRootTag(), roots);
    return;
  }
  Record record;
  ReadValue(reader, record, nullptr);
  value = bl::GetNavigationParam(record);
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
