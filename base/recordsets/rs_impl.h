#pragma once

// The storage of a RecordSet (internal to the library): the format, the rows
// (each placed with its record storage in the storage's row arena; a row
// keeps its address until it is removed), the key name and its index, and
// the position of the set's own cursor face. Record sets share one storage
// until one of them changes it (RecordSet::MutableImpl copies it then).

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/optional.hpp>
#include <boost/thread/mutex.hpp>

#include "base/records/record_set.h"

namespace vuri {

class RecordSet::RSImpl {
 public:
  using Rows = std::vector<detail::RowPtr>;

  RSImpl(std::shared_ptr<const RecordFormat> format, const std::wstring& key_name);
  // Same format object and key name, every row copied, the same index,
  // position 0.
  RSImpl(const RSImpl& other);
  RSImpl& operator=(const RSImpl&) = delete;
  // The rows end in order, their chunk releases gathered (EndRows).
  ~RSImpl();
  // Ends `rows` together, in order: their chunk releases gathered
  // (RowReleaseBatch). For the set's own rows and for those a column
  // operation replaced.
  static void EndRows(Rows& rows) noexcept;

  // The key of row i: empty without a key column or for a null cell.
  boost::optional<long long> RowKey(size_t i) const;
  // Enters row i's key in the index (nothing to do without a key column,
  // told inline: rows are appended through here one by one).
  void IndexRow(size_t i) {
    if (HasKeyColumn()) IndexKeyOf(i);
  }
  void IndexKeyOf(size_t i);
  // Erases the entry of row i's key, whatever row it names.
  void UnindexRow(size_t i);
  // Enters rows i.. in increasing order.
  void ReindexFrom(size_t i);
  // After rows were removed before `below` (rows from `below` on are
  // indexed again): every key in `removed` that lost its entry is given back
  // to the last earlier row that holds it, so that an equal key of an
  // earlier row stays findable.
  void RestoreKeys(const std::vector<long long>& removed, size_t below);
  // Whether the key name named a column when the format was installed (and
  // that position is still in the format). A set without one indexes no
  // column, even after its format grew in place: told without a call for
  // such a set, as rows are appended.
  bool HasKeyColumn() const { return key_column_ != kNoKeyColumn && key_column_ < format->Count(); }
  // Installs a new format (a column operation) and finds the key column in it.
  void SetFormat(std::shared_ptr<const RecordFormat> new_format);
  void SetKeyName(const std::wstring& name);
  const std::wstring& KeyName() const { return key_name_; }

  // A row in this format made from `r` (see RecordSet::AddRow).
  detail::RowPtr MakeRow(const Record& r) const {
    if (r.UsesFormatObject(format.get())) return Record::CopyRow(arena_, r, true, false);
    return MakeRowByNames(r);
  }
  detail::RowPtr MakeRow(Record&& r) const;
  // MakeRow for a record over another format: a new row whose fields take
  // the values of the record's fields of their names.
  detail::RowPtr MakeRowByNames(const Record& r) const;
  // A new row over this format, or over another one (a column operation's).
  detail::RowPtr NewRow() const { return NewRow(format); }
  detail::RowPtr NewRow(const std::shared_ptr<const RecordFormat>& row_format) const {
    return Record::NewRow(arena_, row_format);
  }

  // "Выход за границы набора данных. Запрошена строка %1%, всего строк %2%".
  [[noreturn]] void ThrowRowBounds(size_t row) const;
  void CheckRow(size_t row) const {
    if (row >= rows.size()) ThrowRowBounds(row);
  }

  std::shared_ptr<const RecordFormat> format;
  Rows rows;
  boost::mutex column_lock;
  std::map<long long, size_t> index;
  size_t position = 0;

 private:
  void FindKeyColumn();

  // Where new rows are placed (rows come and go on the owner's thread).
  mutable detail::RowArena arena_;
  static constexpr size_t kNoKeyColumn = static_cast<size_t>(-1);

  std::wstring key_name_;
  size_t key_column_ = kNoKeyColumn;  // the key name's column, when it names one
};

namespace detail {

// Raises a bounds error of record sets: logged, vuri::Exception subclass
// with `code` and the internal-error user message.
[[noreturn]] void ThrowRecordSetBounds(int code, const std::wstring& message);

}  // namespace detail
}  // namespace vuri
