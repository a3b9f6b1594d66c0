#include "base/fields/value_types.h"

#include "base/records/record_format.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "base/fields/field_exceptions.h"
#include "base/fields/field_factory.h"
#include "base/log/error_log.h"
#include "base/records/fld_format_impl.h"
#include "base/records/memory_ahead.h"
#include "base/records/row_layout.h"
#include "base/strings/format.h"

namespace vuri {
namespace {

constexpr size_t kAlign = alignof(std::max_align_t);

size_t LargestDataSize() {
  static const size_t largest = [] {
    size_t m = 0;
    for (int t = 0; t < 60; ++t) m = std::max(m, FldFmtDataSize(static_cast<FieldType>(t)));
    return m;
  }();
  return largest;
}

size_t LargestValueSize() {
  static const size_t largest = [] {
    size_t m = 0;
    for (int t = 0; t < 60; ++t) m = std::max(m, ValueSlotSize(static_cast<FieldType>(t)));
    return m;
  }();
  return largest;
}

// A growable, zero-filled, aligned byte area.
class Area {
 public:
  Area() = default;
  explicit Area(size_t capacity) { Grow(capacity); }
  Area(Area&&) noexcept = default;
  Area& operator=(Area&&) noexcept = default;

  unsigned char* At(size_t offset) { return reinterpret_cast<unsigned char*>(bytes_.get()) + offset; }
  const unsigned char* At(size_t offset) const {
    return reinterpret_cast<const unsigned char*>(bytes_.get()) + offset;
  }
  size_t Size() const { return size_; }
  size_t Capacity() const { return capacity_; }
  void SetSize(size_t size) { size_ = size; }
  // Capacity of at least `capacity` bytes; the content is kept.
  void Grow(size_t capacity) {
    if (capacity <= capacity_) return;
    const size_t units = (capacity + kAlign - 1) / kAlign;
    std::unique_ptr<std::max_align_t[]> bytes(new std::max_align_t[units]);
    std::memset(static_cast<void*>(bytes.get()), 0, units * kAlign);
    if (size_ != 0) std::memcpy(static_cast<void*>(bytes.get()), static_cast<const void*>(bytes_.get()), size_);
    bytes_ = std::move(bytes);
    capacity_ = units * kAlign;
  }

 private:
  std::unique_ptr<std::max_align_t[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

struct Slot {
  size_t data;
  size_t value;
};

using IndexEntry = detail::NameIndexEntry;

[[noreturn]] void ThrowIndexOutOfRange(size_t i, size_t count) {
  detail::ThrowError<ValueIsOutOfRangeException>(
      -1, vuri::Format(L"Индекс %1% выходит за пределы количества полей записи: %2%", i, count));
}

[[noreturn]] void ThrowNameNotFound(const StringView& name) {
  detail::ThrowError<FieldNameNotFoundException>(
      -1, L"Ошибка! Имя поля \"" + name.to_string() + L"\" не найдено в формате записи!");
}

[[noreturn]] void ThrowDuplicateOnAdd(const StringView& name) {
  detail::ThrowError(vuri::Format(L"Ошибка! Поле с именем \"%1%\" уже входит в формат записи!", name));
}

[[noreturn]] void ThrowDuplicateOnRename(const StringView& name) {
  detail::ThrowError(vuri::Format(L"Ошибка! Поле с именем \"%1%\" уже присутствует в формате записи!", name));
}

}  // namespace

// The first word of a null value object of `type`.
const void* detail::ValueTableOf(FieldType type, size_t size) {
  alignas(std::max_align_t) unsigned char room[64];
  if (size > sizeof(room)) return nullptr;
  FieldData* value = ConstructFieldDataNull(room, type, false);
  if (value == nullptr) return nullptr;
  const void* table = ValueTable(value);
  value->~FieldData();
  return table;
}

size_t ValueSlotSize(FieldType type) noexcept { return (FieldValueSize(type) + kAlign - 1) / kAlign * kAlign; }

class RecordFormat::Impl final : public FldFormatOwner {
 public:
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    DropLayout();
    // Field formats end before the areas that hold their data.
    formats.clear();
  }

