#include "base/fields/value_types.h"

#include "base/records/record_set.h"

#include "base/strings/format.h"

namespace vuri {

RecordSet::RecordSet(std::shared_ptr<const RecordFormat> format, const std::wstring& key_column)
    : format_(std::move(format)), key_column_(key_column), rows_(std::make_shared<Rows>()) {}

RecordSet::RecordSet(const RecordSet& other) = default;

RecordSet& RecordSet::operator=(const RecordSet& other) = default;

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

}  // namespace vuri
