#pragma once

// vuri::RecordSet: the library's in-memory table. An ordered list of rows,
// each a Record, all over one shared read-only RecordFormat, with a key
// column (and an index from key value to row), a metadata record, and the
// cursor face: a record set is an ICursor and can be built from one.
//
// Storage: the format, the rows, the key index and the cursor position live
// in one storage object (RSImpl) that copies of a record set share. Every
// changing operation first makes the storage its own (copy on write): the
// other sharers keep the old rows untouched. Rows are objects of their own
// (placed with their storage in the storage's row arena, row_arena.h),
// so a Record& handed out stays valid while other rows are inserted,
// removed, swapped or sorted, until that row is removed or this set's
// storage is copied away from or destroyed. Reading operations create the
// storage when it is absent (a default-built set costs nothing until used).
//
// Key index: when the key name names a column, the index maps the key value
// (the cell as long long; null cells have none) of every row that a row
// operation entered to that row's index. With equal key values the entry
// names the row entered last. A key cell changed through a row is seen only
// after SetKeyName re-indexes.
//
// Errors: bounds errors are vuri::Exception with code 0 ("Выход за границы
// набора данных. ..."), logged first; a failing operation leaves the set as
// it was, except where a comment says otherwise.
//
// Threads: not synchronised. Even reads change state (they create storage),
// so a record set, and every set sharing its storage, is used by one thread
// at a time. Sharing itself relies only on the atomic count of shared_ptr.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <map>
#include <type_traits>
#include <utility>
#include <memory>
#include <string>

#include <boost/optional.hpp>

#include "base/export.h"
#include "base/records/cursor.h"
#include "base/records/fld_fmt_kinds.h"
#include "base/records/record.h"
#include "base/strings/allocator.h"
#include "base/strings/enumerator.h"
#include "base/strings/function_view.h"
#include "base/strings/string_view.h"
#include "base/strings/stringify.h"

namespace vuri {

class RecordSet;
class TriFlags;
class FlagsMask;
class EnumInfo;
class ObjectId;
class RpcFile;
class HashTable;
class MixedArray;
struct BlobInfo;
class Binary;
struct PrecisionSetter;

namespace detail {

// How RecordSet::Get<T> reads a cell: T by value through IField::To<T>
// (char as signed char), T const& through IField::Ref<T> (which marks the
// value changed).
template <class T>
struct CellRead {
  static T Read(IField& f) { return f.To<T>(); }
};
template <>
struct CellRead<char> {
  static char Read(IField& f) { return static_cast<char>(f.To<signed char>()); }
};
template <class T>
struct CellRead<const T&> {
  static const T& Read(IField& f) { return f.Ref<T>(); }
};

// The field type code of the columns that RecordSet::InsCol<T> makes.
template <class T>
struct ColumnTypeOf;
#define VURI_COLUMN_TYPE_(T, code) \
  template <>                      \
  struct ColumnTypeOf<T> {         \
    static constexpr FieldType value = code; \
  }
VURI_COLUMN_TYPE_(bool, ftBool);
VURI_COLUMN_TYPE_(short, ftInt16);
VURI_COLUMN_TYPE_(int, ftInt32);
VURI_COLUMN_TYPE_(long long, ftInt64);
VURI_COLUMN_TYPE_(float, ftFloat);
VURI_COLUMN_TYPE_(double, ftDouble);
VURI_COLUMN_TYPE_(Decimal, ftMoney);
VURI_COLUMN_TYPE_(std::wstring, ftString);
VURI_COLUMN_TYPE_(TriFlags, ftFlags);
VURI_COLUMN_TYPE_(FlagsMask, ftFlagsMask);
VURI_COLUMN_TYPE_(EnumInfo, ftEnum);
VURI_COLUMN_TYPE_(Date, ftDate);
VURI_COLUMN_TYPE_(Time, ftTime);
VURI_COLUMN_TYPE_(DateTime, ftDateTime);
VURI_COLUMN_TYPE_(Binary, ftBinary);
VURI_COLUMN_TYPE_(BlobInfo, ftBlob);
VURI_COLUMN_TYPE_(Record, ftRecord);
VURI_COLUMN_TYPE_(RecordSet, ftRecordSet);
VURI_COLUMN_TYPE_(boost::uuids::uuid, ftUuid);
VURI_COLUMN_TYPE_(OptArray<long long>, ftInt64Array);
VURI_COLUMN_TYPE_(OptArray<std::wstring>, ftStringArray);
VURI_COLUMN_TYPE_(OptArray<short>, ftInt16Array);
VURI_COLUMN_TYPE_(OptArray<int>, ftInt32Array);
VURI_COLUMN_TYPE_(OptArray<bool>, ftBoolArray);
VURI_COLUMN_TYPE_(OptArray<Decimal>, ftMoneyArray);
VURI_COLUMN_TYPE_(OptArray<boost::uuids::uuid>, ftUuidArray);
VURI_COLUMN_TYPE_(OptArray<Date>, ftDateArray);
VURI_COLUMN_TYPE_(OptArray<Time>, ftTimeArray);
VURI_COLUMN_TYPE_(OptArray<DateTime>, ftDateTimeArray);
VURI_COLUMN_TYPE_(OptArray<float>, ftFloatArray);
VURI_COLUMN_TYPE_(OptArray<double>, ftDoubleArray);
VURI_COLUMN_TYPE_(ObjectId, ftObjectId);
VURI_COLUMN_TYPE_(RpcFile, ftRpcFile);
VURI_COLUMN_TYPE_(HashTable, ftAnyValue);
VURI_COLUMN_TYPE_(MixedArray, ftAnyValue);
VURI_COLUMN_TYPE_(AnyValue, ftAnyValue);
VURI_COLUMN_TYPE_(TimeInterval, ftTimeInterval);
VURI_COLUMN_TYPE_(OptArray<TimeInterval>, ftTimeIntervalArray);
#undef VURI_COLUMN_TYPE_

}  // namespace detail

// A row iterator: the pair (record set, row index). Dereferencing reads the
// row through the set's Row(). S is RecordSet or const RecordSet.
template <class S>
class Iterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = Record;
  using difference_type = std::ptrdiff_t;
  using reference = decltype(std::declval<S&>().Row(size_t{}));
  using pointer = std::remove_reference_t<reference>*;

