#pragma once

// vuri::RecordFormat: the fields of a record or record set: an ordered list
// of field formats (a field's position is its index), a name index, and a
// name of the format itself. It owns the storage of its field formats'
// format data and default values, in two contiguous areas laid out in field
// order, and tells records how many bytes their values need (RecordSize).
//
// Copies are always deep. Records and record sets share a format through
// std::shared_ptr<const RecordFormat>; only a record that owns its format
// changes its list of fields.
//
// Field formats move in memory when fields are added, reserved or removed:
// whatever refers to them by address (the fields of a record) must be bound
// again after such a change.
//
// Failures (code -1, logged first): an index not below Count() is
// ValueIsOutOfRangeException "Индекс %1% выходит за пределы количества полей
// записи: %2%"; an absent name FieldNameNotFoundException "Ошибка! Имя поля
// "<name>" не найдено в формате записи!"; a duplicate name on adding
// "Ошибка! Поле с именем "%1%" уже входит в формат записи!", on building or
// renaming "... уже присутствует в формате записи!". A refused change leaves
// the format as it was.
//
// Threads: reading is const and may happen on several threads; a change
// needs exclusive access to the format and to the records bound to it.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <type_traits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/export.h"
#include "base/records/fld_format.h"
#include "base/records/index_iterator.h"
#include "base/strings/array_view.h"
#include "base/strings/enumerator.h"

namespace vuri {

namespace detail {
class MemoryAhead;
class RowLayout;

// One entry of a format's name index: a field's name, its hash and the
// field's index, and the name's first kHeadChars characters (zero past its
// end) kept in the entry itself, so that a short name is compared without
// following the string to its characters.
struct NameIndexEntry {
  static constexpr size_t kHeadChars = 4;

  NameIndexEntry(uint64_t hash_value, std::wstring name_value, size_t index_value)
      : hash(hash_value), name(std::move(name_value)), index(index_value) {
    for (size_t k = 0; k < kHeadChars && k < name.size(); ++k) head[k] = name[k];
  }

  uint64_t hash;
  std::wstring name;
  size_t index;
  wchar_t head[kHeadChars] = {};
};

// The forms of a terminated name: a character pointer, or an array (a
// literal, or a buffer holding a shorter name).
template <class S>
struct IsTerminatedName : std::false_type {};
template <>
struct IsTerminatedName<const wchar_t*> : std::true_type {};
template <>
struct IsTerminatedName<wchar_t*> : std::true_type {};
template <size_t N>
struct IsTerminatedName<const wchar_t[N]> : std::true_type {};
template <size_t N>
struct IsTerminatedName<wchar_t[N]> : std::true_type {};
}  // namespace detail

// The bytes a value of `type` takes in a record's value block (the value
// object's size rounded up to the largest alignment).
VURI_EXPORT size_t ValueSlotSize(FieldType type) noexcept;

class VURI_EXPORT RecordFormat {
 public:
  class Impl;

  // A position in the list of field formats: {format, index}. The end
  // position is Count() at the time Begin/End was called; a change of the
  // list of fields leaves the iterators pointing at positions, not fields.
  template <class Format, class FieldFormat>
  class BasicIterator : public detail::IndexIterator<BasicIterator<Format, FieldFormat>, Format, FieldFormat> {
   public:
    using detail::IndexIterator<BasicIterator<Format, FieldFormat>, Format, FieldFormat>::IndexIterator;
  };
  using Iterator = BasicIterator<RecordFormat, IFldFormat>;
  using ConstIterator = BasicIterator<const RecordFormat, const IFldFormat>;

  RecordFormat();
  explicit RecordFormat(const std::wstring& name);
  explicit RecordFormat(const wchar_t* name);
  explicit RecordFormat(const StringView& name);
  explicit RecordFormat(const std::vector<std::unique_ptr<IFldFormat>>& formats);
  RecordFormat(const std::wstring& name, const std::vector<std::unique_ptr<IFldFormat>>& formats);
  RecordFormat(const RecordFormat& other);
  RecordFormat(const RecordFormat& other, bool unused_flag, void* unused);
  RecordFormat& operator=(const RecordFormat& other);
  ~RecordFormat();

