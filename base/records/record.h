#pragma once

// vuri::Record: an ordered list of named, typed fields laid out by a
// RecordFormat, each reached through IField.
//
// Storage: a record holds its fields through a shared Record::Data (the
// format, one field per field format, one block with all values). Copies
// share the Data until one of them changes (copy on write: every changing
// operation first makes the Data its own, copying it with its own copy of
// the format when another record also holds it). Field references taken
// from a record stay valid until its field list changes or it moves to a
// private Data.
//
// Nested objects: a field of a nested record or record set holds a shared
// pointer that even a const reader can follow and change through. So a
// Data that holds such a field is never shared between records: a copy of
// it is made at once, and every copy of a Data gives its nested records and
// record sets objects of their own (a nested record set as a copy sharing
// its rows until one side changes).
//
// Own format: a record built without a format, from a changeable format, or
// with the format copy flag owns its format and may add, remove, rename and
// reserve fields; one built over a shared read-only format may only change
// values (RecordMustOwnFormatException "Запись должна иметь собственный
// формат для добавления записей!").
//
// Threads: the shared Data is counted atomically, so records sharing it may
// be used on different threads; one record object is used by one thread at
// a time, also for reading (a moved-from record creates its Data on read).

#include <cstddef>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <boost/optional.hpp>

#include "base/export.h"
#include "base/records/field_array.h"
#include "base/records/field_impl.h"
#include "base/records/index_iterator.h"
#include "base/records/record_format.h"
#include "base/records/row_arena.h"
#include "base/strings/allocator.h"
#include "base/strings/function_view.h"
#include "base/strings/stringify.h"

namespace vuri {

// The read-only record: its fields by index, the index of a name.
class VURI_EXPORT IRecordView {
 public:
  virtual ~IRecordView();
  // An index not below FieldsCount() throws IndexOutOfBoundsException
  // "Индекс поля вышел за границу: %1% >= %2%".
  const IField& At(size_t i) const;
  // An absent name throws FieldNotFoundException "Ошибка! Имя поля "%1%" не
  // найдено в результате запроса к БД!".
  const IField& At(const StringView& name) const;
  boost::optional<size_t> IndexOf(const StringView& name) const { return IndexOfImpl(name); }
  size_t FieldsCount() const { return FieldsCountImpl(); }

 protected:
  virtual const IField& AtImpl(size_t i) const = 0;
  // By default the first field whose name equals `name` exactly.
  virtual boost::optional<size_t> IndexOfImpl(const StringView& name) const;
  virtual size_t FieldsCountImpl() const = 0;
};

class VURI_EXPORT Record : public IRecordView {
 public:
  // The field storage of a record: the format, one field per field format
  // bound to it, and one block with all values (slots of ValueSlotSize in
  // field order).
  class VURI_EXPORT Data {
    struct Tail;

   public:
    // A Data whose fields and value block share its own allocation (the
    // constructors below allocate them apart); the arguments are those of
    // the constructors with the same parameters.
    static std::shared_ptr<Data> Create(const std::shared_ptr<const RecordFormat>& format, bool copy);
    static std::shared_ptr<Data> Create(const Data& other, bool copy);

    // An own, new, empty format.
    Data();
    // The format shared, or a private deep copy of it when `copy`.
    Data(const std::shared_ptr<const RecordFormat>& format, bool copy, void* unused = nullptr);
    // The format taken as the storage's own.
    explicit Data(std::shared_ptr<RecordFormat>&& format);
    // A copy of the other's values over its format (shared, or a private
    // copy when `copy`).
    Data(const Data& other, bool copy, void* unused = nullptr);
    // The constructors of Create, building into the room that `tail`
    // describes (only Create can make one).
    Data(const Tail& tail, const std::shared_ptr<const RecordFormat>& format, bool copy);
    Data(const Tail& tail, const Data& other, bool copy);
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    ~Data();