  const detail::RowLayout& Layout() const {
    const detail::RowLayout* made = layout_.load(std::memory_order_acquire);
    if (made != nullptr) return *made;
    return MakeLayout();
  }

  // Layout when none is made (apart, so that finding one made takes few
  // steps).
  __attribute__((noinline)) const detail::RowLayout& MakeLayout() const {
    const detail::RowLayout* made = nullptr;
    auto layout = std::make_unique<detail::RowLayout>();
    layout->steps.reserve(formats.size());
    size_t offset = 0;
    for (const FldFormat& f : formats) {
      const FieldType type = f.Type();
      const FieldValueClass value = FieldValueClassOf(type);
      detail::ValueStep step;
      step.format = &f;
      step.value_class = value.type;
      step.copy = value.copy;
      if (type != ftMoney && type != ftMoneyArray) step.make_null = value.make_null;
      step.offset = static_cast<uint32_t>(offset);
      step.size = static_cast<uint32_t>(value.size);
      step.type = type;
      step.plain = value.plain;
      step.copy_same = value.copy_same;
      if (value.copy_same != nullptr) step.table = detail::ValueTableOf(type, value.size);
      step.nested = type == ftRecord || type == ftRecordSet;
      layout->any_plain = layout->any_plain || step.plain;
      layout->any_nested = layout->any_nested || step.nested;
      layout->steps.push_back(step);
      offset += ValueSlotSize(type);
    }
    layout->value_bytes = offset;
    // The value area changes its size only with the list of fields, which
    // drops the layout.
    layout->record_size = std::max(value_area.Size(), offset);
    // Another thread may have made one meanwhile: the first one stays.
    if (layout_.compare_exchange_strong(made, layout.get(), std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
      return *layout.release();
    }
    return *made;
  }

  const detail::RowLayout* LayoutIfMade() const noexcept { return layout_.load(std::memory_order_acquire); }

  // After a change of the list of fields (exclusive access).
  void DropLayout() noexcept { delete layout_.exchange(nullptr, std::memory_order_acq_rel); }

  // The entry of `name`, or null.
  const IndexEntry* Find(const StringView& name) const noexcept {
    const uint64_t hash = name.hash();
    auto it = std::lower_bound(index.begin(), index.end(), hash,
                               [](const IndexEntry& e, uint64_t h) { return e.hash < h; });
    for (; it != index.end() && it->hash == hash; ++it) {
      if (StringView(it->name) == name) return &*it;
    }
    return nullptr;
  }

  size_t Lookup(const StringView& name) const noexcept {
    const IndexEntry* entry = Find(name);
    if (entry == nullptr) return SIZE_MAX;
    // The owner tries this entry first next time.
    if (hint != nullptr) hint->store(RecordFormat::HintWord(*entry), std::memory_order_relaxed);
    return entry->index;
  }

  // Every change of `index` first clears the owner's hint into it.
  void ForgetHint() noexcept {
    if (hint != nullptr) hint->store(0, std::memory_order_relaxed);
  }

  void Enter(const StringView& name, size_t i) {
    ForgetHint();
    const uint64_t hash = name.hash();
    auto it = std::upper_bound(index.begin(), index.end(), hash,
                               [](uint64_t h, const IndexEntry& e) { return h < e.hash; });
    index.emplace(it, hash, name.to_string(), i);
  }

  void Erase(const StringView& name) {
    ForgetHint();
    const uint64_t hash = name.hash();
    auto it = std::lower_bound(index.begin(), index.end(), hash,
                               [](const IndexEntry& e, uint64_t h) { return e.hash < h; });
    for (; it != index.end() && it->hash == hash; ++it) {
      if (StringView(it->name) == name) {
        index.erase(it);
        return;
      }
    }
  }

  void CheckIndex(size_t i) const {
    if (i >= formats.size()) ThrowIndexOutOfRange(i, formats.size());
  }

  size_t IndexByName(const StringView& name) const {
    const size_t i = Lookup(name);
    if (i >= formats.size()) ThrowNameNotFound(name);
    return i;
  }

  // Builds a new field format at the end with `init` (which resets it with
  // the two places); nothing is kept when it fails.
  template <class Init>
  FldFormat& AddWith(const StringView& name, FieldType type, Init&& init) {
    if (Lookup(name) != SIZE_MAX) ThrowDuplicateOnAdd(name);
    if (!IsValidFormatType(type)) detail::ThrowInvalidFormatType();
    DropLayout();
    const size_t dsize = FldFmtDataSize(type);
    const size_t vsize = ValueSlotSize(type);
    // The new field's places follow those of the last one, as large as the
    // last one's present type needs (it may have been reset in place).
    const auto next_slot = [this] {
      if (formats.empty()) return Slot{0, 0};
      const FieldType last = formats.back().Type();
      return Slot{slots.back().data + FldFmtDataSize(last), slots.back().value + ValueSlotSize(last)};
    };
    Slot slot = next_slot();
    if (data_area.Capacity() < std::max(data_area.Size(), slot.data) + dsize ||
        value_area.Capacity() < std::max(value_area.Size(), slot.value) + vsize) {
      Reserve(formats.empty() ? 4 : 2 * formats.size());
      slot = next_slot();
    }
    formats.emplace_back(this);
    try {
      init(formats.back(), data_area.At(slot.data), value_area.At(slot.value));
      slots.push_back(slot);
      Enter(name, formats.size() - 1);
    } catch (...) {
      formats.pop_back();
      if (slots.size() > formats.size()) slots.pop_back();
      throw;
    }
    data_area.SetSize(std::max(data_area.Size(), slot.data) + dsize);
    value_area.SetSize(std::max(value_area.Size(), slot.value) + vsize);
    return formats.back();
  }

  void Reserve(size_t n) {
    DropLayout();
    formats.reserve(n);
    slots.reserve(n);
    if (formats.empty()) {
      data_area.Grow(n * LargestDataSize());
      value_area.Grow(n * LargestValueSize());
      return;
    }
    const size_t count = formats.size();
    n = std::max(n, count);
    Area new_data(n * LargestDataSize());
    Area new_values(n * LargestValueSize());
    new_data.SetSize(count * LargestDataSize());
    new_values.SetSize(count * LargestValueSize());
    std::vector<Slot> new_slots;
    new_slots.reserve(n);
    size_t d = 0;
    size_t v = 0;
    for (size_t i = 0; i < count; ++i) {
      const FieldType type = formats[i].Type();
      FldFormat moved(this, formats[i], true, new_data.At(d), true, new_values.At(v));
      formats[i].Swap(moved);
      new_slots.push_back(Slot{d, v});
      d += FldFmtDataSize(type);
      v += ValueSlotSize(type);
    }
    slots = std::move(new_slots);
    data_area = std::move(new_data);
    value_area = std::move(new_values);
  }

  void RemoveAt(size_t i) {
    CheckIndex(i);
    DropLayout();
    Erase(StringView(formats[i].Name()));
    for (auto& e : index) {
      if (e.index > i) --e.index;
    }
    for (size_t k = i; k + 1 < formats.size(); ++k) formats[k] = std::move(formats[k + 1]);
    formats.pop_back();
    slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(i));
  }