  void CopyFrom(const RecordFormat& other) { *this = other; }
  void Reset(const RecordFormat& other) { *this = other; }
  void Reset(const std::vector<std::unique_ptr<IFldFormat>>& formats);
  void Reset(const RecordFormat& other, bool /*unused_flag*/, void* /*unused*/) { *this = other; }
  void Reset(const std::vector<std::unique_ptr<IFldFormat>>& formats, void* /*unused*/) { Reset(formats); }
  void Destroy() noexcept;

  const std::wstring& Name() const;
  void SetName(const std::wstring& name);

  size_t Count() const;
  bool IsEmpty() const { return Count() == 0; }
  size_t RecordSize() const;
  const IFldFormat& operator[](size_t i) const;
  IFldFormat& operator[](size_t i);
  const IFldFormat& operator[](const StringView& name) const { return (*this)[IndexByName(name)]; }
  IFldFormat& operator[](const StringView& name) { return (*this)[IndexByName(name)]; }
  const IFldFormat& operator[](const std::wstring& name) const { return (*this)[StringView(name)]; }
  IFldFormat& operator[](const std::wstring& name) { return (*this)[StringView(name)]; }
  const IFldFormat& FormatOf(size_t i) const { return (*this)[i]; }
  IFldFormat& FormatOf(size_t i) { return (*this)[i]; }
  const IFldFormat& GetUnchecked(size_t i) const;
  IFldFormat& GetUnchecked(size_t i);
  size_t AssertIndexInRange(size_t i) const;
  FieldType TypeOf(size_t i) const { return (*this)[i].Type(); }
  FieldType TypeOf(const StringView& name) const { return (*this)[name].Type(); }
  const std::wstring& FieldName(size_t i) const { return (*this)[i].Name(); }
  // The name found last is tried first, here, so that a caller reading one
  // column by its name row after row (a sort's comparison, a filter) finds
  // it with one comparison of the name.
  size_t IndexByName(const StringView& name) const {
    const uint64_t hint = name_hint_.load(std::memory_order_relaxed);
    const detail::NameIndexEntry* last = HintEntry(hint);
    if (last != nullptr && last->name.size() == name.size() &&
        std::equal(name.data(), name.data() + name.size(), last->name.data())) {
      return HintIndex(hint);
    }
    return IndexByNameSlow(name);
  }
  size_t IndexByName(const std::wstring& name) const { return IndexByName(StringView(name)); }
  // The same for a terminated name, compared with the name found last
  // before its length is counted. An array whose last element ends the name
  // (a literal) is compared as a whole, its length known at compile time.
  template <class S, class = std::enable_if_t<detail::IsTerminatedName<S>::value>>
  size_t IndexByName(const S& name) const {
    const uint64_t hint = name_hint_.load(std::memory_order_relaxed);
    const detail::NameIndexEntry* last = HintEntry(hint);
    if constexpr (std::is_array<S>::value) {
      if (__builtin_expect(last != nullptr && MatchesArray(name, *last), 1)) return HintIndex(hint);
      // An array that holds a shorter name (a buffer).
      return IndexByNameTerminated(name);
    } else {
      if (last != nullptr && MatchesTerminated(name, *last)) return HintIndex(hint);
      return IndexByNameSlow(StringView(name));
    }
  }
  // Count() when absent; never throws.
  size_t TestName(const StringView& name) const noexcept;
  size_t TestName(const std::wstring& name) const noexcept { return TestName(StringView(name)); }
  size_t TestName(const wchar_t* name) const noexcept { return TestName(StringView(name)); }
  // Sorted indexes without repeats; unknown names and indexes throw.
  std::vector<size_t> MakeIndexes(IEnumerator<size_t>& indexes) const;
  std::vector<size_t> MakeIndexes(const std::vector<std::wstring>& names) const;
  std::vector<size_t> MakeIndexes(IEnumerator<StringView>& names) const;
  // The same, skipping what is absent.
  std::vector<size_t> MakeIndexesIfPresent(const std::vector<std::wstring>& names) const;
  std::vector<size_t> MakeIndexesIfPresent(const std::vector<size_t>& indexes) const;
  std::vector<size_t> MakeIndexesIfPresent(IEnumerator<StringView>& names) const;
  std::vector<size_t> MakeIndexesIfPresent(IEnumerator<size_t>& indexes) const;
  Iterator Begin() { return Iterator(this, 0); }
  Iterator End() { return Iterator(this, Count()); }
  ConstIterator Begin() const { return ConstIterator(this, 0); }
  ConstIterator End() const { return ConstIterator(this, Count()); }
  Iterator begin() { return Begin(); }
  Iterator end() { return End(); }
  ConstIterator begin() const { return Begin(); }
  ConstIterator end() const { return End(); }
  ConstIterator cbegin() const { return Begin(); }
  ConstIterator cend() const { return End(); }
  void ForEachFormat(const std::function<void(const IFldFormat&)>& visit) const;
  bool Equal(const RecordFormat& other) const;
  bool operator==(const RecordFormat& other) const { return Equal(other); }
  bool operator!=(const RecordFormat& other) const { return !Equal(other); }