    size_t Count() const;
    size_t Size() const;
    // The field at `i`; an index not below Count() throws.
    IField& operator[](size_t i) {
      if (i >= fields_.size()) ThrowFieldIndex(i);
      return fields_[i];
    }
    const IField& operator[](size_t i) const {
      if (i >= fields_.size()) ThrowFieldIndex(i);
      return fields_[i];
    }
    IField& operator[](const StringView& name) { return (*this)[IndexByName(name)]; }
    const IField& operator[](const StringView& name) const { return (*this)[IndexByName(name)]; }
    size_t IndexByName(const StringView& name) const { return format_->IndexByName(name); }
    template <class S, class = std::enable_if_t<detail::IsTerminatedName<S>::value>>
    size_t IndexByName(const S& name) const {
      return format_->IndexByName(name);
    }
    FieldType TypeOf(size_t i) const;
    const std::wstring& FieldName(size_t i) const;
    std::shared_ptr<const RecordFormat> Format() const { return format_; }
    std::shared_ptr<RecordFormat> OwnFormat() const { return format_; }
    const RecordFormat& FormatRef() const { return *format_; }
    bool IsOwnFormat() const { return own_format_; }
    // Whether a field is of the nested record or record-set type (whose
    // objects copies of the record must not share).
    bool HoldsNestedObjects() const;
    void AssertOwnFormat() const;
    void CopyOwnFormat();
    void SetFormatSameTypes(const std::shared_ptr<const RecordFormat>& format);

    IField& AppendField(const IFldFormat& format);
    IField& AppendField(const StringView& name, FieldType type, int flags);
    IField& AppendField(const StringView& name, FieldType type, FieldDictionary dictionary, int flags);
    IField& AppendField(const StringView& name, FieldType type, const StringView& linked_table, int flags);
    IField& AppendField(const StringView& name, FieldType type, const PrecisionSetter& precision, int flags);
    IField& AppendField(const StringView& name, FieldType type, std::shared_ptr<const RecordFormat> nested, int flags);
    IField& AppendField(const StringView& name, FieldType type, std::shared_ptr<RecordFormat>&& nested, int flags);
    IField& OneMoreField();
    void RenameField(const StringView& old_name, const StringView& new_name);
    // `indexes` strictly ascending.
    void Remove(const std::vector<size_t>& indexes);
    IField& SetPrecision(size_t i, int precision);
    // Room for `n` fields in the own format; the fields are bound again.
    void ReserveFormat(size_t n);
    // By position when the formats are equal, else by name; fields without
    // a counterpart keep their values.
    void CopyFieldsFrom(const Data& other);
    bool Equal(const Data& other) const;
    const std::wstring& Object() const;
    void SetObject(const StringView& name);
    void ForEachField(FunctionView<void(IField&)> visit);
    void ForEachField(FunctionView<void(const IField&)> visit) const;
    void RestoreFieldsFormat(size_t from);

   private:
    friend class Record;
    friend class detail::MemoryAhead;
    // A row record over `format` (a copy of `other`), built with its Data in
    // one block of `arena`'s memory.
    static detail::RowPtr PlaceRow(detail::RowArena& arena, const std::shared_ptr<const RecordFormat>* format,
                                   const Data* other, bool copy);
    // `tail` null: the value block and the fields on the heap.
    void Initialize(const RecordFormat& format, const Tail* tail);
    void CopyValues(const Data& other, const Tail* tail);
    // CopyValues for fields laid out by `layout` (the format's, current),
    // into the value block at `bytes`. Inline, defined where the Data's
    // copies are made (record_data.cpp), the only place that calls it.
    inline void CopyValuesByLayout(const Data& other, const detail::RowLayout& layout, unsigned char* bytes);
    // The same, field by field from `format` (equal to the other's).
    void CopyValuesOneByOne(const Data& other, const RecordFormat& format, unsigned char* bytes);
    // The field list's room and the value block: the tail's, or a new block
    // of `value_bytes` on the heap.
    unsigned char* AttachStorage(const Tail* tail, size_t value_bytes);
    [[noreturn]] void ThrowFieldIndex(size_t i) const;
    // The own format, ready to change: refused (RecordMustOwnFormatException)
    // when the storage does not own it, replaced by a private copy while
    // anything else holds it.
    RecordFormat& FormatForChange();
    void UnshareFormat();

    std::unique_ptr<std::max_align_t[]> values_;  // the value block, unless it is in the tail
    detail::FieldArray fields_;
    std::shared_ptr<RecordFormat> format_;
    std::unique_ptr<std::wstring> object_;
    bool own_format_ = false;
  };

  // A position in a record's fields: {index, record}. Dereferencing gives
  // the field as operator[] does (the changeable iterator through the
  // changeable access); two iterators are equal when both the indexes and
  // the records are.
  template <class RecordT, class FieldT>
  class BasicIterator : public detail::IndexIterator<BasicIterator<RecordT, FieldT>, RecordT, FieldT> {
    using Base = detail::IndexIterator<BasicIterator<RecordT, FieldT>, RecordT, FieldT>;