  Iterator() = default;
  Iterator(S* set, size_t index) : set_(set), index_(index) {}
  // A mutable iterator converts to a const one.
  template <class O, class = std::enable_if_t<std::is_const<S>::value && !std::is_const<O>::value>>
  Iterator(const Iterator<O>& other) : set_(other.Set()), index_(other.Index()) {}  // NOLINT

  S* Set() const { return set_; }
  size_t Index() const { return index_; }
  reference operator*() const { return set_->Row(index_); }
  pointer operator->() const { return &set_->Row(index_); }
  Iterator& operator++() {
    ++index_;
    return *this;
  }
  Iterator operator++(int) {
    Iterator old = *this;
    ++index_;
    return old;
  }
  Iterator& operator--() {
    --index_;
    return *this;
  }
  Iterator& operator+=(difference_type n) {
    index_ += n;
    return *this;
  }
  Iterator operator+(difference_type n) const { return Iterator(set_, index_ + n); }
  difference_type operator-(const Iterator& other) const {
    return static_cast<difference_type>(index_) - static_cast<difference_type>(other.index_);
  }
  bool operator==(const Iterator& other) const { return set_ == other.set_ && index_ == other.index_; }
  bool operator!=(const Iterator& other) const { return !(*this == other); }
  bool operator<(const Iterator& other) const { return index_ < other.index_; }

 private:
  S* set_ = nullptr;
  size_t index_ = 0;
};

class VURI_EXPORT RecordSet : public ICursor {
 public:
  class RSImpl;
  using iterator = Iterator<RecordSet>;
  using const_iterator = Iterator<const RecordSet>;

  // Reserved metadata keys.
  static const std::wstring PATH_KEY;        // "__PATH__"
  static const std::wstring OUTCOME_KEY;     // "__OUTCOME__"
  static const std::wstring NAV_RESULT_KEY;  // "__NAV_RESULT__"

  // --- construction --------------------------------------------------------
  // Empty, without storage until first use.
  RecordSet();
  // Empty over `format` (null: a fresh empty format), keyed by `key_name`
  // (empty: no key).
  RecordSet(std::shared_ptr<const RecordFormat> format, const std::wstring& key_name);
  // Reads the cursor to its end: the cursor's format, a copy of every row,
  // every key entered. A null cursor throws "Ошибка конструирования списка
  // записей! Отсутствуют требуемые входные данные!".
  RecordSet(const std::shared_ptr<ICursor>& cursor, const std::wstring& key_name);
  // The same, reading `cursor` itself, which is left at its end.
  explicit RecordSet(ICursor& cursor, const std::wstring& key_name = std::wstring());
  // Shares the storage and the static cursor; copies the metadata record,
  // so that the copy's outcome record and path set are objects of its own.
  RecordSet(const RecordSet& other);
  RecordSet(RecordSet&& other) noexcept;
  RecordSet& operator=(const RecordSet& other);
  RecordSet& operator=(RecordSet&& other) noexcept;
  ~RecordSet() override;