  IFldFormat& Add(const StringView& name, FieldType type, int flags = 0);
  IFldFormat& Add(const std::wstring& name, FieldType type, int flags = 0) { return Add(StringView(name), type, flags); }
  IFldFormat& Add(const wchar_t* name, FieldType type, int flags = 0) { return Add(StringView(name), type, flags); }
  IFldFormat& Add(const StringView& name, FieldType type, const StringView& linked_table, int flags);
  IFldFormat& Add(const StringView& name, FieldType type, FieldDictionary dictionary, int flags);
  IFldFormat& Add(const StringView& name, FieldType type, std::shared_ptr<const RecordFormat> nested, int flags);
  // The nested format is kept changeable as well (IFldFormat::OwnNestedRecFormat).
  IFldFormat& Add(const StringView& name, FieldType type, std::shared_ptr<RecordFormat>&& nested, int flags);
  IFldFormat& Add(const StringView& name, FieldType type, const PrecisionSetter& precision, int flags);
  IFldFormat& AddFieldFormat(const IFldFormat& format);
  RecordFormat& operator+=(const IFldFormat& format) {
    AddFieldFormat(format);
    return *this;
  }
  RecordFormat& operator+=(const std::unique_ptr<IFldFormat>& format) { return *this += *format; }
  void AddRecordFormat(const RecordFormat& other);
  RecordFormat& operator+=(const RecordFormat& other) {
    AddRecordFormat(other);
    return *this;
  }
  RecordFormat& operator+=(const std::shared_ptr<RecordFormat>& other) { return *this += *other; }
  void Reserve(size_t n);
  void SetFieldName(size_t i, const StringView& name);
  void SetFieldName(size_t i, const std::wstring& name) { SetFieldName(i, StringView(name)); }
  void SetFieldName(size_t i, const wchar_t* name) { SetFieldName(i, StringView(name)); }
  void RenameField(const StringView& old_name, const StringView& new_name) {
    SetFieldName(IndexByName(old_name), new_name);
  }
  void RenameField(const std::wstring& old_name, const std::wstring& new_name) {
    RenameField(StringView(old_name), StringView(new_name));
  }
  void RenameField(const wchar_t* old_name, const wchar_t* new_name) {
    RenameField(StringView(old_name), StringView(new_name));
  }
  void Remove(size_t i);
  void Remove(const StringView& name) { Remove(IndexByName(name)); }
  void Remove(const std::wstring& name) { Remove(StringView(name)); }
  void Remove(const wchar_t* name) { Remove(StringView(name)); }
  void Remove(const ArrayView<size_t>& indexes);
  void Remove(const std::vector<size_t>& indexes);
  void Remove(const std::vector<std::wstring>& names) { Remove(MakeIndexes(names)); }
  void Remove(IEnumerator<size_t>& indexes) { Remove(MakeIndexes(indexes)); }
  void Remove(IEnumerator<StringView>& names) { Remove(MakeIndexes(names)); }
  // The default value refers to `field` (not copied): the caller keeps it
  // alive while the default is used.
  void SetByDefault(size_t i, const IField& field);
  void SetByDefault(const std::wstring& name, const IField& field) { SetByDefault(IndexByName(name), field); }
  void InitByDefault(size_t i, IField& field) const { GetUnchecked(i).InitByDefault(field); }
  void InitByDefault(const std::wstring& name, IField& field) const { InitByDefault(IndexByName(name), field); }
  // Warns through the log when foVALUE_ONLY is in `flags`; never throws.
  void EnsureAllowNullWhenNoDefaultValue(int flags) const;

