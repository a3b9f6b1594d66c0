#include "base/fields/value_types.h"  // first: see the header

#include "base/records/hierarchy_info.h"

#include "base/fields/field_exceptions.h"
#include "base/records/record.h"
#include "base/records/record_set.h"

namespace vuri {

struct HierarchyInfo::Impl {
  boost::optional<std::wstring> id;
  std::wstring parent;
  std::wstring node;
  std::wstring has_children;
};

namespace {


[[noreturn]] void ThrowHierarchyError(const wchar_t* message) { detail::ThrowError<Exception>(-1, message); }

// The number an identifier field stands for: empty without a value, and for
// an identifier (48) without a number.
boost::optional<long long> IdentifierNumber(const IField& field, FieldType type) {
  if (field.IsNull()) return boost::none;
  if (type == ftObjectId) return field.As<ObjectId>().Get().Id();
  return field.To<long long>();
}

bool RowMatches(const Record& row, size_t column, FieldType type, long long v) {
  const boost::optional<long long> number = IdentifierNumber(row[column], type);
  return number && *number == v;
}

const IField& LogicalField(const Record& record, const std::wstring& name, const wchar_t* tmpl) {
  const IField& field = record[name];
  if (field.Type() != ftBool) detail::ThrowFormattedError<Exception>(tmpl, name);
  return field;
}

const IField& NodeField(const Record& record, const std::wstring& name) {
  return LogicalField(record, name, L"Поле узла '%1%' должно быть логического типа");
}

// The row index with identifier `v` in the column `column`, or the count.
size_t FindRow(const RecordSet& set, size_t column, long long v) {
  const FieldType type = (*set.Format())[column].Type();
  for (size_t i = 0; i < set.Size(); ++i) {
    if (RowMatches(set[i], column, type, v)) return i;
  }
  return set.Size();
}

}  // namespace

HierarchyInfo::HierarchyInfo(const RecordFormat& format) {
  auto impl = std::make_shared<Impl>();
  bool key_met = false;
  for (size_t i = 0; i < format.Count(); ++i) {
    const IFldFormat& field = format[i];
    const std::wstring& name = field.Name();
    if (field.IsPrimaryKey()) {
      if (key_met) {
        detail::ThrowFormattedError<Exception>(L"В формате найдено более одного первичного ключа (%1%, %2%)",
                                               *impl->id, name);
      }
      impl->id = name;
      key_met = true;
    } else if ((field.Flags() & (foBRIEF | foHIERARCHY)) != 0) {
      if (!impl->parent.empty()) {
        detail::ThrowFormattedError<Exception>(L"В формате найдено более одного поля иерархии (%1%, %2%)",
                                               impl->parent, name);
      }
      impl->parent = name;
      impl->node = name + L"@";
      impl->has_children = name + L"$";
    } else if (!name.empty() && name[0] == L'@' && !impl->id) {
      impl->id = name;
    }
  }
  if (!impl->id) ThrowHierarchyError(L"В формате не найдено поле первичного ключа");
  if (impl->parent.empty()) ThrowHierarchyError(L"В формате не найдено поле иерархии");
  impl_ = std::move(impl);
}

HierarchyInfo::HierarchyInfo(const std::wstring& parent)
    : impl_(std::make_shared<Impl>(Impl{boost::none, parent, parent + L"@", parent + L"$"})) {}

HierarchyInfo::HierarchyInfo(const std::wstring& identifier, const std::wstring& parent)
    : impl_(std::make_shared<Impl>(Impl{identifier, parent, parent + L"@", parent + L"$"})) {}

HierarchyInfo::HierarchyInfo(const std::wstring& identifier, const std::wstring& parent, const std::wstring& node,
                             const std::wstring& has_children)
    : impl_(std::make_shared<Impl>(Impl{identifier, parent, node, has_children})) {}

namespace {
boost::optional<bool> NodeKind(const IField& field) {
  if (field.IsNull()) return boost::none;
  field.AssertHasValue();
  field.AssertType(ftBool);
  return field.To<bool>();
}
}  // namespace

bool IField::IsBranch() const { return NodeKind(*this) == HierarchyInfo::BranchValue(); }
bool IField::IsHiddenBranch() const { return NodeKind(*this) == HierarchyInfo::HiddenBranchValue(); }
bool IField::IsLeaf() const { return NodeKind(*this) == HierarchyInfo::LeafValue(); }

boost::optional<bool> HierarchyInfo::BranchValue() { return boost::optional<bool>(true); }
boost::optional<bool> HierarchyInfo::HiddenBranchValue() { return boost::optional<bool>(false); }
boost::optional<bool> HierarchyInfo::LeafValue() { return boost::optional<bool>(); }

const std::wstring& HierarchyInfo::IdName() const {
  if (!impl_->id) ThrowHierarchyError(L"Не задано имя поля первичного ключа");
  return *impl_->id;
}
const std::wstring& HierarchyInfo::ParentName() const { return impl_->parent; }
const std::wstring& HierarchyInfo::NodeName() const { return impl_->node; }
const std::wstring& HierarchyInfo::HasChildrenName() const { return impl_->has_children; }

bool HierarchyInfo::IsBranch(const Record& record) const {
  const IField& node = NodeField(record, impl_->node);
  return node.IsNotNull() && node.To<bool>();
}

bool HierarchyInfo::IsHiddenBranch(const Record& record) const {
  const IField& node = NodeField(record, impl_->node);
  return node.IsNotNull() && !node.To<bool>();
}

bool HierarchyInfo::IsLeaf(const Record& record) const { return NodeField(record, impl_->node).IsNull(); }

bool HierarchyInfo::HasChildren(const Record& record) const {
  const IField& field =
      LogicalField(record, impl_->has_children, L"Поле наличия детей '%1%' должно быть логического типа");
  return IField::FldGetter<bool>::To(field);
}

boost::optional<long long> HierarchyInfo::ParentId(const Record& record) const {
  return record[impl_->parent].ParentId();
}

const std::wstring& HierarchyInfo::ParentName(const Record& record) const {
  static const std::wstring* const empty = new std::wstring();
  const IField& field = record[impl_->parent];
  if (field.IsNull() || field.Type() != ftObjectId) return *empty;
  return field.As<ObjectId>().Ref().Name();
}

RecordSet HierarchyInfo::GetChildren(const RecordSet& set, long long identifier) const {
  const size_t column = set.Format()->IndexByName(impl_->parent);
  const FieldType type = (*set.Format())[column].Type();
  RecordSet children(set.Format(), std::wstring());
  for (size_t i = 0; i < set.Size(); ++i) {
    if (RowMatches(set[i], column, type, identifier)) children.AddRow(set[i]);
  }
  return children;
}

RecordSet HierarchyInfo::GetChildren(const RecordSet& set, const Record& record) const {
  const IField& id = record[IdName()];
  const boost::optional<long long> number = IdentifierNumber(id, id.Type());
  if (!number) return RecordSet(set.Format(), std::wstring());
  return GetChildren(set, *number);
}

boost::optional<Record> HierarchyInfo::GetParent(const RecordSet& set, const Record& record) const {
  const IField& parent = record[impl_->parent];
  const boost::optional<long long> number = IdentifierNumber(parent, parent.Type());
  if (!number) return boost::none;
  const size_t column = set.Format()->IndexByName(IdName());
  const size_t row = FindRow(set, column, *number);
  if (row == set.Size()) return boost::none;
  return Record(set[row], false, nullptr, true, nullptr);
}

boost::optional<Record> HierarchyInfo::GetParent(const RecordSet& set, long long identifier) const {
  const size_t column = set.Format()->IndexByName(IdName());
  const size_t row = FindRow(set, column, identifier);
  if (row == set.Size()) {
    detail::ThrowFormattedError<Exception>(L"Не найдена запись с идентификатором '%1%' ", identifier);
  }
  return GetParent(set, set[row]);
}

}  // namespace vuri