  static RecordSet CreateObject(std::shared_ptr<const RecordFormat> format, const std::wstring& key_name);
  static std::shared_ptr<RecordSet> Create(std::shared_ptr<const RecordFormat> format, const std::wstring& key_name);
  static std::shared_ptr<RecordSet> Create(const std::shared_ptr<ICursor>& cursor, const std::wstring& key_name);
  // Reads a Clone() of `cursor`: the given cursor does not move.
  static std::shared_ptr<RecordSet> Create(ICursor& cursor, const std::wstring& key_name);
  static std::shared_ptr<RecordSet> MakeShared(const RecordSet& other) { return std::make_shared<RecordSet>(other); }
  // A new shared copy of this set (shares the storage until one changes).
  std::shared_ptr<RecordSet> Clone() const { return MakeShared(*this); }

  // --- sizes, format, rows -------------------------------------------------
  size_t Size() const;
  bool IsEmpty() const { return Size() == 0; }
  const std::shared_ptr<const RecordFormat>& Format() const;
  // The column of a name; an absent name throws FieldNameNotFoundException.
  size_t ColumnByName(StringView name) const;
  size_t ColumnByName(const std::wstring& name) const { return ColumnByName(StringView(name)); }
  // Room for `n` rows.
  void Reserve(size_t n);

  const Record& Row(size_t i) const;
  Record& Row(size_t i);
  const Record& operator[](size_t i) const { return Row(i); }
  Record& operator[](size_t i) { return Row(i); }
  Record& MutableRow(size_t i) { return Row(i); }
  // Copies the values of row i into `out`, whose format must equal the
  // set's ("Форматы записей не совпадают", code 1). Returns true.
  bool Row(size_t i, Record& out) const;

  // A new row with every field as a new record over the format starts it;
  // the key index is not touched.
  Record& AddRow();
  // A row made from `r`: a copy when r has the set's format object, else
  // matched by field name (a field the set lacks throws and adds nothing).
  Record& AddRow(const Record& r);
  // The same, taking over r's data when r has the set's format object.
  Record& AddRow(Record&& r);
  // Before row i (i == Size() appends).
  Record& InsRow(size_t i);
  Record& InsRow(size_t i, const Record& r);
  Record& InsRow(size_t i, Record&& r);
  Record& InsRow(size_t i, std::unique_ptr<Record> r);

  void DelRow(size_t i);
  void DelRow(const iterator& it);
  void DelRow(const const_iterator& it);
  // Removes the row that is this very object ("Ошибка удаления записи:
  // запись не принадлежит данному набору." when none is).
  void DelRow(Record& row);
  // Rows [from, to).
  void DelRows(size_t from, size_t to);
  void DelRows(const iterator& from, const iterator& to);
  void DelRows(const const_iterator& from, const const_iterator& to);
  void SwapRows(size_t i, size_t j);
  // Removes every row and empties the key index; format, key name and
  // metadata stay.
  void Clear();
  // Appends copies of the other set's rows, matching columns by name; every
  // column of this set must exist in the other.
  void Extend(const RecordSet& other);
  // Same format (column by column) and equal rows; keys, positions and
  // metadata are not compared.
  bool operator==(const RecordSet& other) const;
  bool operator!=(const RecordSet& other) const { return !(*this == other); }
  // Whether the two sets hold one storage (a copy until one changes).
  bool SharesRowsWith(const RecordSet& other) const;

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, Size()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, Size()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  iterator Begin() { return begin(); }
  iterator End() { return end(); }
  const_iterator Begin() const { return begin(); }
  const_iterator End() const { return end(); }