  std::shared_ptr<RecordFormat> Clone() const;
  std::shared_ptr<RecordFormat> Clone(void* /*unused*/) const { return Clone(); }
  // A deep copy constructed in `memory` (at least sizeof(RecordFormat),
  // aligned for it); ended by DeleteRecordFormat or the destructor.
  RecordFormat* Clone(void* memory, void* unused) const;

  // Kept for callers of older versions: a format is always set, owns its
  // data and may be copied.
  bool IsSet() const { return true; }
  bool IsNotSet() const { return false; }
  bool OwnData() const { return true; }
  bool Copiable() const { return true; }
  void AssertIsSet() const {}
  void AssertCopyable() const {}
  void MatchFieldNames() const {}

  // The layout of the value block of records over this format, made on the
  // first call after a change of the list of fields (several threads may
  // ask at once; a change needs exclusive access, as every change does).
  const detail::RowLayout& Layout() const;
  // The layout when it is made already, else null; never throws.
  const detail::RowLayout* LayoutIfMade() const noexcept;

 private:
  friend class detail::MemoryAhead;
  // The hint is one word, so that threads setting it at once never mix two
  // of them: the address of the entry found last (the high 48 bits) and that
  // entry's index (the low 16 bits), so that the field is reached without
  // waiting for the entry. A field whose index or entry address does not fit
  // is never the hint.
  static constexpr unsigned kHintAddressShift = 16;
  static constexpr uint64_t kHintIndexMask = 0xFFFF;
  static const detail::NameIndexEntry* HintEntry(uint64_t hint) noexcept {
    return reinterpret_cast<const detail::NameIndexEntry*>(hint >> kHintAddressShift);
  }
  static size_t HintIndex(uint64_t hint) noexcept { return static_cast<size_t>(hint & kHintIndexMask); }

  // The hint word for `entry` (0: no hint).
  static uint64_t HintWord(const detail::NameIndexEntry& entry) noexcept {
    const uint64_t address = reinterpret_cast<uintptr_t>(&entry);
    if ((address >> (64 - kHintAddressShift)) != 0 || entry.index > kHintIndexMask ||
        entry.name.find(L'\0') != std::wstring::npos) {
      return 0;
    }
    return (address << kHintAddressShift) | entry.index;
  }
  // Whether the array `name` is the entry's name with its terminator as its
  // last element.
  template <size_t N>
  static bool MatchesArray(const wchar_t (&name)[N], const detail::NameIndexEntry& entry) noexcept {
    constexpr size_t n = N - 1;
    constexpr size_t kHead = detail::NameIndexEntry::kHeadChars;
    if (name[n] != L'\0' || entry.name.size() != n) return false;
    if constexpr (n <= kHead) {
      return std::memcmp(entry.head, name, n * sizeof(wchar_t)) == 0;
    } else {
      return std::memcmp(entry.head, name, kHead * sizeof(wchar_t)) == 0 &&
             std::memcmp(entry.name.data() + kHead, name + kHead, (n - kHead) * sizeof(wchar_t)) == 0;
    }
  }
  // Whether the terminated `name` is the entry's name. The entry's name
  // holds no terminating character but its own (HintWord), so the first one
  // in `name` ends the comparison.
  static bool MatchesTerminated(const wchar_t* name, const detail::NameIndexEntry& entry) noexcept {
    if (name == nullptr) return false;
    const wchar_t* known = entry.name.c_str();
    const size_t n = entry.name.size();
    for (size_t k = 0; name[k] == known[k]; ++k) {
      if (k == n) return true;
    }
    return false;
  }
  // IndexByName past the name found last.
  size_t IndexByNameSlow(const StringView& name) const;
  // IndexByName of a terminated name, apart from the inline lookup.
  size_t IndexByNameTerminated(const wchar_t* name) const;
  // Binds the implementation to this object's hint, which starts empty.
  void BindHint() noexcept;

