// Reading records and record sets from objects: the format number cache of
// one call, the format sections, the key member, the data of protocol 3 and
// later, and the old record form of protocols 1 and 2.

#include <algorithm>
#include <string>
#include <vector>

#include "base/codecs/action_trace.h"
#include "base/codecs/throw_helpers.h"
#include "base/fields/field_values.h"
#include "base/records/fld_format.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/serialization/record_form.h"
#include "base/serialization/nesting_depth.h"
#include "base/serialization/record_form_internal.h"
#include "base/serialization/scalar_readers.h"
#include "base/serialization/value_serialization.h"
#include "base/strings/format.h"

namespace vuri {
namespace objform {
namespace {

const wchar_t kOldDataError[] =
    L"Блок данных должен быть объектом. Убедитесь, что Вы используете стандартный сериализатор VURI и в параметры "
    L"VuriObject().call() передаете объект, построенный по правилам внутреннего JSON протокола 2";

void ThrowTraced(const wchar_t* message) { detail::ThrowParseError(trace_utils::BuildTraceErrorMessage(message)); }

std::shared_ptr<RecordFormat> NewFormat(const wchar_t* name) {
  auto format = CreateRecordFormat(name);
  format->Reserve(10);
  return format;
}

// The format number "f" (protocol 6 on, no given format).
boost::optional<long long> ReadFormatNumber(const IObjectReader& reader) {
  boost::optional<long long> number;
  if (reader.ProtocolVersion() < 6 || !reader.HasMember(StringView(L"f"))) return number;
  reader.DoApplyTo(StringView(L"f"), [&number](const IObjectReader& f) {
    if (auto* custom = f.CustomReaderFor<boost::optional<long long>>()) {
      custom->Read(number);
    } else if (f.GetNodeKind() != IObjectReader::nkNULL) {
      long long n = 0;
      f.Read(n);
      number = n;
    }
  });
  return number;
}

// The cache entry of the format number, if any.
CachedFormat* FindCached(FormatCache& cache, const boost::optional<long long>& number) {
  if (!number) return nullptr;
  auto it = cache.find(*number);
  return it == cache.end() ? nullptr : &it->second;
}

// The index of the field that the key member "k" names; format.Count() when
// "k" is absent, not a scalar or names no field of `format`.
size_t KeyFieldIndex(const IObjectReader& reader, const RecordFormat& format) {
  size_t index = format.Count();
  if (!reader.HasMember(StringView(L"k"))) return index;
  reader.DoApplyTo(StringView(L"k"), [&format, &index](const IObjectReader& k) {
    if (k.GetNodeKind() == IObjectReader::nkSCALAR) index = format.TestName(StringView(ReadNodeText(k)));
  });
  return index;
}

// The key member: the flags of the field it names become the key flag alone.
void ReadKeyField(const IObjectReader& reader, RecordFormat& format) {
  const size_t i = KeyFieldIndex(reader, format);
  if (i < format.Count()) format[i].SetFlags(foPRIMARY_KEY);
}

// The element rule of a record's "d" array and of rows read with a given
// format.
void ReadFieldElement(const IObjectReader& element, IField& field, FormatCache& cache) {
  const FieldType type = field.Type();
  if ((type == ftRecord || type == ftRecordSet) && element.GetNodeKind() != IObjectReader::nkNULL) {
    try {
      ReadNestedValue(element, field, cache);
    } catch (const Exception& error) {
      RethrowFieldParseError(field, error);
    }
    return;
  }
  if (auto* custom = element.CustomReaderFor<IField>()) {
    custom->Read(field);
    return;
  }
  Serialization<IField>::Read(element, field);
}

void ReadRecordData(const IObjectReader& reader, Record& record, FormatCache& cache) {
  reader.DoApplyTo(StringView(L"d"), [&record, &cache](const IObjectReader& d) {
    if (d.GetNodeKind() != IObjectReader::nkARRAY) {
      detail::ThrowParseError(L"Блок данных записи (секция \"d\") должен быть массивом");
    }
    size_t i = 0;
    d.DoIterateArray([&](const IObjectReader& element) { ReadFieldElement(element, record[i++], cache); });
  });
}

// The flags rule of the old record form: the element texts go to the
// described flags in order.
void AssignFlagsText(IField& field, const std::wstring& text) {
  std::vector<std::wstring> elements;
  ParseScalarArrayText(text, elements);
  TriFlags flags;
  size_t k = 0;
  for (const auto& entry : field.Format().Dictionary()) {
    if (k >= elements.size()) {
      ThrowTypeSystemError(Format(StringView(L"Несоответствие количества флагов формату поля %1%"), field.FieldName()));
    }
    const std::wstring& element = elements[k++];
    if (entry.first < 0 || entry.first >= static_cast<int>(TriFlags::kFlagCount)) {
      detail::ThrowParseError(Format(StringView(L"Недопустимый номер флага %1%"), entry.first));
    }
    const unsigned long index = static_cast<unsigned long>(entry.first);
    if (element == L"true") {
      flags.Set(index, true);
    } else if (element == L"false") {
      flags.Set(index, false);
    } else if (element == L"null") {
      flags.Set(index, nullptr);
    } else {
      ThrowTypeSystemError(Format(StringView(L"Недопустимое значение %1% флага %2% в поле %3%"), element,
                                  entry.second, field.FieldName()));
    }
  }
  field.Assign(flags);
}

void AssignOldText(IField& field, const std::wstring& text) {
  switch (field.Type()) {
    case ftMoney: {
      field.Assign(StringView(text));
      if (field.ContainsValue()) {
        Decimal value = field.Ref<Decimal>();
        value.SetPrecision(field.Format().Precision(), DecimalRounding::HalfAwayFromZero);
        field.Assign(value);
      }
      return;
    }
    case ftFlags: AssignFlagsText(field, text); return;
    default: field.Assign(StringView(text)); return;
  }
}

// An array for a field of a type without an array form, as the text
// {"a","b"} with inner double quotes doubled.
std::wstring ArrayAsText(const IObjectReader& node) {
  std::vector<std::wstring> elements;
  node.DoIterateArray([&elements](const IObjectReader& child) { ReadScalarArrayElementText(child, elements); });
  std::wstring text = L"{";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) text += L',';
    text += L'"';
    for (wchar_t c : elements[i]) {
      if (c == L'"') text += L'"';
      text += c;
    }
    text += L'"';
  }
  text += L'}';
  return text;
}

void ReadOldValue(const IObjectReader& node, Record& record, const StringView& name, FormatCache& cache) {
  IField& field = record[name];
  const FieldType type = field.Type();
  switch (node.GetNodeKind()) {
    case IObjectReader::nkOBJECT:
      if (type == ftRecord || type == ftRecordSet) {
        ReadNestedValue(node, field, cache);
        return;
      }
      if (type != ftAnyValue) {
        detail::ThrowParseError(Format(StringView(L"Значение поля \"%1%\" не может объектом"), name));
      }
      ReadFieldNode(node, field);
      return;
    case IObjectReader::nkARRAY:
      if (type == ftFlagsMask) {
        FlagsMask mask;
        Serialization<FlagsMask>::Read(node, mask);
        field.Assign(mask);
      } else if ((type >= ftInt64Array && type <= ftDoubleArray) || type == ftTimeIntervalArray ||
                 type == ftAnyValue) {
        ReadFieldNode(node, field);
      } else if (type == ftObjectId && (field.Format().Flags() & (foHIERARCHY | foNOT_HIERARCHY)) != 0) {
        const HierarchyValue value = ReadHierarchyValue(node);
        field.Assign(value.parent);
        const std::wstring base = name.to_string();
        auto assign = [&record](const std::wstring& companion, const boost::optional<bool>& v) {
          IField& f = record[StringView(companion)];
          if (v) {
            f.Assign(*v);
          } else {
            f.SetNull();
          }
        };
        if ((field.Format().Flags() & foHIERARCHY) != 0) assign(base + L"@", value.node);
        assign(base + L"$", value.has_children);
      } else if (type == ftObjectId) {
        ReadFieldNode(node, field);
      } else {
        AssignOldText(field, ArrayAsText(node));
      }
      return;
    case IObjectReader::nkSCALAR:
      if (type == ftMoney || type == ftFlags) {
        std::wstring text;
        node.ReadString(text);
        AssignOldText(field, text);
      } else {
        ReadFieldNode(node, field);
      }
      return;
    default:
      if (field.IsNotNullable()) {
        field.Format().InitByDefault(field);
      } else {
        field.SetNull();
      }
      return;
  }
}

void ReadOldRecord(const IObjectReader& reader, std::unique_ptr<Record>& target, FormatCache& cache) {
  std::unique_ptr<IObjectReader> d = reader[StringView(L"d")];
  const IObjectReader::NodeKind kind = d->GetNodeKind();
  if (kind == IObjectReader::nkARRAY && !d->HasElement(0)) {
    target.reset(new Record());
    detail::LogErrorBeforeThrow(StringView(kOldDataError));
    return;
  }
  if (kind != IObjectReader::nkOBJECT) detail::ThrowParseError(kOldDataError);
  std::shared_ptr<RecordFormat> format = NewFormat(L"deserialized_record");
  if (reader.HasMember(StringView(L"s"))) {
    reader.DoApplyTo(StringView(L"s"), [&format](const IObjectReader& s) { ReadFormatObject(s, *format); });
  }
  ReadKeyField(reader, *format);
  target.reset(new Record(std::move(format)));
  Record& record = *target;
  d->DoIterateObject([&record, &cache](const StringView& name, const IObjectReader& value) {
    ReadOldValue(value, record, name, cache);
  });
}

// Whether a new row of `format` gets a value of its own in some field (the
// current date or time, a new UUID) rather than the format's fixed default.
bool HasPerRowDefaults(const RecordFormat& format) {
  for (size_t i = 0; i < format.Count(); ++i) {
    if ((format.GetUnchecked(i).Flags() & (foNOW_BY_DEFAULT | foNEW_UUID_BY_DEFAULT)) != 0) return true;
  }
  return false;
}

}  // namespace

