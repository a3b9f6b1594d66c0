// Record::Data: the field storage of a record (record.h).

#include "base/fields/value_types.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <typeinfo>
#include <vector>

#include "base/codecs/action_trace.h"
#include "base/fields/field_exceptions.h"
#include "base/fields/field_factory.h"
#include "base/fields/field_value.h"
#include "base/records/fld_fmt_kinds.h"
#include "base/records/fld_format_impl.h"
#include "base/records/memory_ahead.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/records/row_layout.h"
#include "base/strings/format.h"
#include "base/values/nested_release.h"

namespace vuri {
namespace {

std::unique_ptr<std::max_align_t[]> NewBlock(size_t bytes) {
  const size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  return std::unique_ptr<std::max_align_t[]>(new std::max_align_t[units == 0 ? 1 : units]);
}

unsigned char* BytesOf(const std::unique_ptr<std::max_align_t[]>& block) {
  return reinterpret_cast<unsigned char*>(block.get());
}

const IFldFormat& FormatAt(const RecordFormat& format, size_t i) {
  return format.GetUnchecked(i);
}

// In a row arena's memory: the room of the row's record (RowArena::
// RecordRoom), then the room of the control block with the Data (an
// allocate_shared control block holds its vtable, its counts, its one-word
// allocator and the object), then the tail.
constexpr size_t kRowHeadBytes = detail::RoundToRowAlign(sizeof(Record::Data) + 3 * sizeof(void*));

// Allocates the control block and the Data of allocate_shared with the
// request's tail after them: in the arena memory the request names, else
// on the heap. The tail's address goes to the request before the Data is
// built. The allocator is one word (the request, read only while the block
// is allocated, and whether the block is in arena memory), so that each
// row's control block stays small; a block in arena memory finds its chunk
// in the mark of the row record before it and releases it when it ends.
template <class T, class Request>
class DataTailAllocator {
 public:
  using value_type = T;

  explicit DataTailAllocator(Request* request) noexcept
      : word_(reinterpret_cast<uintptr_t>(request) | (request->memory != nullptr ? kInArena : 0)) {}
  template <class U>
  DataTailAllocator(const DataTailAllocator<U, Request>& other) noexcept : word_(other.word_) {}

  T* allocate(size_t n) {
    Request* request = reinterpret_cast<Request*>(word_ & ~kInArena);
    const size_t head = detail::RoundToRowAlign(n * sizeof(T));
    if ((word_ & kInArena) != 0) {
      if (head > kRowHeadBytes) throw std::bad_alloc();
      request->room = request->memory + kRowHeadBytes;
      return reinterpret_cast<T*>(request->memory);
    }
    auto* block = static_cast<unsigned char*>(::operator new(head + request->Size()));
    request->room = block + head;
    return reinterpret_cast<T*>(block);
  }
  void deallocate(T* p, size_t) noexcept {
    if ((word_ & kInArena) != 0) {
      detail::RowArena::ChunkOfRowStorage(p)->Release();
    } else {
      ::operator delete(p);
    }
  }

  bool operator==(const DataTailAllocator& other) const noexcept { return word_ == other.word_; }
  bool operator!=(const DataTailAllocator& other) const noexcept { return word_ != other.word_; }

 private:
  template <class U, class R>
  friend class DataTailAllocator;
  static constexpr uintptr_t kInArena = 1;