  // --- cells ---------------------------------------------------------------
  // A cell is field `column` of row `row`. The row is tested first ("...
  // Запрошена строка ..."), then the column ("Выход за границы набора
  // данных. Запрошен столбец %1%, всего столбцов %2%"), both code 0; a
  // column name the format lacks throws FieldNameNotFoundException before
  // the row is tested. Readers do not detach shared storage; writers do.
  // No cell operation touches the key index.
  template <class T>
  T Get(size_t row, size_t column) const {
    return detail::CellRead<T>::Read(CellField(row, column));
  }
  template <class T>
  T Get(size_t row, const std::wstring& column) const {
    const size_t c = ColumnByName(StringView(column));
    return Get<T>(row, c);
  }
  // Writes the cell's value to `out` (IField::WriteTo); false, writing
  // nothing, for a cell without value.
  bool Get(size_t row, size_t column, std::ostream& out) const;
  bool Get(size_t row, const std::wstring& column, std::ostream& out) const {
    const size_t c = ColumnByName(StringView(column));
    return Get(row, c, out);
  }
  // The same, called as Get<std::ostream>(row, column, out).
  template <class T>
  std::enable_if_t<std::is_same<T, std::ostream>::value, bool> Get(size_t row, size_t column, T& out) const {
    return Get(row, column, static_cast<std::ostream&>(out));
  }
  template <class T>
  std::enable_if_t<std::is_same<T, std::ostream>::value, bool> Get(size_t row, const std::wstring& column,
                                                                    T& out) const {
    return Get(row, column, static_cast<std::ostream&>(out));
  }
  // The nested record set of a cell, the cell's own pointer (the const form
  // leaves shared storage shared); the nested record itself.
  std::shared_ptr<RecordSet> Child(size_t row, size_t column) const {
    return CellField(row, column).Ref<std::shared_ptr<RecordSet>>();
  }
  std::shared_ptr<RecordSet> Child(size_t row, size_t column) {
    return MutableCell(row, column).Ref<std::shared_ptr<RecordSet>>();
  }
  std::shared_ptr<RecordSet> Child(size_t row, const std::wstring& column) const {
    return Child(row, ColumnByName(StringView(column)));
  }
  std::shared_ptr<RecordSet> Child(size_t row, const std::wstring& column) {
    MutableImpl();
    return Child(row, ColumnByName(StringView(column)));
  }
  const Record& NestedRec(size_t row, size_t column) const { return CellField(row, column).Ref<Record>(); }
  const Record& NestedRec(size_t row, const std::wstring& column) const {
    return NestedRec(row, ColumnByName(StringView(column)));
  }
  bool IsNull(size_t row, size_t column) const { return CellField(row, column).IsNull(); }
  bool IsUndefined(size_t row, size_t column) const { return CellField(row, column).IsUndefined(); }
  bool IsContainValue(size_t row, size_t column) const { return CellField(row, column).ContainsValue(); }
  bool IsNull(size_t row, const std::wstring& column) const { return IsNull(row, ColumnByName(StringView(column))); }
  bool IsUndefined(size_t row, const std::wstring& column) const {
    return IsUndefined(row, ColumnByName(StringView(column)));
  }
  bool IsContainValue(size_t row, const std::wstring& column) const {
    return IsContainValue(row, ColumnByName(StringView(column)));
  }

  // Writers: assign the value to the cell (converting as the field does)
  // and return the set, so writes chain.
  template <class V>
  RecordSet& operator()(size_t row, size_t column, const V& value) {
    MutableCell(row, column).From(value);
    return *this;
  }
  RecordSet& operator()(size_t row, size_t column, std::nullptr_t);
  RecordSet& operator()(size_t row, size_t column, const IField& value);
  RecordSet& operator()(size_t row, size_t column, std::istream& in);
  // A null pointer is empty text.
  RecordSet& operator()(size_t row, size_t column, const wchar_t* text);
  RecordSet& operator()(size_t row, size_t column, StringView text);
  RecordSet& operator()(size_t row, size_t column, const std::wstring& text) {
    return (*this)(row, column, StringView(text));
  }
  template <class C, class V, class = std::enable_if_t<std::is_same<C, std::wstring>::value>>
  RecordSet& operator()(size_t row, const C& column, V&& value) {
    MutableImpl();
    const size_t c = ColumnByName(StringView(column));
    return (*this)(row, c, std::forward<V>(value));
  }

  // --- columns -------------------------------------------------------------
  // Each builds the new format and rows beside the old ones and installs
  // them at the end: a failure leaves the set as it was. Keys, key index
  // and row order are not touched.