   public:
    BasicIterator() = default;
    BasicIterator(size_t index, RecordT* record) : Base(record, index) {}
    const std::wstring& FieldName() const { return this->Container()->FieldName(this->Index()); }
  };
  using Iterator = BasicIterator<Record, IField>;
  using ConstIterator = BasicIterator<const Record, const IField>;

  // The nested values that a record keeps apart from a storage it shares.
  // This record never shares a storage that holds nested records or record
  // sets (a copy gets its own storage with nested objects of its own at
  // once), so no record has a map: the copyable operations below keep their
  // call forms and CloneCopyable gives none.
  class VURI_EXPORT FieldMap {};

  Record();
  explicit Record(const std::vector<std::unique_ptr<IFldFormat>>& formats);
  Record(const std::shared_ptr<const RecordFormat>& format, void* unused = nullptr, bool copy_format = false,
         void* unused2 = nullptr);
  Record(std::shared_ptr<RecordFormat>&& format, void* unused = nullptr);
  Record(const Record& other, bool deep, void* unused, bool copy_format, void* unused2);
  Record(const Record& other) : Record(other, false, nullptr, true, nullptr) {}
  // Shares the other's storage (a storage with nested values is copied over
  // the same format instead); `format` plays no part.
  Record(const Record& other, const std::shared_ptr<const RecordFormat>& format);
  Record(Record&& other) noexcept;
  // Always a private deep copy owning a copy of the format.
  Record& operator=(const Record& other);
  Record& operator=(Record&& other) noexcept;
  ~Record() override;

  // The rows of a record set's storage, placed with their storage in
  // `arena`'s memory: a new record over `format` (as Record(format)), and a
  // copy of `other` (as Record(other, deep, nullptr, copy_format, nullptr)).
  static detail::RowPtr NewRow(detail::RowArena& arena, const std::shared_ptr<const RecordFormat>& format);
  static detail::RowPtr CopyRow(detail::RowArena& arena, const Record& other, bool deep, bool copy_format) {
    const Data& source = other.ConstData();
    if (!deep && source.IsOwnFormat() && !source.HoldsNestedObjects()) return ShareRow(arena, other);
    return Data::PlaceRow(arena, nullptr, &source, copy_format);
  }

  void Reset(const std::shared_ptr<const RecordFormat>& format, void* unused = nullptr, bool copy_format = false,
             void* unused2 = nullptr);
  void Reset(std::shared_ptr<RecordFormat>&& format, void* unused = nullptr);
  void Reset(const Record& other, bool deep, void* unused, bool copy_format, void* unused2);

  size_t Count() const;
  size_t Size() const;
  std::shared_ptr<const RecordFormat> Format() const;
  std::shared_ptr<RecordFormat> OwnFormat();
  bool IsOwnFormat() const;
  const IField& operator[](size_t i) const { return ConstData()[i]; }
  IField& operator[](size_t i) { return MutableData()[i]; }
  const IField& operator[](const StringView& name) const { return (*this)[IndexByName(name)]; }
  IField& operator[](const StringView& name) { return (*this)[IndexByName(name)]; }
  const IField& operator[](const std::wstring& name) const { return (*this)[StringView(name)]; }
  IField& operator[](const std::wstring& name) { return (*this)[StringView(name)]; }
  size_t IndexByName(const StringView& name) const { return ConstData().IndexByName(name); }
  size_t IndexByName(const std::wstring& name) const { return IndexByName(StringView(name)); }
  template <class S, class = std::enable_if_t<detail::IsTerminatedName<S>::value>>
  size_t IndexByName(const S& name) const {
    return ConstData().IndexByName(name);
  }
  // Names as character pointers and literals (a template, so that a literal
  // 0 is an index).
  template <class S, class = std::enable_if_t<detail::IsTerminatedName<S>::value>>
  const IField& operator[](const S& name) const {
    const Data& data = ConstData();
    return data[data.IndexByName(name)];
  }
  template <class S, class = std::enable_if_t<detail::IsTerminatedName<S>::value>>
  IField& operator[](const S& name) {
    return (*this)[IndexByName(name)];
  }
  Iterator Begin() { return Iterator(0, this); }
  Iterator End() { return Iterator(Count(), this); }
  ConstIterator Begin() const { return ConstIterator(0, this); }
  ConstIterator End() const { return ConstIterator(Count(), this); }
  Iterator begin() { return Begin(); }
  Iterator end() { return End(); }
  ConstIterator begin() const { return Begin(); }
  ConstIterator end() const { return End(); }
  ConstIterator cbegin() const { return Begin(); }
  ConstIterator cend() const { return End(); }
  const IField* TestField(const StringView& name) const;
  IField* TestField(const StringView& name);
  const IField* TestFieldNotNull(const StringView& name) const;
  FieldType TypeOf(size_t i) const;
  FieldType TypeOf(const StringView& name) const { return TypeOf(IndexByName(name)); }
  const std::wstring& FieldName(size_t i) const;
  // The nested format of a record or record-set field (IFldFormat::
  // NestedRecFormat); no copy on write.
  std::shared_ptr<const RecordFormat> NestedRecFormat(const std::wstring& name) const;
  // Its changeable form: empty unless the nested format was given as
  // changeable. Makes the storage the record's own first.
  std::shared_ptr<RecordFormat> OwnNestedRecFormat(const std::wstring& name);
  const std::wstring& Object() const;
  void SetObject(const StringView& name);