  std::unique_ptr<Impl> impl_;
  // The name index entry of the name found last: set by readers (several
  // threads may read at once), cleared by every change of the name index
  // (changes have exclusive access).
  mutable std::atomic<uint64_t> name_hint_{0};
};

VURI_EXPORT std::shared_ptr<RecordFormat> CreateRecordFormat();
VURI_EXPORT std::shared_ptr<RecordFormat> CreateRecordFormat(const std::wstring& name);
VURI_EXPORT std::shared_ptr<RecordFormat> CreateRecordFormat(const wchar_t* name);
VURI_EXPORT std::shared_ptr<RecordFormat> CreateRecordFormat(const StringView& name);
VURI_EXPORT std::shared_ptr<RecordFormat> CreateRecordFormat(const std::wstring& name,
                                                             const std::vector<std::unique_ptr<IFldFormat>>& formats);
VURI_EXPORT std::shared_ptr<RecordFormat> CreateRecordFormat(const wchar_t* name,
                                                             const std::vector<std::unique_ptr<IFldFormat>>& formats);
VURI_EXPORT std::shared_ptr<RecordFormat> CreateRecordFormat(const std::vector<std::unique_ptr<IFldFormat>>& formats,
                                                             void* unused);
VURI_EXPORT std::shared_ptr<RecordFormat> CreateRecordFormat(const RecordFormat& other, bool unused_flag,
                                                             void* unused);
// The placement forms construct the format in `memory` (at least
// sizeof(RecordFormat), aligned for it) and return it; DeleteRecordFormat
// releases what it holds and leaves the memory to the caller.
VURI_EXPORT RecordFormat* CreateRecordFormat(void* memory);
VURI_EXPORT RecordFormat* CreateRecordFormat(void* memory, const std::vector<std::unique_ptr<IFldFormat>>& formats,
                                             void* unused);
VURI_EXPORT RecordFormat* CreateRecordFormat(void* memory, const std::wstring& name);
VURI_EXPORT RecordFormat* CreateRecordFormat(void* memory, const std::wstring& name,
                                             const std::vector<std::unique_ptr<IFldFormat>>& formats);
VURI_EXPORT RecordFormat* CreateRecordFormat(void* memory, const wchar_t* name);
VURI_EXPORT RecordFormat* CreateRecordFormat(void* memory, const wchar_t* name,
                                             const std::vector<std::unique_ptr<IFldFormat>>& formats);
VURI_EXPORT RecordFormat* CreateRecordFormat(void* memory, const RecordFormat& other, bool unused_flag,
                                             void* unused);
VURI_EXPORT void DeleteRecordFormat(RecordFormat& format) noexcept;

// The object and its control block in one allocation.
VURI_EXPORT std::shared_ptr<RecordFormat> CreateRecFormat();
VURI_EXPORT std::shared_ptr<RecordFormat> CreateRecFormat(const std::wstring& name);
VURI_EXPORT std::shared_ptr<RecordFormat> CreateRecFormat(const wchar_t* name);
VURI_EXPORT std::shared_ptr<RecordFormat> CreateRecFormat(const StringView& name);

}  // namespace vuri