  void SetFieldName(size_t i, const StringView& name) {
    CheckIndex(i);
    const size_t other = Lookup(name);
    if (other != SIZE_MAX && other != i) ThrowDuplicateOnRename(name);
    if (other == i) return;
    const std::wstring old = formats[i].Name();
    formats[i].WriteName(name);
    Erase(StringView(old));
    Enter(name, i);
  }

  void RenameOwnedField(const std::wstring& old_name, StringView new_name) override {
    SetFieldName(IndexByName(StringView(old_name)), new_name);
  }

  // A field format changed in place (through a mutable reference) may have
  // another type now.
  void OwnedFieldDataChanged() noexcept override { DropLayout(); }

  // Copies of `sources` packed into areas of the given sizes.
  template <class Source>
  void FillFrom(const std::vector<Source>& sources, size_t data_size, size_t value_size) {
    data_area.Grow(data_size);
    value_area.Grow(value_size);
    data_area.SetSize(data_size);
    value_area.SetSize(value_size);
    formats.reserve(sources.size());
    slots.reserve(sources.size());
    size_t d = 0;
    size_t v = 0;
    for (const auto& source : sources) {
      const IFldFormat& f = *source;
      const FieldType type = f.Type();
      formats.emplace_back(this, f, true, data_area.At(d), true, value_area.At(v));
      slots.push_back(Slot{d, v});
      d += FldFmtDataSize(type);
      v += ValueSlotSize(type);
    }
  }