  IField& AppendField(const IFldFormat& format);
  IField& AppendField(const StringView& name, FieldType type, int flags = 0);
  IField& AppendField(const std::wstring& name, FieldType type, int flags = 0) {
    return AppendField(StringView(name), type, flags);
  }
  IField& AppendField(const wchar_t* name, FieldType type, int flags = 0) {
    return AppendField(StringView(name), type, flags);
  }
  IField& AppendField(const StringView& name, FieldType type, FieldDictionary dictionary, int flags);
  // The field's default value given as text, converted as an assignment of
  // text converts it (a text the type refuses leaves the record unchanged).
  IField& AppendField(const std::wstring& name, FieldType type, const std::wstring& default_text, int flags);
  IField& AppendField(const std::wstring& name, FieldType type, std::shared_ptr<const RecordFormat> nested,
                      int flags);
  // The field format keeps the nested format changeable as well.
  IField& AppendField(const std::wstring& name, FieldType type, std::shared_ptr<RecordFormat>&& nested, int flags);
  IField& AppendField(const StringView& name, FieldType type, const PrecisionSetter& precision, int flags);
  // `field` was just appended; nested values need no registration here
  // (see FieldMap), so it is returned as it is.
  IField& AppendCopyableField(IField& field) { return field; }
  void ResetCopyable(const std::shared_ptr<const RecordFormat>& format) { (void)format; }
  std::unique_ptr<FieldMap> CloneCopyable(bool copy_format) const {
    (void)copy_format;
    return nullptr;
  }
  IField& AddBoolean(const std::wstring& name, bool v);
  IField& AddInt8(const std::wstring& name, signed char v);
  IField& AddInt16(const std::wstring& name, short v);
  IField& AddInt32(const std::wstring& name, int v);
  IField& AddInt64(const std::wstring& name, long long v);
  IField& AddFloat(const std::wstring& name, float v);
  IField& AddDouble(const std::wstring& name, double v);
  IField& AddString(const std::wstring& name, const std::wstring& v);
  IField& AddString(const StringView& name, const StringView& v);
  IField& AddString(const wchar_t* name, const wchar_t* v) { return AddString(StringView(name), StringView(v)); }
  IField& AddFlags(const std::wstring& name, FieldDictionary names, const TriFlags& v);
  IField& AddDate(const std::wstring& name, const Date& v);
  IField& AddTime(const std::wstring& name, const Time& v);
  IField& AddDateTime(const std::wstring& name, const DateTime& v);
  IField& AddTimeInterval(const std::wstring& name, const TimeInterval& v);
  IField& AddUuid(const std::wstring& name, const boost::uuids::uuid& v);
  IField& AddObjectId(const std::wstring& name, const ObjectId& v);