// Every set over `format` starts as a copy of `empty`: it shares the empty
// storage and metadata until it changes them, so that a set takes no
// storage of its own before its first row and no metadata record of its
// own unless it has metadata. Every row starts as a new empty row. Without
// per-row defaults all such rows are equal, so each is made as a copy of
// `blank`, which takes no look at the field formats.
struct RowReading {
  RowReading(const std::shared_ptr<const RecordFormat>& format, FormatCache& cache)
      : empty(format, std::wstring()), blank(format), per_row(HasPerRowDefaults(*format)), cells(blank, *format, cache) {}

  const RecordSet empty;
  const Record blank;
  const bool per_row;
  RowCellReader cells;
};

namespace {

void ReadRowsWithFormat(const IObjectReader& d, RecordSet& set, FormatCache& cache) {
  if (d.GetNodeKind() != IObjectReader::nkARRAY) detail::ThrowParseError(L"Блок данных должен быть массивом");
  const Record blank(set.Format());
  const bool per_row = HasPerRowDefaults(*set.Format());
  d.DoIterateArray([&](const IObjectReader& element) {
    if (per_row) {
      set.AddRow();
    } else {
      set.AddRow(blank);
    }
    if (element.GetNodeKind() != IObjectReader::nkARRAY) {
      detail::ThrowParseError(L"Запись выборки должна быть массивом");
    }
    Record& row = set.MutableRow(set.Size() - 1);
    size_t i = 0;
    element.DoIterateArray([&](const IObjectReader& cell) { ReadFieldElement(cell, row[i++], cache); });
  });
}

void ReadRows(const IObjectReader& d, RecordSet& set, RowReading& reading) {
  if (d.GetNodeKind() == IObjectReader::nkNULL) return;
  if (d.GetNodeKind() != IObjectReader::nkARRAY) ThrowTraced(L"Блок данных должен быть массивом");
  set.Reserve(d.NumberOfChildItems());
  d.DoIterateArray([&](const IObjectReader& element) {
    if (element.GetNodeKind() != IObjectReader::nkARRAY) ThrowTraced(L"Запись выборки должна быть массивом");
    reading.cells.ReadRow(element, reading.per_row ? set.AddRow() : set.AddRow(reading.blank));
  });
}

// The format of a record set read with a cached number, with the reading of
// its rows: the cached format itself, or with a key member its keyed
// variant, made once per key field and shared as well.
SharedFormat SharedFormatFor(const IObjectReader& reader, CachedFormat& cached, FormatCache& cache) {
  SharedFormat* shared = &cached.plain;
  const size_t key = KeyFieldIndex(reader, *cached.plain.format);
  if (key < cached.plain.format->Count()) {
    auto it = std::find_if(cached.keyed.begin(), cached.keyed.end(), [key](const auto& e) { return e.first == key; });
    if (it == cached.keyed.end()) {
      std::shared_ptr<RecordFormat> keyed = cached.plain.format->Clone();
      (*keyed)[key].SetFlags(foPRIMARY_KEY);
      cached.keyed.emplace_back(key, SharedFormat{std::move(keyed), nullptr});
      it = cached.keyed.end() - 1;
    }
    shared = &it->second;
  }
  if (!shared->rows) shared->rows = std::make_shared<RowReading>(shared->format, cache);
  // A copy: a nested set may add a keyed variant while this set's rows are read.
  return *shared;
}

}  // namespace

