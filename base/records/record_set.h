#pragma once

// vuri::RecordSet (the core that records need): rows of records over one
// shared read-only format. Copies share the rows until one of them changes
// (copy on write); a row that is appended is stored as a copy.
//
// Threads: the shared rows are counted atomically, so copies may be used on
// different threads; one record set object is used by one thread at a time.

#include <memory>
#include <string>
#include <vector>

#include "base/export.h"
#include "base/records/cursor.h"
#include "base/records/record.h"

namespace vuri {

class VURI_EXPORT RecordSet : public ICursor {
 public:
  using Rows = std::vector<Record>;

  // An empty set over `format`; `key_column` names the key column (may be
  // empty).
  RecordSet(std::shared_ptr<const RecordFormat> format, const std::wstring& key_column);
  // Takes the cursor's format, reserves its available rows and appends a
  // copy of Data() after every successful Next().
  explicit RecordSet(ICursor& cursor);
  // Shares the rows and the format; the copy's own position starts anew.
  RecordSet(const RecordSet& other);
  RecordSet(RecordSet&& other) noexcept = default;
  RecordSet& operator=(const RecordSet& other);
  RecordSet& operator=(RecordSet&& other) noexcept = default;
  ~RecordSet() override;

  static std::shared_ptr<RecordSet> MakeShared(const RecordSet& other) { return std::make_shared<RecordSet>(other); }

  const std::shared_ptr<const RecordFormat>& Format() const { return format_; }
  const std::wstring& KeyColumn() const { return key_column_; }
  size_t Size() const { return rows_->size(); }
  bool IsEmpty() const { return rows_->empty(); }
  void Reserve(size_t n) { MutableRows().reserve(n); }
  // Appends a copy of `row`'s values: over the set's own format when the
  // row uses it, else over a private copy of the row's format.
  void AddRow(const Record& row);
  const Record& operator[](size_t i) const;
  // The row for changing (the rows become this set's own first).
  Record& MutableRow(size_t i);
  Rows::const_iterator Begin() const { return rows_->begin(); }
  Rows::const_iterator End() const { return rows_->end(); }
  bool SharesRowsWith(const RecordSet& other) const { return rows_ == other.rows_; }
  // A new cursor over the rows, before the first.
  std::shared_ptr<ICursor> Cursor() const;

  unsigned long CurrentAvailableRows() const override { return static_cast<unsigned long>(Size()); }
  const RecordSet* InnerRecordSet() const override { return this; }
  virtual void RenameField(const std::wstring& old_name, const std::wstring& new_name);

 protected:
  bool ImplIsEmpty() const override { return rows_->empty(); }
  bool ImplNext() override;
  // The row before the position (row 0 before the first Next).
  const Record& ImplData() const override;
  std::shared_ptr<const RecordFormat> ImplFormat() const override { return format_; }
  std::shared_ptr<ICursor> ImplClone() const override { return Cursor(); }

 private:
  Rows& MutableRows();

  std::shared_ptr<const RecordFormat> format_;
  std::wstring key_column_;
  std::shared_ptr<Rows> rows_;
  size_t position_ = 0;
};

}  // namespace vuri