  // Inserts a column of T's type at `position` (Format()->Count() appends;
  // beyond it is a bounds error); existing rows get NULL there. Returns the
  // position.
  template <class T>
  size_t InsCol(size_t position, const std::wstring& name, int flags) {
    return InsertColumn(position, name, detail::ColumnTypeOf<T>::value, flags, nullptr, nullptr);
  }
  template <class T>
  size_t AddCol(const std::wstring& name, int flags) {
    return InsCol<T>(Format()->Count(), name, flags);
  }
  // Flags (TriFlags) and enumeration (EnumInfo) columns with value names.
  template <class T>
  size_t InsCol(size_t position, const std::wstring& name, FieldDictionary names, int flags) {
    return InsertColumn(position, name, detail::ColumnTypeOf<T>::value, flags, &names, nullptr);
  }
  template <class T>
  size_t AddCol(const std::wstring& name, FieldDictionary names, int flags) {
    return InsCol<T>(Format()->Count(), name, std::move(names), flags);
  }
  // Money (Decimal) and money-array columns of a precision.
  template <class T>
  size_t AddCol(const std::wstring& name, const PrecisionSetter& precision, int flags) {
    return InsertColumn(Format()->Count(), name, detail::ColumnTypeOf<T>::value, flags, nullptr, &precision);
  }
  // Deletes the columns of these indexes or names (order and repeats do not
  // matter; every name and index is checked before anything changes).
  void DelCol(size_t column);
  void DelCol(const ArrayView<const unsigned long>& columns);
  void DelCol(const ArrayView<unsigned long>& columns);
  void DelCol(const std::vector<unsigned long>& columns);
  void DelCol(IEnumerator<unsigned long>& columns);
  void DelCol(const std::wstring& name);
  void DelCol(const StringView& name);
  void DelCol(const std::vector<std::wstring>& names);
  void DelCol(IEnumerator<StringView>& names);
  // Replaces the column's format by a copy of `format` (moved last, values
  // converted, renamed when the format's name differs).
  void ChangeColumnFormat(const std::wstring& name, const IFldFormat& format);
  // Moves every row to `format`: fields paired by name, or through
  // `renames` (current name -> new name); values converted; unpaired new
  // fields start as a new record starts them. Returns true.
  bool Migrate(std::shared_ptr<const RecordFormat> format,
               const std::map<std::wstring, std::wstring>& renames = std::map<std::wstring, std::wstring>());

  // --- keys ----------------------------------------------------------------
  const std::wstring& KeyName() const;
  const std::wstring& KeyColumn() const { return KeyName(); }
  // Stores the name and re-indexes every row.
  void SetKeyName(const std::wstring& name);
  // The row of a key value. No key name: "Поле ключа записи не задано для
  // данной выборки."; no such row: "Не найдена запись в выборке по
  // указанному ключу: ..." (both unlogged, code -1).
  const Record& RowByKey(long long key) const;
  Record& RowByKey(long long key);
  size_t IndexByKey(long long key) const;
  // Null / empty when the index has no entry (an empty key name throws).
  const Record* TryFindRowByKey(long long key) const;
  Record* TryFindRowByKey(long long key);
  boost::optional<size_t> TryFindIndexByKey(long long key) const;

  // --- metadata ------------------------------------------------------------
  const Record& Metadata() const { return metadata_; }
  // The item of a key ("Передан пустой ключ метаданных", "Метаданные с
  // ключом "..." не заданы").
  const IField& MetadataItem(const std::wstring& key) const;
  // Checks the key and removes its item.
  void CheckMetadata(const StringView& key);
  // The metadata becomes a copy of `metadata` owning a copy of its format.
  void SetMetadata(const Record& metadata);
  // Adds or replaces one item: key, type and value from the field.
  void SetMetadata(const IField& item);
  // The reserved items. Path: a fresh cursor over the stored path set (null
  // without one); setting reads the cursor to its end, null removes it.
  std::shared_ptr<ICursor> Path() const;
  void SetPath(const std::shared_ptr<ICursor>& path);
  // Outcome: the stored record, shared with the caller who set it (copies
  // of the set hold their own copies); null removes it.
  std::shared_ptr<Record> Outcome() const;
  void SetOutcome(const std::shared_ptr<Record>& outcome);
  // The navigation result of a list query (the default one without it).
  dbi::NavigationResult NavResult() const;
  void SetNavResult(const dbi::NavigationResult& result);