void ReadRecordObject(const IObjectReader& reader, std::unique_ptr<Record>& target,
                      const std::shared_ptr<const RecordFormat>& given, FormatCache& cache) {
  const NestingLevel level(NestingLevel::kReading);
  const IObjectReader::NodeKind kind = reader.GetNodeKind();
  if (kind == IObjectReader::nkNULL) {
    target.reset();
    return;
  }
  if (kind != IObjectReader::nkOBJECT) {
    detail::ThrowParseError(
        L"Во время разбора записи из JSON произошла ошибка: запись должна содержаться внутри объекта JSON");
  }
  const int version = reader.ProtocolVersion();
  if (version < 3) {
    if (!given) {
      ReadOldRecord(reader, target, cache);
      return;
    }
    target.reset(new Record(given));
    Record& record = *target;
    reader.DoApplyTo(StringView(L"d"), [&record, &cache](const IObjectReader& d) {
      for (size_t i = 0; i < record.Count(); ++i) {
        d.DoApplyTo(StringView(record.FieldName(i)),
                    [&record, &cache, i](const IObjectReader& value) { ReadFieldElement(value, record[i], cache); });
      }
    });
    return;
  }
  if (given) {
    target.reset(new Record(given));
  } else {
    // A record owns its format and may change it: it takes a copy of the
    // cached one, and the cache keeps a copy of one it parses.
    const boost::optional<long long> number = ReadFormatNumber(reader);
    std::shared_ptr<RecordFormat> format;
    if (const CachedFormat* cached = FindCached(cache, number)) {
      format = cached->plain.format->Clone();
    } else {
      format = NewFormat(L"deserialized_record");
      if (reader.HasMember(StringView(L"s"))) {
        reader.DoApplyTo(StringView(L"s"), [&format](const IObjectReader& s) { ReadFormatArray(s, *format); });
      }
      if (number) cache.emplace(*number, CachedFormat{format->Clone()});
    }
    ReadKeyField(reader, *format);
    target.reset(new Record(std::move(format)));
  }
  ReadRecordData(reader, *target, cache);
}

