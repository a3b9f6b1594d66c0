#pragma once

// vuri::HierarchyInfo: how a flat list of records forms a tree. It names the
// field with a record's own identifier (the primary key), the field with its
// parent's identifier, the logical node field (true: a branch, false: a
// hidden branch, no value: a leaf) and the logical has-children field; by
// default the last two are the parent field's name followed by "@" and "$".
// Over a record set it finds a record's children and its parent by a
// linear scan of the rows.
//
// Identifiers match by number: a field of type 48 (identifier) by the number
// of its ObjectId (an identifier without a number matches nothing), any
// other field by its value read as long long.
//
// Failures are vuri::Exception (code -1, logged first); names that a record
// or format does not know fail there (FieldNameNotFoundException).
//
// Threads: immutable after construction; copies share one description, so
// one instance may be read by several threads at once.

#include <memory>
#include <string>

#include <boost/optional.hpp>

#include "base/export.h"

namespace vuri {

class Record;
class RecordFormat;
class RecordSet;

class VURI_EXPORT HierarchyInfo {
 public:
  // Finds the fields in the format: the primary-key field (foPRIMARY_KEY),
  // else the first field whose name begins with "@", is the identifier; the
  // field flagged foHIERARCHY or foBRIEF is the parent field. Two of either,
  // or none, fail.
  explicit HierarchyInfo(const RecordFormat& format);
  // No identifier field.
  explicit HierarchyInfo(const std::wstring& parent);
  HierarchyInfo(const std::wstring& identifier, const std::wstring& parent);
  HierarchyInfo(const std::wstring& identifier, const std::wstring& parent, const std::wstring& node,
                const std::wstring& has_children);

  // Fails with "Не задано имя поля первичного ключа" without an identifier
  // field.
  const std::wstring& IdName() const;
  const std::wstring& ParentName() const;
  const std::wstring& NodeName() const;
  const std::wstring& HasChildrenName() const;

  // The node field must be logical ("Поле узла '%1%' должно быть
  // логического типа"); exactly one of the three holds for a record.
  bool IsBranch(const Record& record) const;
  bool IsHiddenBranch(const Record& record) const;
  bool IsLeaf(const Record& record) const;
  // The has-children field read as bool; it must be logical and hold a
  // value.
  bool HasChildren(const Record& record) const;
  // The parent field's number (IField::ParentId); empty without one.
  boost::optional<long long> ParentId(const Record& record) const;
  // The name part of an identifier-typed parent field holding a value, else
  // an empty text.
  const std::wstring& ParentName(const Record& record) const;

  // The rows whose parent is the record's identifier (or `identifier`), as a
  // new record set over the set's format; empty when the record's
  // identifier holds no number.
  RecordSet GetChildren(const RecordSet& set, const Record& record) const;
  RecordSet GetChildren(const RecordSet& set, long long identifier) const;
  // A copy of the first row whose identifier is the record's parent; empty
  // for a root record (parent without value) or when no row matches.
  boost::optional<Record> GetParent(const RecordSet& set, const Record& record) const;
  // The parent of the row with `identifier`; no such row fails with "Не
  // найдена запись с идентификатором '%1%' ".
  boost::optional<Record> GetParent(const RecordSet& set, long long identifier) const;

  // The node field's value of each kind: true, false, no value.
  static boost::optional<bool> BranchValue();
  static boost::optional<bool> HiddenBranchValue();
  static boost::optional<bool> LeafValue();

 private:
  struct Impl;

  std::shared_ptr<const Impl> impl_;
};

}  // namespace vuri
