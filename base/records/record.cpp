#include "base/fields/value_types.h"

#include "base/records/record.h"

#include <algorithm>
#include <ostream>
#include <unordered_map>

#include "base/fields/field_exceptions.h"
#include "base/fields/text_codec.h"
#include "base/serialization/nesting_depth.h"
#include "base/strings/format.h"

namespace vuri {

IRecordView::~IRecordView() = default;

const IField& IRecordView::At(size_t i) const {
  const size_t count = FieldsCount();
  if (i >= count) {
    detail::ThrowError<IndexOutOfBoundsException>(-1,
                                                  vuri::Format(L"Индекс поля вышел за границу: %1% >= %2%", i, count));
  }
  return AtImpl(i);
}

const IField& IRecordView::At(const StringView& name) const {
  const boost::optional<size_t> i = IndexOfImpl(name);
  if (!i) {
    detail::ThrowError<FieldNotFoundException>(
        -1, vuri::Format(L"Ошибка! Имя поля \"%1%\" не найдено в результате запроса к БД!", name));
  }
  return AtImpl(*i);
}

boost::optional<size_t> IRecordView::IndexOfImpl(const StringView& name) const {
  const size_t count = FieldsCountImpl();
  for (size_t i = 0; i < count; ++i) {
    if (AtImpl(i).Name() == name) return i;
  }
  return boost::none;
}

// --- construction ------------------------------------------------------------------------

Record::Record() : data_(std::make_shared<Data>()) {}

Record::Record(const std::vector<std::unique_ptr<IFldFormat>>& formats)
    : Record(CreateRecordFormat(formats, nullptr)) {}

Record::Record(const std::shared_ptr<const RecordFormat>& format, void*, bool copy_format, void*) {
  Reset(format, nullptr, copy_format, nullptr);
}

Record::Record(std::shared_ptr<RecordFormat>&& format, void*) { Reset(std::move(format)); }

Record::Record(const Record& other, bool deep, void*, bool copy_format, void*) {
  Reset(other, deep, nullptr, copy_format, nullptr);
}

Record::Record(const Record& other, const std::shared_ptr<const RecordFormat>&) {
  const Data& source = other.ConstData();
  data_ = source.HoldsNestedObjects() ? Data::Create(source, false) : other.data_;
}

Record::Record(Record&& other) noexcept : data_(std::move(other.data_)) {}

Record& Record::operator=(const Record& other) {
  if (this != &other) Reset(other, true, nullptr, true, nullptr);
  return *this;
}

Record& Record::operator=(Record&& other) noexcept {
  if (this != &other) data_.swap(other.data_);
  return *this;
}

Record::~Record() = default;

detail::RowPtr Record::NewRow(detail::RowArena& arena, const std::shared_ptr<const RecordFormat>& format) {
  if (!format) return arena.Adopt(Record(format));
  return Data::PlaceRow(arena, &format, nullptr, false);
}

detail::RowPtr Record::ShareRow(detail::RowArena& arena, const Record& other) {
  return arena.Adopt(Record(std::shared_ptr<Data>(other.data_)));
}

void Record::Reset(const std::shared_ptr<const RecordFormat>& format, void*, bool copy_format, void*) {
  data_ = format ? Data::Create(format, copy_format) : std::make_shared<Data>();
}

void Record::Reset(std::shared_ptr<RecordFormat>&& format, void*) {
  data_ = format ? std::make_shared<Data>(std::move(format)) : std::make_shared<Data>();
}

void Record::Reset(const Record& other, bool deep, void*, bool copy_format, void*) {
  const Data& source = other.ConstData();
  if (!deep && source.IsOwnFormat() && !source.HoldsNestedObjects()) {
    data_ = other.data_;
  } else {
    data_ = Data::Create(source, copy_format);
  }
}

void Record::DetachData() {
  if (!data_) {
    data_ = std::make_shared<Data>();
  } else if (data_.use_count() > 1) {
    data_ = std::make_shared<Data>(*data_, true);
  }
}

void Record::CreateData() const { data_ = std::make_shared<Data>(); }

// --- reading -------------------------------------------------------------------------------

size_t Record::Count() const { return ConstData().Count(); }
size_t Record::Size() const { return ConstData().Size(); }
std::shared_ptr<const RecordFormat> Record::Format() const { return ConstData().Format(); }
std::shared_ptr<RecordFormat> Record::OwnFormat() { return MutableData().OwnFormat(); }
bool Record::IsOwnFormat() const { return ConstData().IsOwnFormat(); }
FieldType Record::TypeOf(size_t i) const { return ConstData().TypeOf(i); }
const std::wstring& Record::FieldName(size_t i) const { return ConstData().FieldName(i); }

std::shared_ptr<const RecordFormat> Record::NestedRecFormat(const std::wstring& name) const {
  const RecordFormat& format = ConstData().FormatRef();
  return format[format.IndexByName(StringView(name))].NestedRecFormat();
}

std::shared_ptr<RecordFormat> Record::OwnNestedRecFormat(const std::wstring& name) {
  const RecordFormat& format = MutableData().FormatRef();
  return format[format.IndexByName(StringView(name))].OwnNestedRecFormat();
}
const std::wstring& Record::Object() const { return ConstData().Object(); }
void Record::SetObject(const StringView& name) { MutableData().SetObject(name); }

const IField* Record::TestField(const StringView& name) const {
  const Data& data = ConstData();
  const size_t i = data.FormatRef().TestName(name);
  return i < data.Count() ? &data[i] : nullptr;
}

IField* Record::TestField(const StringView& name) {
  const size_t i = ConstData().FormatRef().TestName(name);
  if (i >= ConstData().Count()) return nullptr;
  return &MutableData()[i];
}

const IField* Record::TestFieldNotNull(const StringView& name) const {
  const IField* field = TestField(name);
  return field != nullptr && field->IsNotNull() ? field : nullptr;
}

boost::optional<size_t> Record::IndexOfImpl(const StringView& name) const {
  const Data& data = ConstData();
  const size_t i = data.FormatRef().TestName(name);
  if (i >= data.Count()) return boost::none;
  return i;
}

// --- changing the field list ------------------------------------------------------------------

IField& Record::AppendField(const IFldFormat& format) { return MutableData().AppendField(format); }

IField& Record::AppendField(const StringView& name, FieldType type, int flags) {
  return MutableData().AppendField(name, type, flags);
}

IField& Record::AppendField(const StringView& name, FieldType type, FieldDictionary dictionary, int flags) {
  return MutableData().AppendField(name, type, std::move(dictionary), flags);
}

IField& Record::AppendField(const std::wstring& name, FieldType type, const std::wstring& default_text, int flags) {
  // The text is converted before anything changes.
  std::unique_ptr<IField> value = CreateField(type);
  value->From(default_text);
  IField& field = AppendField(StringView(name), type, flags);
  SetAppendedDefaultValue(field, *value);
  return field;
}

IField& Record::AppendField(const std::wstring& name, FieldType type, std::shared_ptr<const RecordFormat> nested,
                            int flags) {
  return MutableData().AppendField(StringView(name), type, std::move(nested), flags);
}

IField& Record::AppendField(const std::wstring& name, FieldType type, std::shared_ptr<RecordFormat>&& nested,
                            int flags) {
  return MutableData().AppendField(StringView(name), type, std::move(nested), flags);
}

IField& Record::AppendField(const StringView& name, FieldType type, const PrecisionSetter& precision, int flags) {
  return MutableData().AppendField(name, type, precision, flags);
}

namespace {
template <class T>
IField& AddTyped(Record& record, const std::wstring& name, FieldType type, const T& value) {
  IField& field = record.AppendField(StringView(name), type, 0);
  field.From(value);
  return field;
}
}  // namespace

IField& Record::AddBoolean(const std::wstring& name, bool v) { return AddTyped(*this, name, ftBool, v); }
IField& Record::AddInt8(const std::wstring& name, signed char v) { return AddTyped(*this, name, ftInt8, v); }
IField& Record::AddInt16(const std::wstring& name, short v) { return AddTyped(*this, name, ftInt16, v); }
IField& Record::AddInt32(const std::wstring& name, int v) { return AddTyped(*this, name, ftInt32, v); }
IField& Record::AddInt64(const std::wstring& name, long long v) { return AddTyped(*this, name, ftInt64, v); }
IField& Record::AddFloat(const std::wstring& name, float v) { return AddTyped(*this, name, ftFloat, v); }
IField& Record::AddDouble(const std::wstring& name, double v) { return AddTyped(*this, name, ftDouble, v); }
IField& Record::AddString(const std::wstring& name, const std::wstring& v) {
  return AddTyped(*this, name, ftString, v);
}
IField& Record::AddString(const StringView& name, const StringView& v) {
  IField& field = AppendField(name, ftString, 0);
  field.Assign(v);
  return field;
}
IField& Record::AddFlags(const std::wstring& name, FieldDictionary names, const TriFlags& v) {
  IField& field = AppendField(StringView(name), ftFlags, std::move(names), 0);
  field.Assign(v);
  return field;
}
IField& Record::AddDate(const std::wstring& name, const Date& v) { return AddTyped(*this, name, ftDate, v); }
IField& Record::AddTime(const std::wstring& name, const Time& v) { return AddTyped(*this, name, ftTime, v); }
IField& Record::AddDateTime(const std::wstring& name, const DateTime& v) {
  return AddTyped(*this, name, ftDateTime, v);
}
IField& Record::AddTimeInterval(const std::wstring& name, const TimeInterval& v) {
  return AddTyped(*this, name, ftTimeInterval, v);
}
IField& Record::AddUuid(const std::wstring& name, const boost::uuids::uuid& v) {
  return AddTyped(*this, name, ftUuid, v);
}
IField& Record::AddObjectId(const std::wstring& name, const ObjectId& v) {
  return AddTyped(*this, name, ftObjectId, v);
}

void Record::Remove(const std::vector<size_t>& indexes) {
  if (indexes.empty()) return;
  std::vector<size_t> list = indexes;
  if (!std::is_sorted(list.begin(), list.end()) || std::adjacent_find(list.begin(), list.end()) != list.end()) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  MutableData().Remove(list);
}

void Record::Remove(const std::vector<std::wstring>& names) { Remove(ConstData().FormatRef().MakeIndexes(names)); }
void Record::Remove(IEnumerator<size_t>& indexes) { Remove(ConstData().FormatRef().MakeIndexes(indexes)); }
void Record::Remove(IEnumerator<StringView>& names) { Remove(ConstData().FormatRef().MakeIndexes(names)); }

void Record::RemoveIfPresent(const std::vector<size_t>& indexes) {
  Remove(ConstData().FormatRef().MakeIndexesIfPresent(indexes));
}

void Record::RemoveIfPresent(const std::vector<StringView>& names) {
  detail::GenericContainerEnumeratorImpl<std::vector<StringView>> items(names);
  RemoveIfPresent(items);
}

void Record::RemoveIfPresent(IEnumerator<size_t>& indexes) {
  Remove(ConstData().FormatRef().MakeIndexesIfPresent(indexes));
}

void Record::RemoveIfPresent(IEnumerator<StringView>& names) {
  Remove(ConstData().FormatRef().MakeIndexesIfPresent(names));
}

void Record::RemoveIfPresent(size_t i) {
  if (i < Count()) Remove(i);
}

void Record::RemoveIfPresent(const StringView& name) {
  const size_t i = ConstData().FormatRef().TestName(name);
  if (i < Count()) Remove(i);
}

void Record::RenameField(const StringView& old_name, const StringView& new_name) {
  MutableData().RenameField(old_name, new_name);
}

IField& Record::SetPrecision(size_t i, int precision) { return MutableData().SetPrecision(i, precision); }

void Record::Reserve(size_t n) { MutableData().ReserveFormat(n); }

void Record::SetFormatSameTypes(const std::shared_ptr<RecordFormat>& format) {
  MutableData().SetFormatSameTypes(format);
}

void Record::CopyOwnFormat() { MutableData().CopyOwnFormat(); }

void Record::SetAppendedDefaultValue(IField& field, const IField& value) {
  Data& data = MutableData();
  const size_t count = data.Count();
  if (count == 0) {
    detail::ThrowError<ValueIsOutOfRangeException>(
        -1, vuri::Format(L"Индекс %1% выходит за пределы количества полей записи: %2%", count - 1, count));
  }
  if (data.IsOwnFormat()) data.UnshareFormat();
  data.OwnFormat()->FormatOf(count - 1).SetByDefault(value, true, nullptr);
  field.Assign(value);
}

void Record::CopyFrom(const Record& other) {
  const Data& source = other.ConstData();
  if (&source == data_.get()) return;
  MutableData().CopyFieldsFrom(source);
}

void Record::ForEachField(FunctionView<void(IField&)> visit) { MutableData().ForEachField(visit); }

void Record::ForEachField(FunctionView<void(const IField&)> visit) const { ConstData().ForEachField(visit); }

Record Record::MergeRecords(const Record& a, const Record& b, bool only_not_null) {
  std::vector<const IField*> chosen;
  std::unordered_map<std::wstring, size_t> positions;
  a.ForEachField([&](const IField& f) {
    positions.emplace(f.FieldName(), chosen.size());
    chosen.push_back(&f);
  });
  b.ForEachField([&](const IField& f) {
    auto it = positions.find(f.FieldName());
    if (it == positions.end()) {
      positions.emplace(f.FieldName(), chosen.size());
      chosen.push_back(&f);
    } else if (!only_not_null || f.IsNotNull()) {
      chosen[it->second] = &f;
    }
  });
  std::shared_ptr<RecordFormat> format = CreateRecordFormat();
  format->Reserve(chosen.size());
  for (const IField* f : chosen) format->AddFieldFormat(f->Format());
  Record result(std::move(format));
  for (size_t i = 0; i < chosen.size(); ++i) result[i].Assign(*chosen[i]);
  return result;
}

void Record::MergeWith(const Record& b, bool only_not_null) {
  Data& data = MutableData();
  if (!data.IsOwnFormat()) {
    throw Exception(-1, L"Невозможно произвести слияние записи не владеющей своим форматом.");
  }
  Record merged = MergeRecords(*this, b, only_not_null);
  data_.swap(merged.data_);
}

bool Record::operator==(const Record& other) const { return ConstData().Equal(other.ConstData()); }

// --- text form ----------------------------------------------------------------------------------

namespace {

void AppendQuoted(std::wstring& out, const std::wstring& text) {
  out.push_back(L'"');
  for (wchar_t c : text) {
    if (c == L'"') out.push_back(L'\\');
    out.push_back(c);
  }
  out.push_back(L'"');
}

void AppendValue(std::wstring& out, const IField& field) {
  if (field.IsNull()) {
    out += L"null";
    return;
  }
  const FieldType type = field.Type();
  if (type == ftFloat) {
    out += ToWString(field.To<float>());
  } else if (type == ftString) {
    AppendQuoted(out, field.Ref<std::wstring>());
  } else if (type == ftXml) {
    AppendQuoted(out, field.To<std::wstring>());
  } else if ((type >= ftInt64Array && type <= ftDoubleArray) || type == ftTimeIntervalArray) {
    out += L"[";
    out += field.ToString();
    out += L"]";
  } else {
    out += field.To<std::wstring>();
  }
}

}  // namespace

std::wstring ToString(const Record& record) {
  // Each record is one level: records nested through record fields deeper
  // than the readers take are refused, not followed down the stack.
  const objform::NestingLevel nesting(objform::NestingLevel::kWriting);
  const size_t count = record.Count();
  if (count == 0) return L"{}";
  std::wstring out = L"{";
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) out += L", ";
    const IField& field = record[i];
    out += field.FieldName();
    out += L": ";
    AppendValue(out, field);
  }
  out += L"}";
  return out;
}

void Stringify<Record>::ToString(const Allocator<wchar_t>& a, const Record& record) { a.Write(vuri::ToString(record)); }

std::wstring Record::ToString() const { return vuri::ToString(*this); }

std::wstring ToString(const std::shared_ptr<Record>& record) { return ToString(*record); }

std::ostream& operator<<(std::ostream& out, const std::shared_ptr<Record>& record) {
  return out << detail::EncodeStrict(record ? ToString(*record) : std::wstring(L"null"), Encoding::CP1251);
}

}  // namespace vuri