void ReadRecordSetObject(const IObjectReader& reader, boost::optional<RecordSet>& target,
                         const std::shared_ptr<const RecordFormat>& given, FormatCache& cache) {
  const NestingLevel level(NestingLevel::kReading);
  const IObjectReader::NodeKind kind = reader.GetNodeKind();
  if (kind == IObjectReader::nkNULL) {
    target = boost::none;
    return;
  }
  if (kind != IObjectReader::nkOBJECT) detail::ThrowParseError(L"Выборка должна содержаться внутри объекта JSON");
  if (given) {
    target = RecordSet(given, std::wstring());
    RecordSet& set = *target;
    reader.DoApplyTo(StringView(L"d"), [&set, &cache](const IObjectReader& d) { ReadRowsWithFormat(d, set, cache); });
    return;
  }
  // Record sets of one format number share one format object.
  const boost::optional<long long> number = ReadFormatNumber(reader);
  SharedFormat shared;
  if (CachedFormat* cached = FindCached(cache, number)) {
    shared = SharedFormatFor(reader, *cached, cache);
  } else {
    std::shared_ptr<RecordFormat> parsed = NewFormat(L"deserialized_recordset");
    if (reader.HasMember(StringView(L"s"))) {
      reader.DoApplyTo(StringView(L"s"), [&parsed](const IObjectReader& s) { ReadFormatArray(s, *parsed); });
    }
    if (number) {
      shared = SharedFormatFor(reader, cache.emplace(*number, CachedFormat{std::move(parsed)}).first->second, cache);
    } else {
      ReadKeyField(reader, *parsed);
      shared.format = std::move(parsed);
    }
  }
  if (shared.rows) {
    target = shared.rows->empty;
  } else {
    target = RecordSet(shared.format, std::wstring());
  }
  RecordSet& set = *target;
  ReadRecordSetMembers(reader, set);
  if (reader.HasMember(StringView(L"d"))) {
    reader.DoApplyTo(StringView(L"d"), [&](const IObjectReader& d) {
      if (shared.rows) {
        ReadRows(d, set, *shared.rows);
      } else if (d.GetNodeKind() != IObjectReader::nkNULL) {
        RowReading rows(shared.format, cache);
        ReadRows(d, set, rows);
      }
    });
  }
}