  void Remove(size_t i) { Remove(std::vector<size_t>{i}); }
  void Remove(const StringView& name) { Remove(IndexByName(name)); }
  void Remove(const std::wstring& name) { Remove(StringView(name)); }
  template <class C, class = std::enable_if_t<std::is_same<C, wchar_t>::value>>
  void Remove(const C* name) {
    Remove(StringView(name));
  }
  void Remove(const ArrayView<size_t>& indexes) { Remove(std::vector<size_t>(indexes.begin(), indexes.end())); }
  void Remove(const std::vector<size_t>& indexes);
  void Remove(const std::vector<std::wstring>& names);
  void Remove(IEnumerator<size_t>& indexes);
  void Remove(IEnumerator<StringView>& names);
  void RemoveIfPresent(size_t i);
  void RemoveIfPresent(const StringView& name);
  void RemoveIfPresent(const std::vector<size_t>& indexes);
  void RemoveIfPresent(const std::vector<StringView>& names);
  void RemoveIfPresent(IEnumerator<size_t>& indexes);
  void RemoveIfPresent(IEnumerator<StringView>& names);
  void RenameField(const StringView& old_name, const StringView& new_name);
  void RenameField(const std::wstring& old_name, const std::wstring& new_name) {
    RenameField(StringView(old_name), StringView(new_name));
  }
  void RenameField(const wchar_t* old_name, const wchar_t* new_name) {
    RenameField(StringView(old_name), StringView(new_name));
  }
  IField& SetPrecision(size_t i, int precision);
  IField& SetPrecision(const StringView& name, int precision) { return SetPrecision(IndexByName(name), precision); }
  // Room for `n` fields; refused (RecordMustOwnFormatException) for a
  // record over a shared format.
  void Reserve(size_t n);
  void SetFormatSameTypes(const std::shared_ptr<RecordFormat>& format);
  void CopyOwnFormat();
  // The last appended field's format takes a copy of `value` as its
  // default, then the field is assigned from it.
  void SetAppendedDefaultValue(IField& field, const IField& value);
  void CopyFrom(const Record& other);
  void From(const Record& other) { CopyFrom(other); }
  void ForEachField(FunctionView<void(IField&)> visit);
  void ForEachField(FunctionView<void(const IField&)> visit) const;
  // The fields of `a` in its order, then those only `b` has; a field in
  // both takes b's format and value (with only_not_null: unless b's is null).
  static Record MergeRecords(const Record& a, const Record& b, bool only_not_null);
  void MergeWith(const Record& b, bool only_not_null);

  bool operator==(const Record& other) const;
  // The record's text (vuri::ToString below).
  std::wstring ToString() const;
  bool operator!=(const Record& other) const { return !(*this == other); }

  // Whether the record's fields are laid out by `format` itself (that
  // object, not an equal one).
  bool UsesFormatObject(const RecordFormat* format) const { return &ConstData().FormatRef() == format; }

  // Whether the two records hold one storage (a copy until one changes).
  bool SharesStorageWith(const Record& other) const { return data_ != nullptr && data_ == other.data_; }

 protected:
  const IField& AtImpl(size_t i) const override { return (*this)[i]; }
  boost::optional<size_t> IndexOfImpl(const StringView& name) const override;
  size_t FieldsCountImpl() const override { return Count(); }

 private:
  friend class detail::MemoryAhead;
  // The data for change: created when missing, copied when shared.
  Data& MutableData() {
    if (!data_ || data_.use_count() > 1) DetachData();
    return *data_;
  }
  // The data for reading: created (empty, own format) when missing.
  const Data& ConstData() const {
    if (!data_) CreateData();
    return *data_;
  }
  void DetachData();
  void CreateData() const;
  // A row of `arena` sharing the other's storage (CopyRow).
  static detail::RowPtr ShareRow(detail::RowArena& arena, const Record& other);
  explicit Record(std::shared_ptr<Data>&& data) noexcept : data_(std::move(data)) {}

  mutable std::shared_ptr<Data> data_;
};

namespace detail {
// Replaces the nested record or record set that `field` holds (type 20 or
// 21, not null) by a copy of its own; other fields are left alone. For
// values just copied from another record.
void GiveNestedValueItsOwnObject(IField& field);
}  // namespace detail

// "{}" for a record without fields, else "{name: value, ...}": null values
// as null, float fields by the float text, strings and XML quoted (a double
// quote inside preceded by a backslash), arrays in brackets.
template <>
struct VURI_EXPORT Stringify<Record> {
  static void ToString(const Allocator<wchar_t>& a, const Record& record);
};

VURI_EXPORT std::wstring ToString(const Record& record);
// The text of the record the pointer holds; the pointer must hold one.
VURI_EXPORT std::wstring ToString(const std::shared_ptr<Record>& record);
// The record's text, or "null" for an empty pointer, in CP1251 (a character
// that CP1251 lacks throws the codec's error before anything is written).
VURI_EXPORT std::ostream& operator<<(std::ostream& out, const std::shared_ptr<Record>& record);

// Reads the value of a record view's first field as T (IFieldView::GetValue);
// a view without fields fails in IRecordView::At. `out` is unchanged when
// the read fails.
template <class T>
struct RecordReader {
  static void Read(T& out, const IRecordView& view) { out = view.At(0).GetValue<T>(); }
};

}  // namespace vuri