  uintptr_t word_;
};

std::shared_ptr<RecordFormat> SharedOrCopied(const std::shared_ptr<const RecordFormat>& format, bool copy) {
  return copy ? std::make_shared<RecordFormat>(*format) : std::const_pointer_cast<RecordFormat>(format);
}

const std::wstring& EmptyObjectName() {
  static const std::wstring* empty = new std::wstring();
  return *empty;
}

// A copied nested record or record set gets an object of its own, so that
// each storage's nested values change apart; the state word is kept.
template <class T>
void OwnNestedCopy(Field& field) {
  auto& value = static_cast<FieldValue<std::shared_ptr<T>>&>(*field.Data());
  if (!value.IsReadable()) return;
  const bool changed = value.IsChanged();
  std::shared_ptr<T>& pointer = value.Ref();
  if (pointer) pointer = std::make_shared<T>(*pointer);
  value.SetChangedMark(changed);
}

// The bytes of a plain value object: the usual sizes copied inline.
inline void CopyPlainBytes(void* place, const FieldData* source, size_t size) {
  const void* from = source;
  switch (size) {
    case 16: std::memcpy(place, from, 16); break;
    case 24: std::memcpy(place, from, 24); break;
    case 32: std::memcpy(place, from, 32); break;
    default: std::memcpy(place, from, size); break;
  }
}

// A nested record or record set ends after the storage that holds it, not
// inside its destructor, so that records nested to any depth end in bounded
// stack.
template <class T>
void ReleaseNestedLater(Field& field) {
  auto& value = static_cast<FieldValue<std::shared_ptr<T>>&>(*field.Data());
  if (!value.IsReadable()) return;
  detail::ReleaseNested(std::move(value.Ref()));
}

void ReleaseNestedValuesLater(detail::FieldArray& fields) {
  for (Field& field : fields) {
    if (!field.IsSet()) continue;
    const FieldType type = field.Type();
    if (type == ftRecord) {
      ReleaseNestedLater<Record>(field);
    } else if (type == ftRecordSet) {
      ReleaseNestedLater<RecordSet>(field);
    }
  }
}

// The nested fields still to copy while a copy runs on this thread (null
// otherwise). Copying a nested record copies its own nested fields in
// turn; they wait here instead of taking a stack frame per level, so a
// chain nested any number of levels deep copies in bounded stack. Each
// waiting field lies in an object the outermost copy holds.
thread_local std::vector<Field*>* pending_nested_copies = nullptr;

void OwnNestedValueNow(Field& field) {
  if (field.Type() == ftRecord) {
    OwnNestedCopy<Record>(field);
  } else {
    OwnNestedCopy<RecordSet>(field);
  }
}

void OwnNestedValue(Field& field) {
  if (!field.IsSet()) return;
  const FieldType type = field.Type();
  if (type != ftRecord && type != ftRecordSet) return;
  if (pending_nested_copies != nullptr) {
    pending_nested_copies->push_back(&field);
    return;
  }
  std::vector<Field*> pending;
  pending_nested_copies = &pending;
  struct EndOfCopy {
    ~EndOfCopy() { pending_nested_copies = nullptr; }
  } end_of_copy;
  OwnNestedValueNow(field);
  while (!pending.empty()) {
    Field* next = pending.back();
    pending.pop_back();
    OwnNestedValueNow(*next);
  }
}

}  // namespace

namespace detail {
void GiveNestedValueItsOwnObject(IField& field) { OwnNestedValue(static_cast<Field&>(field)); }
}  // namespace detail

// The room at the end of a Data made by Create: its fields, then its value
// block (aligned as the heap block would be).
struct Record::Data::Tail {
  size_t field_count = 0;
  size_t value_bytes = 0;
  // The layout of the format the Data is built over, when the caller took
  // it already (null: the Data asks its format).
  const detail::RowLayout* layout = nullptr;
  // Arena memory for the control block and the tail (null: the heap),
  // right after the room of a row record marked with its chunk.
  unsigned char* memory = nullptr;
  unsigned char* room = nullptr;  // set by the allocator