  // --- sorting, filtering, grouping ----------------------------------------
  // Sorts the rows ascending by `less`, then re-indexes. Each comparison
  // asks less(a, b) and less(b, a); both true throws "Противоречивая
  // сравнивающая функция.". The rows are ordered on the side and installed
  // only when the sort completes, so a throwing comparison leaves the rows
  // and the key index as they were.
  void SortRows(bool (*less)(const Record&, const Record&));
  void SortRowsFunc(const std::function<bool(const Record&, const Record&)>& less);
  // A new set (this format and key name) with copies of the rows whose
  // cells equal the pattern's fields by name (a null field matches null
  // cells). A pattern field the set lacks gives no rows. Bit 0 of
  // `options`: the result carries a copy of the metadata.
  RecordSet Filter(const Record& pattern, int options) const;
  // In place: removes every row for which `keep` is false.
  void Filter(FunctionView<bool(const Record&)> keep);
  // A new set (this format, no key name, copied metadata) with copies of
  // the rows for which `keep` is true.
  RecordSet FilterCopy(FunctionView<bool(const Record&)> keep) const;
  // Groups the rows by the group columns: one row per group, in the order
  // groups first occur, with the group cells and in `result_name` an array
  // of the value column's cells (null cells as empty elements).
  RecordSet ArrayAggregateImpl(IEnumerator<StringView>& groups, const StringView& value_name,
                               const StringView& result_name) const;
  // Groups the rows by the group columns: one row per group, in the order
  // groups first occur, with the group cells and in `result_name` a nested
  // record set of the value columns (every other column when `values` is
  // null) of the group's rows, in order.
  RecordSet AggregateImpl(IEnumerator<StringView>& groups, const StringView& result_name,
                          IEnumerator<StringView>* values) const;

  // --- cursors -------------------------------------------------------------
  // A new cursor over a snapshot of the rows as they are now.
  std::shared_ptr<ICursor> Cursor() const;
  // One such cursor made on first call and shared by every later caller
  // (and by the copies of this set).
  std::shared_ptr<ICursor> StaticCursor() const;

  unsigned long CurrentAvailableRows() const override { return static_cast<unsigned long>(Size()); }
  const RecordSet* InnerRecordSet() const override { return this; }
  virtual void RenameField(const std::wstring& old_name, const std::wstring& new_name);

 protected:
  bool ImplIsEmpty() const override { return IsEmpty(); }
  bool ImplNext() override;
  // Row (position - 1), or row 0 before the first Next.
  const Record& ImplData() const override;
  std::shared_ptr<const RecordFormat> ImplFormat() const override { return Format(); }
  std::shared_ptr<ICursor> ImplClone() const override { return Cursor(); }

 private:
  friend class detail::MemoryAhead;
  const RSImpl& Impl() const;
  // The storage for change: created, or copied away from other sharers.
  RSImpl& MutableImpl();
  // MutableImpl for a storage that is missing or shared.
  RSImpl& MakeImplOwn();
  size_t InsertColumn(size_t position, const std::wstring& name, FieldType type, int flags,
                      FieldDictionary* names, const PrecisionSetter* precision);
  // `columns` strictly ascending.
  void DeleteColumns(const ArrayView<const unsigned long>& columns);
  // The field of a cell, after the row and column bounds tests.
  IField& CellField(size_t row, size_t column) const;
  IField& MutableCell(size_t row, size_t column);
  void CheckIterator(const RecordSet* owner, const wchar_t* message) const;

  mutable std::shared_ptr<RSImpl> impl_;
  Record metadata_;
  mutable std::shared_ptr<ICursor> static_cursor_;
};

// "[" then the rows' texts separated by ", ", then "]".
namespace detail {
// Nested values read by value: a new record (own format) or a new record set
// sharing the cell's rows until one side writes; an empty pointer stays empty.
template <>
struct CellRead<std::shared_ptr<Record>> {
  static std::shared_ptr<Record> Read(IField& f) {
    return std::make_shared<Record>(f.Ref<Record>(), false, nullptr, true, nullptr);
  }
};
template <>
struct CellRead<std::shared_ptr<RecordSet>> {
  static std::shared_ptr<RecordSet> Read(IField& f) {
    const std::shared_ptr<RecordSet>& nested = f.Ref<std::shared_ptr<RecordSet>>();
    return nested ? std::make_shared<RecordSet>(*nested) : nullptr;
  }
};
}  // namespace detail

template <>
struct VURI_EXPORT Stringify<RecordSet> {
  static void ToString(const Allocator<wchar_t>& a, const RecordSet& set);
};

VURI_EXPORT std::wstring ToString(const RecordSet& set);

}  // namespace vuri