  std::vector<FldFormat> formats;
  std::vector<Slot> slots;
  Area data_area;
  Area value_area;
  std::wstring name;
  std::vector<IndexEntry> index;

  // The owning format's hint (RecordFormat::name_hint_).
  std::atomic<uint64_t>* hint = nullptr;

 private:
  // Made by the first Layout() after a change; dropped by every change of
  // the list of fields.
  mutable std::atomic<const detail::RowLayout*> layout_{nullptr};
};

namespace {

std::unique_ptr<RecordFormat::Impl> BuildFrom(const std::vector<std::unique_ptr<IFldFormat>>& sources) {
  auto impl = std::make_unique<RecordFormat::Impl>();
  size_t data_size = 0;
  size_t value_size = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::wstring& name = sources[i]->Name();
    if (impl->Lookup(StringView(name)) != SIZE_MAX) ThrowDuplicateOnRename(StringView(name));
    impl->Enter(StringView(name), i);
    data_size += FldFmtDataSize(sources[i]->Type());
    value_size += ValueSlotSize(sources[i]->Type());
  }
  impl->FillFrom(sources, data_size, value_size);
  return impl;
}

std::unique_ptr<RecordFormat::Impl> CopyOf(const RecordFormat::Impl& source) {
  auto impl = std::make_unique<RecordFormat::Impl>();
  impl->name = source.name;
  std::vector<const IFldFormat*> sources;
  sources.reserve(source.formats.size());
  for (const FldFormat& f : source.formats) {
    f.CheckInitialized();
    sources.push_back(&f);
  }
  // The areas take the source's sizes, or more when the fields' present
  // types need it: a field format reset in place may need more room than its
  // place in the source's areas.
  size_t data_size = 0;
  size_t value_size = 0;
  for (const IFldFormat* f : sources) {
    data_size += FldFmtDataSize(f->Type());
    value_size += ValueSlotSize(f->Type());
  }
  impl->FillFrom(sources, std::max(source.data_area.Size(), data_size),
                 std::max(source.value_area.Size(), value_size));
  impl->index = source.index;
  return impl;
}

}  // namespace

// --- construction --------------------------------------------------------------------------

RecordFormat::RecordFormat() : impl_(std::make_unique<Impl>()) { BindHint(); }
RecordFormat::RecordFormat(const std::wstring& name) : RecordFormat() { impl_->name = name; }
RecordFormat::RecordFormat(const wchar_t* name) : RecordFormat() {
  if (name != nullptr) impl_->name = name;
}
RecordFormat::RecordFormat(const StringView& name) : RecordFormat() { impl_->name = name.to_string(); }
RecordFormat::RecordFormat(const std::vector<std::unique_ptr<IFldFormat>>& formats) : impl_(BuildFrom(formats)) {
  BindHint();
}
RecordFormat::RecordFormat(const std::wstring& name, const std::vector<std::unique_ptr<IFldFormat>>& formats)
    : impl_(BuildFrom(formats)) {
  BindHint();
  impl_->name = name;
}
RecordFormat::RecordFormat(const RecordFormat& other) : impl_(CopyOf(*other.impl_)) { BindHint(); }
RecordFormat::RecordFormat(const RecordFormat& other, bool, void*) : RecordFormat(other) {}

RecordFormat& RecordFormat::operator=(const RecordFormat& other) {
  if (this == &other) return *this;
  std::unique_ptr<Impl> copy = other.impl_ ? CopyOf(*other.impl_) : std::make_unique<Impl>();
  impl_ = std::move(copy);
  BindHint();
  return *this;
}

RecordFormat::~RecordFormat() = default;

void RecordFormat::Reset(const std::vector<std::unique_ptr<IFldFormat>>& formats) {
  impl_ = BuildFrom(formats);
  BindHint();
}

void RecordFormat::BindHint() noexcept {
  name_hint_.store(0, std::memory_order_relaxed);
  if (impl_) impl_->hint = &name_hint_;
}

void RecordFormat::Destroy() noexcept {
  name_hint_.store(0, std::memory_order_relaxed);
  impl_.reset();
}

const std::wstring& RecordFormat::Name() const { return impl_->name; }
void RecordFormat::SetName(const std::wstring& name) { impl_->name = name; }

// --- reading -------------------------------------------------------------------------------

size_t RecordFormat::Count() const { return impl_->formats.size(); }

size_t RecordFormat::RecordSize() const {
  // The default-value area's size, which may exceed the bytes in use after
  // the area was moved; but never less than the slots of the fields' present
  // types, which a field format reset in place to a larger type needs.
  if (const detail::RowLayout* layout = impl_->LayoutIfMade()) return layout->record_size;
  // Not worth a layout yet (a format still growing field by field).
  size_t in_use = 0;
  for (const FldFormat& f : impl_->formats) in_use += ValueSlotSize(f.Type());
  return std::max(impl_->value_area.Size(), in_use);
}

const IFldFormat& RecordFormat::operator[](size_t i) const {
  impl_->CheckIndex(i);
  return impl_->formats[i];
}

IFldFormat& RecordFormat::operator[](size_t i) {
  impl_->CheckIndex(i);
  return impl_->formats[i];
}

const IFldFormat& RecordFormat::GetUnchecked(size_t i) const { return impl_->formats[i]; }
IFldFormat& RecordFormat::GetUnchecked(size_t i) { return impl_->formats[i]; }

size_t RecordFormat::AssertIndexInRange(size_t i) const {
  impl_->CheckIndex(i);
  return Count();
}

size_t RecordFormat::IndexByNameSlow(const StringView& name) const { return impl_->IndexByName(name); }

size_t RecordFormat::IndexByNameTerminated(const wchar_t* name) const {
  const uint64_t hint = name_hint_.load(std::memory_order_relaxed);
  const detail::NameIndexEntry* last = HintEntry(hint);
  if (last != nullptr && MatchesTerminated(name, *last)) return HintIndex(hint);
  return IndexByNameSlow(StringView(name));
}

size_t RecordFormat::TestName(const StringView& name) const noexcept {
  const size_t i = impl_->Lookup(name);
  return i < Count() ? i : Count();
}

namespace {
std::vector<size_t> SortedUnique(std::vector<size_t> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}
}  // namespace

std::vector<size_t> RecordFormat::MakeIndexes(IEnumerator<size_t>& indexes) const {
  std::vector<size_t> out;
  out.reserve(Count());
  while (indexes.MoveNext()) out.push_back(indexes.GetCurrent());
  out = SortedUnique(std::move(out));
  if (!out.empty() && out.back() >= Count()) ThrowIndexOutOfRange(out.back(), Count());
  return out;
}

std::vector<size_t> RecordFormat::MakeIndexes(const std::vector<std::wstring>& names) const {
  std::vector<size_t> out;
  out.reserve(Count());
  for (const auto& name : names) out.push_back(IndexByName(StringView(name)));
  return SortedUnique(std::move(out));
}

std::vector<size_t> RecordFormat::MakeIndexesIfPresent(const std::vector<std::wstring>& names) const {
  std::vector<size_t> out;
  out.reserve(Count());
  for (const auto& name : names) {
    const size_t i = TestName(StringView(name));
    if (i < Count()) out.push_back(i);
  }
  return SortedUnique(std::move(out));
}

std::vector<size_t> RecordFormat::MakeIndexes(IEnumerator<StringView>& names) const {
  std::vector<size_t> out;
  out.reserve(Count());
  while (names.MoveNext()) out.push_back(IndexByName(names.GetCurrent()));
  return SortedUnique(std::move(out));
}

std::vector<size_t> RecordFormat::MakeIndexesIfPresent(IEnumerator<StringView>& names) const {
  std::vector<size_t> out;
  out.reserve(Count());
  while (names.MoveNext()) {
    const size_t i = TestName(names.GetCurrent());
    if (i < Count()) out.push_back(i);
  }
  return SortedUnique(std::move(out));
}

std::vector<size_t> RecordFormat::MakeIndexesIfPresent(IEnumerator<size_t>& indexes) const {
  std::vector<size_t> out;
  out.reserve(Count());
  while (indexes.MoveNext()) {
    if (indexes.GetCurrent() < Count()) out.push_back(indexes.GetCurrent());
  }
  return SortedUnique(std::move(out));
}

std::vector<size_t> RecordFormat::MakeIndexesIfPresent(const std::vector<size_t>& indexes) const {
  std::vector<size_t> out;
  out.reserve(Count());
  for (size_t i : indexes) {
    if (i < Count()) out.push_back(i);
  }
  return SortedUnique(std::move(out));
}

void RecordFormat::ForEachFormat(const std::function<void(const IFldFormat&)>& visit) const {
  for (const FldFormat& f : impl_->formats) visit(f);
}

bool RecordFormat::Equal(const RecordFormat& other) const {
  if (Count() != other.Count()) return false;
  for (size_t i = 0; i < Count(); ++i) {
    if (!impl_->formats[i].Equal(other.impl_->formats[i])) return false;
  }
  return true;
}

// --- changing -------------------------------------------------------------------------------

IFldFormat& RecordFormat::Add(const StringView& name, FieldType type, int flags) {
  return impl_->AddWith(name, type, [&](FldFormat& f, void* data, void* value) {
    f.Reset(name, type, flags, data, value);
  });
}

IFldFormat& RecordFormat::Add(const StringView& name, FieldType type, const StringView& linked_table, int flags) {
  return impl_->AddWith(name, type, [&](FldFormat& f, void* data, void* value) {
    f.Reset(name, type, linked_table, flags, data, value);
  });
}

IFldFormat& RecordFormat::Add(const StringView& name, FieldType type, FieldDictionary dictionary, int flags) {
  const bool has_first = dictionary.begin() != dictionary.end();
  const int first_key = has_first ? dictionary.begin()->first : 0;
  IFldFormat& added = impl_->AddWith(name, type, [&](FldFormat& f, void* data, void* value) {
    f.Reset(name, type, std::move(dictionary), flags, data, value);
  });
  if (type == ftEnum && (flags & foVALUE_ONLY) && has_first) {
    std::unique_ptr<IField> field = CreateField(added, nullptr, nullptr);
    field->Assign(first_key);
    added.SetByDefault(*field, true, nullptr);
  }
  return added;
}

IFldFormat& RecordFormat::Add(const StringView& name, FieldType type, std::shared_ptr<const RecordFormat> nested,
                              int flags) {
  return impl_->AddWith(name, type, [&](FldFormat& f, void* data, void* value) {
    f.Reset(name, type, std::move(nested), flags, data, value);
  });
}

IFldFormat& RecordFormat::Add(const StringView& name, FieldType type, std::shared_ptr<RecordFormat>&& nested,
                              int flags) {
  return impl_->AddWith(name, type, [&](FldFormat& f, void* data, void* value) {
    f.Reset(name, type, std::move(nested), flags, data, value);
  });
}

IFldFormat& RecordFormat::Add(const StringView& name, FieldType type, const PrecisionSetter& precision, int flags) {
  return impl_->AddWith(name, type, [&](FldFormat& f, void* data, void* value) {
    f.Reset(name, type, precision, flags, data, value);
  });
}

IFldFormat& RecordFormat::AddFieldFormat(const IFldFormat& format) {
  const std::wstring name = format.Name();
  return impl_->AddWith(StringView(name), format.Type(), [&](FldFormat& f, void* data, void* value) {
    f.CopyFrom(format, true, data, true, value);
  });
}

void RecordFormat::AddRecordFormat(const RecordFormat& other) {
  const RecordFormat copy(other);  // `other` may be this format
  Reserve(Count() + copy.Count());
  for (const FldFormat& f : copy.impl_->formats) AddFieldFormat(f);
}

void RecordFormat::Reserve(size_t n) { impl_->Reserve(n); }

void RecordFormat::SetFieldName(size_t i, const StringView& name) { impl_->SetFieldName(i, name); }

void RecordFormat::Remove(size_t i) { impl_->RemoveAt(i); }

void RecordFormat::Remove(const ArrayView<size_t>& indexes) {
  if (indexes.size() == 0) return;
  std::vector<size_t> list(indexes.data(), indexes.data() + indexes.size());
  Remove(list);
}

void RecordFormat::Remove(const std::vector<size_t>& indexes) {
  if (indexes.empty()) return;
  const std::vector<size_t> list = SortedUnique(indexes);
  if (list.back() >= Count()) ThrowIndexOutOfRange(list.back(), Count());
  for (auto it = list.rbegin(); it != list.rend(); ++it) impl_->RemoveAt(*it);
}

void RecordFormat::SetByDefault(size_t i, const IField& field) {
  impl_->CheckIndex(i);
  impl_->formats[i].CheckInitialized();
  impl_->formats[i].SetByDefault(field, false, nullptr);
}

void RecordFormat::EnsureAllowNullWhenNoDefaultValue(int flags) const {
  if (flags & foVALUE_ONLY) {
    WarningMsg(L"RecordFormat::Append<T> с параметром foVALUE_ONLY вызван без задания значения по умолчанию, "
               L"воспользуйтесь перегрузкой с указанием значения по умолчанию!");
  }
}

std::shared_ptr<RecordFormat> RecordFormat::Clone() const { return CreateRecordFormat(*this, false, nullptr); }

RecordFormat* RecordFormat::Clone(void* memory, void*) const { return new (memory) RecordFormat(*this); }

const detail::RowLayout& RecordFormat::Layout() const { return impl_->Layout(); }

const detail::RowLayout* RecordFormat::LayoutIfMade() const noexcept {
  return impl_ ? impl_->LayoutIfMade() : nullptr;
}

// --- creation functions ----------------------------------------------------------------------------

std::shared_ptr<RecordFormat> CreateRecordFormat() { return std::shared_ptr<RecordFormat>(new RecordFormat()); }
std::shared_ptr<RecordFormat> CreateRecordFormat(const std::wstring& name) {
  return std::shared_ptr<RecordFormat>(new RecordFormat(name));
}
std::shared_ptr<RecordFormat> CreateRecordFormat(const std::vector<std::unique_ptr<IFldFormat>>& formats, void*) {
  return std::shared_ptr<RecordFormat>(new RecordFormat(formats));
}
std::shared_ptr<RecordFormat> CreateRecordFormat(const RecordFormat& other, bool, void*) {
  return std::shared_ptr<RecordFormat>(new RecordFormat(other));
}
std::shared_ptr<RecordFormat> CreateRecordFormat(const wchar_t* name) {
  return std::shared_ptr<RecordFormat>(new RecordFormat(name));
}
std::shared_ptr<RecordFormat> CreateRecordFormat(const StringView& name) {
  return std::shared_ptr<RecordFormat>(new RecordFormat(name));
}
std::shared_ptr<RecordFormat> CreateRecordFormat(const std::wstring& name,
                                                 const std::vector<std::unique_ptr<IFldFormat>>& formats) {
  return std::shared_ptr<RecordFormat>(new RecordFormat(name, formats));
}
std::shared_ptr<RecordFormat> CreateRecordFormat(const wchar_t* name,
                                                 const std::vector<std::unique_ptr<IFldFormat>>& formats) {
  return std::shared_ptr<RecordFormat>(new RecordFormat(std::wstring(name != nullptr ? name : L""), formats));
}

RecordFormat* CreateRecordFormat(void* memory) { return new (memory) RecordFormat(); }
RecordFormat* CreateRecordFormat(void* memory, const std::vector<std::unique_ptr<IFldFormat>>& formats, void*) {
  return new (memory) RecordFormat(formats);
}
RecordFormat* CreateRecordFormat(void* memory, const std::wstring& name) { return new (memory) RecordFormat(name); }
RecordFormat* CreateRecordFormat(void* memory, const std::wstring& name,
                                 const std::vector<std::unique_ptr<IFldFormat>>& formats) {
  return new (memory) RecordFormat(name, formats);
}
RecordFormat* CreateRecordFormat(void* memory, const wchar_t* name) { return new (memory) RecordFormat(name); }
RecordFormat* CreateRecordFormat(void* memory, const wchar_t* name,
                                 const std::vector<std::unique_ptr<IFldFormat>>& formats) {
  return new (memory) RecordFormat(std::wstring(name != nullptr ? name : L""), formats);
}
RecordFormat* CreateRecordFormat(void* memory, const RecordFormat& other, bool, void*) {
  return new (memory) RecordFormat(other);
}
void DeleteRecordFormat(RecordFormat& format) noexcept { format.Destroy(); }

std::shared_ptr<RecordFormat> CreateRecFormat() { return std::make_shared<RecordFormat>(); }
std::shared_ptr<RecordFormat> CreateRecFormat(const std::wstring& name) { return std::make_shared<RecordFormat>(name); }
std::shared_ptr<RecordFormat> CreateRecFormat(const wchar_t* name) { return std::make_shared<RecordFormat>(name); }
std::shared_ptr<RecordFormat> CreateRecFormat(const StringView& name) { return std::make_shared<RecordFormat>(name); }

void detail::MemoryAhead::FormatStep(const RecordFormat& format, int step) noexcept {
  if (step < 0 || step >= kFormatSteps) return;
  if (step == 0) {
    AskForLines(&format, sizeof(RecordFormat));
    return;
  }
  const RecordFormat::Impl* impl = format.impl_.get();
  if (impl == nullptr) return;
  if (step == 1) {
    AskForLines(impl, sizeof(RecordFormat::Impl));
    return;
  }
  const size_t fields = std::min(impl->formats.size(), kFields);
  const detail::RowLayout* layout = impl->LayoutIfMade();
  if (step == 2) {
    AskForLines(impl->formats.data(), fields * sizeof(FldFormat));
    AskForLines(impl->index.data(), std::min(impl->index.size(), kFields) * sizeof(IndexEntry));
    AskForLines(impl->data_area.At(0), std::min(impl->data_area.Size(), kFields * 64));
    if (layout != nullptr) AskForLines(layout, sizeof(detail::RowLayout));
    return;
  }
  if (step != 3) return;
  for (size_t i = 0; i < fields; ++i) {
    const FldFormat& field = impl->formats[i];
    if (!field.IsInitialized()) continue;
    const std::wstring& name = field.Name();
    AskForLines(name.data(), (name.size() + 1) * sizeof(wchar_t));
  }
  for (size_t i = 0; i < std::min(impl->index.size(), kFields); ++i) {
    const std::wstring& name = impl->index[i].name;
    AskForLines(name.data(), (name.size() + 1) * sizeof(wchar_t));
  }
  if (layout != nullptr) {
    AskForLines(layout->steps.data(), std::min(layout->steps.size(), kFields) * sizeof(detail::ValueStep));
  }
}

}  // namespace vuri