  size_t FieldBytes() const { return detail::RoundToRowAlign(field_count * sizeof(Field)); }
  size_t Size() const { return FieldBytes() + value_bytes; }
  void* Fields() const { return room; }
  unsigned char* Values() const { return room + FieldBytes(); }
};

std::shared_ptr<Record::Data> Record::Data::Create(const std::shared_ptr<const RecordFormat>& format, bool copy) {
  Tail tail;
  tail.field_count = format->Count();
  tail.value_bytes = format->RecordSize();
  return std::allocate_shared<Data>(DataTailAllocator<Data, Tail>(&tail), tail, format, copy);
}

std::shared_ptr<Record::Data> Record::Data::Create(const Data& other, bool copy) {
  Tail tail;
  tail.field_count = other.fields_.size();
  tail.value_bytes = other.format_->RecordSize();
  return std::allocate_shared<Data>(DataTailAllocator<Data, Tail>(&tail), tail, other, copy);
}

size_t detail::RowBytes(const RecordFormat& format) {
  return RowArena::RecordRoom() + kRowHeadBytes + RoundToRowAlign(format.Count() * sizeof(Field)) +
         format.Layout().record_size;
}

detail::RowPtr Record::Data::PlaceRow(detail::RowArena& arena, const std::shared_ptr<const RecordFormat>* format,
                                      const Data* other, bool copy) {
  Tail tail;
  if (format != nullptr) {
    tail.field_count = (*format)->Count();
    if (copy) {
      tail.value_bytes = (*format)->RecordSize();
    } else {
      tail.layout = &(*format)->Layout();
      tail.value_bytes = tail.layout->record_size;
    }
  } else {
    tail.field_count = other->fields_.size();
    if (copy) {
      tail.value_bytes = other->format_->RecordSize();
    } else {
      // The copy shares the other's format: its layout tells the size too.
      tail.layout = &other->format_->Layout();
      tail.value_bytes = tail.layout->record_size;
    }
  }
  detail::RowChunk* chunk = nullptr;
  const size_t record_room = detail::RowArena::RecordRoom();
  // One count for the record, one for the Data.
  auto* memory = static_cast<unsigned char*>(arena.Take(record_room + kRowHeadBytes + tail.Size(), &chunk, 2));
  detail::RowArena::MarkChunk(memory, chunk);  // the Data's block finds its chunk there
  tail.memory = memory + record_room;
  std::shared_ptr<Data> data;
  try {
    data = format != nullptr ? std::allocate_shared<Data>(DataTailAllocator<Data, Tail>(&tail), tail, *format, copy)
                             : std::allocate_shared<Data>(DataTailAllocator<Data, Tail>(&tail), tail, *other, copy);
  } catch (...) {
    // A block that was allocated released the Data's count when it ended.
    if (tail.room == nullptr) chunk->Release();
    chunk->Release();
    throw;
  }
  return detail::RowArena::PlaceRecord(memory, chunk, Record(std::move(data)));
}

// Inline in both callers (declared so): a row's copy takes one call less.
[[gnu::always_inline]] inline void Record::Data::CopyValuesByLayout(const Data& other,
                                                                    const detail::RowLayout& layout,
                                                                    unsigned char* bytes) {
  // The room for every field is reserved (CopyValues). Each field is built
  // in place and counted at once (a value copy that throws leaves the
  // fields built so far to the array's end).
  const detail::ValueStep* step = layout.steps.data();
  const detail::ValueStep* const steps_end = step + layout.steps.size();
  const Field* source_field = other.fields_.begin();
  size_t built = fields_.size();
  Field* const fields = fields_.begin();
  for (; step != steps_end; ++step, ++source_field) {
    const FieldData* source = source_field->Data();
    Field* place = fields + built;
    if (source == nullptr) {
      new (place) Field();
      fields_.set_size_in_room(++built);
      continue;
    }
    void* value = bytes + step->offset;
    FieldData* copy;
    // A value object starts with its table of operations, never null.
    if (detail::ValueTable(source) != step->table) {
      copy = step->copy != nullptr ? step->copy(value, *source)
                                   : CopyConstructFieldData(value, step->type, source);  // refuses the type
    } else if (step->plain) {
      // The same bytes as the copy constructor of a plain class leaves
      // (its table of operations, its word, its value).
      CopyPlainBytes(value, source, step->size);
      copy = static_cast<FieldData*>(value);
    } else {
      copy = step->copy_same(value, *source);
    }
    new (place) Field(copy, *step->format);
    fields_.set_size_in_room(++built);
  }
  // Nested records and record sets get objects of their own once all
  // fields stand.
  if (layout.any_nested) {
    const detail::ValueStep* steps = layout.steps.data();
    for (size_t i = 0; i < layout.steps.size(); ++i) {
      if (steps[i].nested) OwnNestedValue(fields[i]);
    }
  }
}

Record::Data::Data() : format_(CreateRecordFormat()), own_format_(true) {}

Record::Data::Data(const std::shared_ptr<const RecordFormat>& format, bool copy, void*)
    : format_(SharedOrCopied(format, copy)), own_format_(copy) {
  Initialize(*format_, nullptr);
}

Record::Data::Data(const Tail& tail, const std::shared_ptr<const RecordFormat>& format, bool copy)
    : format_(SharedOrCopied(format, copy)), own_format_(copy) {
  Initialize(*format_, &tail);
}

Record::Data::Data(std::shared_ptr<RecordFormat>&& format) : format_(std::move(format)), own_format_(true) {
  Initialize(*format_, nullptr);
}

Record::Data::Data(const Data& other, bool copy, void*)
    : format_(copy ? std::make_shared<RecordFormat>(*other.format_) : other.format_), own_format_(copy) {
  CopyValues(other, nullptr);
}

Record::Data::Data(const Tail& tail, const Data& other, bool copy) : format_(other.format_), own_format_(copy) {
  if (copy) format_ = std::make_shared<RecordFormat>(*other.format_);
  if (tail.layout != nullptr && format_ == other.format_ && tail.layout->steps.size() == other.fields_.size()) {
    // A row over the shared format: the tail holds a field for each step.
    fields_.UseRoom(tail.Fields(), tail.field_count);
    CopyValuesByLayout(other, *tail.layout, tail.Values());
    if (other.object_) object_ = std::make_unique<std::wstring>(*other.object_);
    return;
  }
  CopyValues(other, &tail);
}

unsigned char* Record::Data::AttachStorage(const Tail* tail, size_t value_bytes) {
  if (tail != nullptr) {
    fields_.UseRoom(tail->Fields(), tail->field_count);
    return tail->Values();
  }
  values_ = NewBlock(value_bytes);
  return BytesOf(values_);
}

void Record::Data::CopyValues(const Data& other, const Tail* tail) {
  const RecordFormat& format = *format_;
  unsigned char* bytes = AttachStorage(tail, tail != nullptr ? tail->value_bytes : format.RecordSize());
  // Each value is copy-constructed with its state word into the new block,
  // so read-only values copy as well. The formats are equal, so each value
  // has the type of its field format.
  const size_t count = other.fields_.size();
  fields_.reserve(count);  // the tail's room, or room on the heap
  // Over the same format object, the format's layout tells each field's
  // format, value class and slot once for all records.
  const detail::RowLayout* layout = nullptr;
  if (format_ == other.format_) layout = tail != nullptr && tail->layout != nullptr ? tail->layout : &format.Layout();
  if (layout != nullptr && layout->steps.size() == count) {
    CopyValuesByLayout(other, *layout, bytes);
  } else {
    CopyValuesOneByOne(other, format, bytes);
  }
  if (other.object_) object_ = std::make_unique<std::wstring>(*other.object_);
}

void Record::Data::CopyValuesOneByOne(const Data& other, const RecordFormat& format, unsigned char* bytes) {
  const size_t count = other.fields_.size();
  size_t pos = 0;
  // The formats are equal, so the format's type is the type of the value
  // each source field holds.
  for (size_t i = 0; i < count; ++i) {
    const IFldFormat& ff = FormatAt(format, i);
    const FieldType slot_type = ff.Type();
    Field& field = fields_.emplace_back();
    const Field& source = other.fields_[i];
    if (source.IsSet()) {
      field.InitCopyOf(source, slot_type, bytes + pos, ff);
      if (slot_type == ftRecord || slot_type == ftRecordSet) OwnNestedValue(field);
    }
    pos += ValueSlotSize(slot_type);
  }
}

Record::Data::~Data() {
  // Values end before their block and before the formats they refer to.
  const detail::RowLayout* layout = format_ ? format_->LayoutIfMade() : nullptr;
  if (layout == nullptr || layout->any_nested) ReleaseNestedValuesLater(fields_);
  if (layout != nullptr && layout->any_plain && layout->steps.size() == fields_.size()) {
    fields_.clear(layout->steps.data());
  } else {
    fields_.clear();
  }
  values_.reset();
}

void Record::Data::Initialize(const RecordFormat& format, const Tail* tail) {
  unsigned char* bytes = AttachStorage(tail, tail != nullptr ? tail->value_bytes : format.RecordSize());
  fields_.reserve(fields_.size() + format.Count());
  if (!own_format_) {
    // A shared format has many records built over it: its layout tells
    // each field's format and slot once for all of them.
    const detail::RowLayout& layout = tail != nullptr && tail->layout != nullptr ? *tail->layout : format.Layout();
    if (fields_.empty() && layout.steps.size() == format.Count()) {
      for (const detail::ValueStep& step : layout.steps) {
        const FldFmtData* format_data = step.format->DataObject();
        const uint64_t flags = format_data != nullptr ? format_data->Flags() : 0;
        if (format_data != nullptr && step.make_null != nullptr &&
            (flags & (foVALUE_ONLY | foUNDEFINED_BY_DEFAULT | foNOW_BY_DEFAULT | foNEW_UUID_BY_DEFAULT)) == 0) {
          // A null value, as InitInPlace builds it for these flags; a null
          // or missing default leaves it as it is.
          FieldData* data = step.make_null(bytes + step.offset, (flags & foREAD_ONLY) != 0);
          Field& field = fields_.emplace_back_in_room(data, *step.format);
          const FieldData* fallback = step.format->DefaultField().Data();
          if (fallback != nullptr && fallback->IsReadable()) step.format->InitByDefault(field);
          continue;
        }
        Field& field = fields_.emplace_back_in_room();
        field.InitInPlace(*step.format, bytes + step.offset);
        step.format->InitByDefault(field);
      }
      return;
    }
  }
  size_t pos = 0;
  for (size_t i = 0; i < format.Count(); ++i) {
    const IFldFormat& ff = FormatAt(format, i);
    fields_.emplace_back();
    Field& field = fields_.back();
    field.Init(ff, bytes + pos, nullptr);
    ff.InitByDefault(field);
    pos += ValueSlotSize(ff.Type());
  }
}

size_t Record::Data::Count() const { return format_->Count(); }

bool Record::Data::HoldsNestedObjects() const {
  for (const Field& field : fields_) {
    if (!field.IsSet()) continue;
    const FieldType type = field.Type();
    if (type == ftRecord || type == ftRecordSet) return true;
  }
  return false;
}

size_t Record::Data::Size() const { return format_->RecordSize(); }

void Record::Data::ThrowFieldIndex(size_t i) const {
  detail::ThrowError(vuri::Format(L"Произошла попытка обратится к полю по индексу %1% превышающему общее количество "
                                  L"записей: %2%",
                                  i, fields_.size()));
}

FieldType Record::Data::TypeOf(size_t i) const { return format_->TypeOf(i); }

const std::wstring& Record::Data::FieldName(size_t i) const { return format_->FieldName(i); }

void Record::Data::AssertOwnFormat() const {
  if (own_format_) return;
  detail::ThrowErrorWithTrace<RecordMustOwnFormatException>(
      -1, StringView(L"Запись должна иметь собственный формат для добавления записей!"));
}

void Record::Data::RestoreFieldsFormat(size_t from) {
  if (fields_.size() > format_->Count()) {
    detail::ThrowError<ValueIsOutOfRangeException>(
        -1, vuri::Format(L"Индекс %1% выходит за пределы количества полей записи: %2%", fields_.size() - 1,
                         format_->Count()));
  }
  for (size_t i = from; i < fields_.size(); ++i) fields_[i].SetFormat(&format_->GetUnchecked(i));
}

void Record::Data::UnshareFormat() {
  // A format that other records or formats' users still hold is never
  // changed in place: the storage changes a copy of its own instead.
  if (format_.use_count() == 1) return;
  format_ = std::make_shared<RecordFormat>(*format_);
  RestoreFieldsFormat(0);
}

RecordFormat& Record::Data::FormatForChange() {
  AssertOwnFormat();
  UnshareFormat();
  return *format_;
}

void Record::Data::CopyOwnFormat() {
  if (own_format_) return;
  format_ = CreateRecordFormat(*format_, false, nullptr);
  own_format_ = true;
  RestoreFieldsFormat(0);
}

void Record::Data::SetFormatSameTypes(const std::shared_ptr<const RecordFormat>& format) {
  if (format->Count() != format_->Count()) {
    detail::ThrowError(L"Подмена формата записи невозможна по причине расхождения количества полей.");
  }
  for (size_t i = 0; i < format->Count(); ++i) {
    if (format->GetUnchecked(i).Type() != format_->GetUnchecked(i).Type()) {
      detail::ThrowError(vuri::Format(L"Подмена формата записи невозможна по причине расхождения типов для поля "
                                      L"\"%1%\"",
                                      format->GetUnchecked(i).Name()));
    }
  }
  format_ = std::const_pointer_cast<RecordFormat>(format);
  own_format_ = false;
  RestoreFieldsFormat(0);
}

IField& Record::Data::AppendField(const IFldFormat& format) {
  FormatForChange().AddFieldFormat(format);
  return OneMoreField();
}

IField& Record::Data::AppendField(const StringView& name, FieldType type, int flags) {
  FormatForChange().Add(name, type, flags);
  return OneMoreField();
}

IField& Record::Data::AppendField(const StringView& name, FieldType type, FieldDictionary dictionary, int flags) {
  FormatForChange().Add(name, type, std::move(dictionary), flags);
  return OneMoreField();
}

IField& Record::Data::AppendField(const StringView& name, FieldType type, const StringView& linked_table,
                                  int flags) {
  FormatForChange().Add(name, type, linked_table, flags);
  return OneMoreField();
}

IField& Record::Data::AppendField(const StringView& name, FieldType type, std::shared_ptr<const RecordFormat> nested,
                                  int flags) {
  FormatForChange().Add(name, type, std::move(nested), flags);
  return OneMoreField();
}

IField& Record::Data::AppendField(const StringView& name, FieldType type, std::shared_ptr<RecordFormat>&& nested,
                                  int flags) {
  FormatForChange().Add(name, type, std::move(nested), flags);
  return OneMoreField();
}

IField& Record::Data::AppendField(const StringView& name, FieldType type, const PrecisionSetter& precision,
                                  int flags) {
  FormatForChange().Add(name, type, precision, flags);
  return OneMoreField();
}

IField& Record::Data::OneMoreField() {
  const RecordFormat& format = *format_;
  RestoreFieldsFormat(0);
  // The new block is complete before the fields switch to it.
  std::unique_ptr<std::max_align_t[]> block = NewBlock(format.RecordSize());
  std::vector<Field> moved(fields_.size());
  size_t pos = 0;
  for (size_t j = 0; j < fields_.size(); ++j) {
    if (fields_[j].IsSet()) moved[j].InitFrom(fields_[j], true, BytesOf(block) + pos, nullptr);
    pos += ValueSlotSize(FormatAt(format, j).Type());
  }
  const size_t last = format.Count() - 1;
  const IFldFormat& ff = FormatAt(format, last);
  Field added;
  added.Init(ff, BytesOf(block) + pos, nullptr);
  ff.InitByDefault(added);
  for (size_t j = 0; j < fields_.size(); ++j) {
    if (!moved[j].IsSet()) moved[j].SetFormat(fields_[j].FormatPtr());
    fields_[j].Swap(moved[j]);
  }
  moved.clear();  // the old values end in the old block
  fields_.push_back(std::move(added));
  values_ = std::move(block);
  return fields_.back();
}

void Record::Data::RenameField(const StringView& old_name, const StringView& new_name) {
  AssertOwnFormat();
  const size_t i = format_->IndexByName(old_name);
  FormatForChange().SetFieldName(i, new_name);
}

void Record::Data::Remove(const std::vector<size_t>& indexes) {
  if (indexes.empty()) return;
  AssertOwnFormat();
  format_->AssertIndexInRange(indexes.back());
  FormatForChange().Remove(indexes);
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  RestoreFieldsFormat(indexes.front());
}

IField& Record::Data::SetPrecision(size_t i, int precision) {
  AssertOwnFormat();
  format_->AssertIndexInRange(i);
  FormatForChange()[i].SetPrecision(precision);
  Field& field = fields_[i];
  if (!field.IsNull()) {
    if (field.Type() == ftMoney) {
      field.As<Decimal>().Ref().SetPrecision(precision, DecimalRounding::HalfAwayFromZero);
    } else {
      SetArrayDecimalPrecision(field.As<OptArray<Decimal>>().Ref(), precision);
    }
  }
  return field;
}

void Record::Data::ReserveFormat(size_t n) {
  FormatForChange().Reserve(n);
  RestoreFieldsFormat(0);
}

void Record::Data::CopyFieldsFrom(const Data& other) {
  // A copied nested record or record set becomes an object of this
  // storage's own.
  if (format_ == other.format_ || format_->Equal(*other.format_)) {
    for (size_t i = 0; i < fields_.size(); ++i) {
      fields_[i].CopyFrom(other.fields_[i]);
      OwnNestedValue(fields_[i]);
    }
    return;
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    const size_t j = other.format_->TestName(StringView(format_->FieldName(i)));
    if (j < other.fields_.size()) {
      fields_[i].CopyFrom(other.fields_[j]);
      OwnNestedValue(fields_[i]);
    }
  }
}

bool Record::Data::Equal(const Data& other) const {
  if (!format_ || !other.format_) return false;
  if (!format_->Equal(*other.format_)) return false;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (!fields_[i].Equal(other.fields_[i])) return false;
  }
  return true;
}