void ReadNestedValue(const IObjectReader& node, IField& field, FormatCache& cache) {
  if (field.Type() == ftRecord) {
    std::unique_ptr<Record> record;
    ReadRecordObject(node, record, nullptr, cache);
    if (record) {
      field.Assign(std::shared_ptr<Record>(std::move(record)));
    } else {
      field.SetNull();
    }
    return;
  }
  boost::optional<RecordSet> set;
  ReadRecordSetObject(node, set, nullptr, cache);
  if (set) {
    field.Assign(std::make_shared<RecordSet>(std::move(*set)));
  } else {
    field.SetNull();
  }
}

}  // namespace objform

void ReadValue(const IObjectReader& reader, std::unique_ptr<Record>& value, std::shared_ptr<const RecordFormat> format) {
  objform::FormatCache cache;
  objform::ReadRecordObject(reader, value, format, cache);
}

void ReadValue(const IObjectReader& reader, std::shared_ptr<Record>& value, std::shared_ptr<const RecordFormat> format) {
  objform::FormatCache cache;
  std::unique_ptr<Record> record;
  objform::ReadRecordObject(reader, record, format, cache);
  value = std::move(record);
}

void ReadValue(const IObjectReader& reader, Record& value, std::shared_ptr<const RecordFormat> format) {
  objform::FormatCache cache;
  std::unique_ptr<Record> record;
  objform::ReadRecordObject(reader, record, format, cache);
  value = record ? std::move(*record) : Record();
}

void ReadValue(const IObjectReader& reader, boost::optional<RecordSet>& value,
               std::shared_ptr<const RecordFormat> format) {
  objform::FormatCache cache;
  objform::ReadRecordSetObject(reader, value, format, cache);
}

void ReadValue(const IObjectReader& reader, std::unique_ptr<RecordSet>& value,
               std::shared_ptr<const RecordFormat> format) {
  objform::FormatCache cache;
  boost::optional<RecordSet> set;
  objform::ReadRecordSetObject(reader, set, format, cache);
  value.reset(set ? new RecordSet(std::move(*set)) : nullptr);
}

void ReadValue(const IObjectReader& reader, std::shared_ptr<RecordSet>& value,
               std::shared_ptr<const RecordFormat> format) {
  objform::FormatCache cache;
  boost::optional<RecordSet> set;
  objform::ReadRecordSetObject(reader, set, format, cache);
  value = set ? std::make_shared<RecordSet>(std::move(*set)) : nullptr;
}

void ReadValue(const IObjectReader& reader, RecordSet& value, std::shared_ptr<const RecordFormat> format) {
  if (reader.GetNodeKind() == IObjectReader::nkNULL) {
    detail::ThrowParseError(L"Неверный тип аргумента (передан NULL, ожидался набор записей)");
  }
  objform::FormatCache cache;
  boost::optional<RecordSet> set;
  objform::ReadRecordSetObject(reader, set, format, cache);
  value = std::move(*set);
}

void Serialization<Record>::Read(const IObjectReader& reader, Record& value) { ReadValue(reader, value, nullptr); }

void Serialization<RecordSet>::Read(const IObjectReader& reader, RecordSet& value) {
  ReadValue(reader, value, nullptr);
}

void Serialization<std::shared_ptr<ICursor>>::Read(const IObjectReader& reader, std::shared_ptr<ICursor>& value) {
  if (reader.GetNodeKind() == IObjectReader::nkNULL) return;
  std::shared_ptr<RecordSet> set;
  ReadValue(reader, set, nullptr);
  if (set) value = set->Cursor();
}

}  // namespace vuri
