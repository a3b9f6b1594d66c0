#include "base/fields/value_types.h"

#include "base/records/record_set.h"

#include "base/strings/format.h"

namespace vuri {

RecordSet::RecordSet(std::shared_ptr<const RecordFormat> format, const std::wstring& key_column)
    : format_(std::move(format)), key_column_(key_column), rows_(std::make_shared<Rows>()) {}

RecordSet::RecordSet(ICursor& cursor) : format_(cursor.Format()), rows_(std::make_shared<Rows>()) {
  rows_->reserve(cursor.CurrentAvailableRows());
  while (cursor.Next()) AddRow(cursor.Data());
}

RecordSet::RecordSet(const RecordSet& other)
    : ICursor(), format_(other.format_), key_column_(other.key_column_), rows_(other.rows_) {}

RecordSet& RecordSet::operator=(const RecordSet& other) {
  format_ = other.format_;
  key_column_ = other.key_column_;
  rows_ = other.rows_;
  position_ = 0;
  return *this;
}

RecordSet::~RecordSet() = default;

RecordSet::Rows& RecordSet::MutableRows() {
  if (rows_.use_count() > 1) rows_ = std::make_shared<Rows>(*rows_);
  return *rows_;
}

void RecordSet::AddRow(const Record& row) {
  Rows& rows = MutableRows();
  if (row.Format() == format_) {
    rows.emplace_back(row, true, nullptr, false, nullptr);
  } else {
    rows.emplace_back(row, false, nullptr, true, nullptr);
  }
}

const Record& RecordSet::operator[](size_t i) const {
  if (i >= rows_->size()) {
    detail::ThrowError(vuri::Format(L"Выход за границы набора данных. Запрошена строка %1%, всего строк %2%", i,
                                    rows_->size()));
  }
  return (*rows_)[i];
}

Record& RecordSet::MutableRow(size_t i) {
  (void)(*this)[i];
  return MutableRows()[i];
}

namespace {

[[noreturn]] void ThrowPastTheRows(size_t row, size_t count) {
  detail::ThrowError(
      vuri::Format(L"Выход за границы набора данных. Запрошена строка %1%, всего строк %2%", row, count));
}

// A cursor over the rows of a record set, sharing them.
class RowCursor final : public ICursor {
 public:
  RowCursor(std::shared_ptr<const RecordFormat> format, std::shared_ptr<const RecordSet::Rows> rows)
      : format_(std::move(format)), rows_(std::move(rows)) {}

  unsigned long CurrentAvailableRows() const override { return static_cast<unsigned long>(rows_->size()); }
  const RecordSet* InnerRecordSet() const override { return nullptr; }

 protected:
  bool ImplIsEmpty() const override { return rows_->empty(); }
  bool ImplNext() override {
    if (position_ >= rows_->size()) return false;
    ++position_;
    return true;
  }
  const Record& ImplData() const override {
    const size_t row = position_ == 0 ? 0 : position_ - 1;
    if (row >= rows_->size()) ThrowPastTheRows(row, rows_->size());
    return (*rows_)[row];
  }
  std::shared_ptr<const RecordFormat> ImplFormat() const override { return format_; }
  std::shared_ptr<ICursor> ImplClone() const override { return std::make_shared<RowCursor>(format_, rows_); }

 private:
  std::shared_ptr<const RecordFormat> format_;
  std::shared_ptr<const RecordSet::Rows> rows_;
  size_t position_ = 0;
};

}  // namespace

std::shared_ptr<ICursor> RecordSet::Cursor() const { return std::make_shared<RowCursor>(format_, rows_); }

bool RecordSet::ImplNext() {
  if (position_ >= rows_->size()) return false;
  ++position_;
  return true;
}

const Record& RecordSet::ImplData() const {
  const size_t row = position_ == 0 ? 0 : position_ - 1;
  if (row >= rows_->size()) ThrowPastTheRows(row, rows_->size());
  return (*rows_)[row];
}

void RecordSet::RenameField(const std::wstring& old_name, const std::wstring& new_name) {
  auto format = std::make_shared<RecordFormat>(*format_);
  format->RenameField(old_name, new_name);
  Rows& rows = MutableRows();
  for (Record& row : rows) row.SetFormatSameTypes(format);
  format_ = format;
}

}  // namespace vuri