const std::wstring& Record::Data::Object() const { return object_ ? *object_ : EmptyObjectName(); }

void Record::Data::SetObject(const StringView& name) {
  if (!object_) object_ = std::make_unique<std::wstring>();
  *object_ = name.to_string();
}

void Record::Data::ForEachField(FunctionView<void(IField&)> visit) {
  for (Field& f : fields_) visit(f);
}

void Record::Data::ForEachField(FunctionView<void(const IField&)> visit) const {
  for (const Field& f : fields_) visit(f);
}

void detail::MemoryAhead::RecordStep(const Record& record, int step) noexcept {
  const Record::Data* data = record.data_.get();
  if (data == nullptr) return;
  if (step == 0) {
    AskForLines(data, sizeof(Record::Data));
  } else if (data->format_ != nullptr) {
    FormatStep(*data->format_, step - 1);
  }
}

void detail::MemoryAhead::RowValues(const Record& row) noexcept {
  const Record::Data* data = row.data_.get();
  if (data == nullptr || data->format_ == nullptr) return;
  // The row's fields have the types of its format's fields, in order.
  const detail::RowLayout* layout = data->format_->LayoutIfMade();
  if (layout == nullptr) return;
  const size_t fields = std::min({data->fields_.size(), layout->steps.size(), kFields});
  for (size_t i = 0; i < fields; ++i) {
    if (layout->steps[i].type != ftString) continue;
    const FieldData* value = data->fields_[i].Data();
    if (value == nullptr || !value->IsReadable()) continue;
    const std::wstring& text = static_cast<const FieldValue<std::wstring>*>(value)->Ref();
    AskForLines(text.data(), (text.size() + 1) * sizeof(wchar_t));
  }
}

}  // namespace vuri
