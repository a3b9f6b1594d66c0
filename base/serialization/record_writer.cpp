// Writing records, record sets and cursors as objects: the format numbering
// of one call, the member order, the data rows, the key member, and the
// merged hierarchy columns of protocols 1 and 2.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/codecs/throw_helpers.h"
#include "base/config/config.h"
#include "base/config/config_value.h"
#include "base/fields/field_values.h"
#include "base/records/memory_ahead.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/records/row_layout.h"
#include "base/serialization/nesting_depth.h"
#include "base/serialization/record_form.h"
#include "base/serialization/record_form_internal.h"
#include "base/serialization/value_serialization.h"

namespace vuri {

const wchar_t kRecordMemberOrderKey[] = L"Ядро.Сервер приложений.ОбратныйПорядокСериализацииЗаписей";

namespace objform {
namespace {

enum class WriterKind { kRecord, kRecordSet, kCursor };

// Each of the three writers keeps its own live value, made on first use.
bool DataFirst(WriterKind kind) {
  static Value<bool> record = Config::Instance().GetValue<bool>(kRecordMemberOrderKey, true);
  static Value<bool> record_set = Config::Instance().GetValue<bool>(kRecordMemberOrderKey, true);
  static Value<bool> cursor = Config::Instance().GetValue<bool>(kRecordMemberOrderKey, true);
  switch (kind) {
    case WriterKind::kRecord: return record.Get();
    case WriterKind::kRecordSet: return record_set.Get();
    case WriterKind::kCursor: return cursor.Get();
  }
  return true;
}

void WriteTypeMember(IObjectWriter& writer, const wchar_t* type) {
  if (writer.ProtocolVersion() < 3) return;
  writer.BeginMember(StringView(L"_type"));
  writer.WriteString(StringView(type));
  writer.EndMember(StringView(L"_type"));
}

void WriteKeyField(IObjectWriter& writer, const RecordFormat& format) {
  bool written = false;
  for (size_t i = 0; i < format.Count(); ++i) {
    const IFldFormat& field = format[i];
    if ((field.Flags() & foPRIMARY_KEY) == 0) continue;
    if (written) {
      detail::ThrowParseError(Format(StringView(L"Формат не может содержать второй первичный ключ (%1%)"),
                                     field.Name()));
    }
    const FieldType type = field.Type();
    if (type < ftInt8 || type > ftInt64) {
      detail::ThrowParseError(Format(StringView(L"Поле \"%1%\" не может быть первичным ключом"), field.Name()));
    }
    writer.BeginMember(StringView(L"k"));
    writer.WriteString(StringView(field.Name()));
    writer.EndMember(StringView(L"k"));
    written = true;
  }
}

struct HierarchyCell {
  ObjectId id;
  boost::optional<bool> node;
  boost::optional<bool> has_children;
  bool no_node_kind = false;
};

boost::optional<bool> OptionalBool(const Record& record, const std::wstring& name) {
  const IField* field = record.TestField(StringView(name));
  if (field == nullptr || field->IsNotContainValue()) return boost::none;
  return field->GetBool();
}

HierarchyCell MakeHierarchyValue(const Record& record, size_t index, bool no_node_kind) {
  HierarchyCell cell;
  const IField& id = record[index];
  if (id.ContainsValue()) cell.id = id.Ref<ObjectId>();
  cell.no_node_kind = no_node_kind;
  const std::wstring& name = id.FieldName();
  if (!no_node_kind) cell.node = OptionalBool(record, name + L"@");
  cell.has_children = OptionalBool(record, name + L"$");
  return cell;
}

void WriteOptionalBool(IObjectWriter& writer, const boost::optional<bool>& value) {
  if (value) {
    writer.WriteBool(*value);
  } else {
    writer.WriteNull();
  }
}

void WriteHierarchyValue(IObjectWriter& writer, const HierarchyCell& cell) {
  const int v = writer.ProtocolVersion();
  const boost::optional<bool> node = cell.no_node_kind ? boost::optional<bool>(true) : cell.node;
  if (v == 1) {
    writer.BeginArray();
    WriteOptionalBool(writer, node);
    if (cell.id.Id()) {
      writer.WriteInt(*cell.id.Id());
    } else {
      writer.WriteNull();
    }
    writer.EndArray();
    return;
  }
  if (v != 2) ThrowHierarchyVersionError();
  writer.BeginArray();
  Serialization<ObjectId>::Write(writer, cell.id);
  WriteOptionalBool(writer, node);
  WriteOptionalBool(writer, cell.has_children);
  writer.EndArray();
}

// The type and field format of each column of the rows being written,
// taken once per record format (rows of one record set share one). The
// format is kept alive while its columns are in use.
class RowColumns {
 public:
  const std::vector<std::pair<FieldType, const IFldFormat*>>& For(const Record& row) {
    std::shared_ptr<const RecordFormat> format = row.Format();
    if (format != format_) {
      format_ = std::move(format);
      columns_.clear();
      for (size_t i = 0; i < row.Count(); ++i) {
        const IField& field = row[i];
        columns_.emplace_back(field.Type(), field.HasFormat() ? &(*format_)[i] : nullptr);
      }
    }
    return columns_;
  }
  const RecordFormat& Format() const { return *format_; }

 private:
  std::shared_ptr<const RecordFormat> format_;
  std::vector<std::pair<FieldType, const IFldFormat*>> columns_;
};

template <class Rows>
void WriteRows(IObjectWriter& writer, Rows&& for_each_row, const HierarchyHelper& hierarchy,
               FormatRegistry& registry) {
  writer.BeginMember(StringView(L"d"));
  writer.BeginArray();
  // At protocol 2 and below the hierarchy columns merge into one value.
  const bool old_form = writer.ProtocolVersion() <= 2;
  RowColumns columns;
  for_each_row([&](const Record& row) {
    const auto& column = columns.For(row);
    const RecordFormat& format = columns.Format();
    writer.BeginArray();
    const size_t count = row.Count();
    for (size_t i = 0; i < count; ++i) {
      if (old_form) {
        if (hierarchy.IsCompanion(i)) continue;
        if (const bool* no_node_kind = hierarchy.Identifier(i)) {
          WriteHierarchyValue(writer, MakeHierarchyValue(row, i, *no_node_kind));
          continue;
        }
      }
      WriteRecordFieldAs(writer, row[i], column[i].first, column[i].second, registry, &format);
    }
    writer.EndArray();
  });
  writer.EndArray();
  writer.EndMember(StringView(L"d"));
}

void WriteRecordData(IObjectWriter& writer, const Record& record, const HierarchyHelper& hierarchy,
                     FormatRegistry& registry) {
  const RecordFormat& format = *record.Format();
  writer.BeginMember(StringView(L"d"));
  if (writer.ProtocolVersion() >= 3) {
    writer.BeginArray();
    for (size_t i = 0; i < record.Count(); ++i) WriteRecordField(writer, record[i], registry, &format);
    writer.EndArray();
  } else {
    writer.BeginObject();
    for (size_t i = 0; i < record.Count(); ++i) {
      if (hierarchy.IsCompanion(i)) continue;
      const std::wstring& name = record.FieldName(i);
      writer.BeginMember(StringView(name));
      if (const bool* no_node_kind = hierarchy.Identifier(i)) {
        WriteHierarchyValue(writer, MakeHierarchyValue(record, i, *no_node_kind));
      } else {
        WriteRecordField(writer, record[i], registry, &format);
      }
      writer.EndMember(StringView(name));
    }
    writer.EndObject();
  }
  writer.EndMember(StringView(L"d"));
}

// The format, data and key members in the configured order.
template <class WriteData, class WriteFormat>
void WriteContent(IObjectWriter& writer, WriterKind kind, const std::shared_ptr<const RecordFormat>& format,
                  FormatRegistry& registry, WriteData&& write_data, WriteFormat&& write_format) {
  const bool data_first = DataFirst(kind);
  const int v = writer.ProtocolVersion();
  CheckRowColumns(*format, v, kind != WriterKind::kRecord);
  const bool is_new = v >= 6 ? RegisterFormat(registry, writer, format) : true;
  auto format_members = [&] {
    if (is_new) write_format();
    if (v <= 5) RegisterFormat(registry, writer, format);
  };
  if (!data_first) format_members();
  write_data();
  WriteKeyField(writer, *format);
  if (data_first) format_members();
}

// Asks early for the memory of the record sets held in the cells of the
// rows about to be written (MemoryAhead), so that waiting for one set's
// memory overlaps with writing the rows before it. Before each row, every
// set of the next kSteps rows is taken one step further: the set of row
// r + kSteps - k takes its step k, so each set takes its steps in order, one
// row's writing apart, and its last one just before its row. The row itself
// is asked for one row earlier still. It changes nothing; a set without
// record-set columns is not read ahead.
class NestedSetsAhead {
 public:
  explicit NestedSetsAhead(const RecordSet& set) : set_(set), rows_(set.Size()) {
    const std::shared_ptr<const RecordFormat>& format = set.Format();
    if (!format) return;
    for (size_t c = 0; c < format->Count(); ++c) {
      if ((*format)[c].Type() == ftRecordSet) columns_.push_back(c);
    }
    if (columns_.empty()) return;
    row_bytes_ = detail::RowBytes(*format);
    sets_.assign(kSteps * columns_.size(), nullptr);
  }

  // Called with each row's index before the row is written.
  void Before(size_t row) {
    if (columns_.empty()) return;
    if (row + kSteps + 1 < rows_) detail::AskForLines(&set_[row + kSteps + 1], row_bytes_);
    for (int k = 0; k < kSteps; ++k) {
      const size_t r = row + static_cast<size_t>(kSteps - k);
      if (r >= rows_) continue;
      const RecordSet** sets = &sets_[(r % kSteps) * columns_.size()];
      if (k == 0) Collect(set_[r], sets);
      for (size_t c = 0; c < columns_.size(); ++c) {
        if (sets[c] != nullptr) detail::MemoryAhead::SetStep(*sets[c], k);
      }
    }
  }

 private:
  static constexpr int kSteps = detail::MemoryAhead::kSetSteps;

  // The sets that the record-set columns of `row` hold (null for a null
  // cell).
  void Collect(const Record& row, const RecordSet** sets) const {
    for (size_t c = 0; c < columns_.size(); ++c) {
      const IField& field = row[columns_[c]];
      sets[c] = field.Type() == ftRecordSet && field.ContainsValue()
                    ? field.Ref<std::shared_ptr<RecordSet>>().get()
                    : nullptr;
    }
  }

  const RecordSet& set_;
  const size_t rows_;
  std::vector<size_t> columns_;
  size_t row_bytes_ = 0;
  // The sets of the rows being read ahead, kSteps rows of columns_.size()
  // sets: row r's at r % kSteps.
  std::vector<const RecordSet*> sets_;
};

// A hash of what format equality compares first: the count, and per field
// its name, type and flag bits 0..31. Equal formats hash alike.
size_t ContentHash(const RecordFormat& format) {
  size_t hash = format.Count();
  const auto mix = [&hash](size_t value) { hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); };
  for (size_t i = 0; i < format.Count(); ++i) {
    const IFldFormat& field = format[i];
    mix(std::hash<std::wstring>()(field.Name()));
    mix(static_cast<size_t>(field.Type()));
    mix(static_cast<uint32_t>(field.Flags()));
  }
  return hash;
}

// The number of `format` in the call: that of the format met last when it is
// that object or equal to it, else that of the kept format of the same
// address or an equal content, else a new one (`is_new`).
long long NumberOf(FormatRegistry& registry, const std::shared_ptr<const RecordFormat>& format, bool& is_new) {
  if (format == registry.last) return registry.last_number;
  auto it = registry.numbers.find(format.get());
  if (it != registry.numbers.end()) return it->second;
  // A format equals at most one kept format, so the one met last, when
  // equal, is the one to find.
  if (registry.last && *registry.kept[static_cast<size_t>(registry.last_number)] == *format) {
    return registry.last_number;
  }
  const size_t hash = ContentHash(*format);
  auto candidates = registry.by_content.equal_range(hash);
  auto equal = std::find_if(candidates.first, candidates.second, [&](const auto& entry) {
    return *registry.kept[static_cast<size_t>(entry.second)] == *format;
  });
  if (equal != candidates.second) return equal->second;
  const long long number = registry.next++;
  is_new = true;
  registry.kept.push_back(format);
  registry.numbers.emplace(format.get(), number);
  registry.by_content.emplace(hash, number);
  return number;
}

}  // namespace

bool HierarchyHelper::IsCompanion(size_t i) const {
  return std::find(companions.begin(), companions.end(), i) != companions.end();
}

const bool* HierarchyHelper::Identifier(size_t i) const {
  auto it = identifiers.find(i);
  return it == identifiers.end() ? nullptr : &it->second;
}

HierarchyHelper BuildHierarchyHelper(const RecordFormat& format, int version) {
  HierarchyHelper helper;
  if (version >= 3) return helper;
  for (size_t i = 0; i < format.Count(); ++i) {
    if (format[i].Type() != ftObjectId) continue;
    const std::wstring& name = format[i].Name();
    bool found = false;
    bool no_node_kind = false;
    for (const wchar_t* suffix : {L"$", L"@"}) {
      const size_t j = format.TestName(StringView(name + suffix));
      if (j < format.Count() && format[j].Type() == ftBool) {
        helper.companions.push_back(j);
        no_node_kind = suffix[0] == L'$';
        found = true;
      }
    }
    if (found) helper.identifiers[i] = no_node_kind;
  }
  return helper;
}

bool RegisterFormat(FormatRegistry& registry, IObjectWriter& writer,
                    const std::shared_ptr<const RecordFormat>& format) {
  if (writer.ProtocolVersion() < 4) return true;
  bool is_new = false;
  const long long number = NumberOf(registry, format, is_new);
  registry.last = format;
  registry.last_number = number;
  writer.BeginMember(StringView(L"f"));
  writer.WriteInt(number);
  writer.EndMember(StringView(L"f"));
  return is_new;
}

void WriteRecordObject(IObjectWriter& writer, const Record& record, FormatRegistry& registry) {
  const NestingLevel level(NestingLevel::kWriting);
  writer.BeginObject();
  const std::shared_ptr<const RecordFormat> format = record.Format();
  const HierarchyHelper hierarchy = BuildHierarchyHelper(*format, writer.ProtocolVersion());
  WriteContent(
      writer, WriterKind::kRecord, format, registry,
      [&] { WriteRecordData(writer, record, hierarchy, registry); },
      [&] { WriteRecordFormat(writer, *format, hierarchy); });
  WriteTypeMember(writer, L"record");
  writer.EndObject();
}

void WriteRecordSetObject(IObjectWriter& writer, const RecordSet& set, FormatRegistry& registry) {
  const NestingLevel level(NestingLevel::kWriting);
  writer.BeginObject();
  const std::shared_ptr<const RecordFormat>& format = set.Format();
  const HierarchyHelper hierarchy = BuildHierarchyHelper(*format, writer.ProtocolVersion());
  WriteContent(
      writer, WriterKind::kRecordSet, format, registry,
      [&] {
        WriteRows(
            writer,
            [&set](auto&& visit) {
              NestedSetsAhead ahead(set);
              size_t row = 0;
              for (auto it = set.Begin(); it != set.End(); ++it) {
                ahead.Before(row++);
                visit(*it);
              }
            },
            hierarchy, registry);
      },
      [&] { WriteProcResultFormat(writer, *format, hierarchy); });
  WriteRecordSetMembers(writer, set);
  WriteTypeMember(writer, L"recordset");
  writer.EndObject();
}

void ThrowHierarchyVersionError() {
  detail::ThrowParseError(L"Тип 'Иерархия' поддерживается только на версии протокола <= 2 ");
}

}  // namespace objform

void Serialization<Record>::Write(IObjectWriter& writer, const Record& value) {
  objform::FormatRegistry registry;
  objform::WriteRecordObject(writer, value, registry);
}

void Serialization<RecordSet>::Write(IObjectWriter& writer, const RecordSet& value) {
  objform::FormatRegistry registry;
  objform::WriteRecordSetObject(writer, value, registry);
}

void WriteCursor(IObjectWriter& writer, const ICursor* cursor, unsigned long limit, bool from_end) {
  using namespace objform;
  if (cursor == nullptr) {
    writer.WriteNull();
    return;
  }
  FormatRegistry registry;
  const std::shared_ptr<const RecordFormat> format = cursor->Format();
  const HierarchyHelper hierarchy = BuildHierarchyHelper(*format, writer.ProtocolVersion());
  auto write_format = [&] { WriteProcResultFormat(writer, *format, hierarchy); };
  if (const RecordSet* set = cursor->InnerRecordSet()) {
    const size_t rows = set->Size();
    const size_t first = (limit > 0 && from_end && rows > limit) ? rows - limit : 0;
    const size_t end = (limit == 0 || from_end) ? rows : std::min<size_t>(limit, rows);
    WriteContent(
        writer, WriterKind::kCursor, format, registry,
        [&] {
          WriteRows(
              writer,
              [&](auto&& visit) {
                for (size_t i = first; i < end; ++i) visit((*set)[i]);
              },
              hierarchy, registry);
        },
        write_format);
  } else {
    std::shared_ptr<ICursor> copy = cursor->Clone();
    const unsigned long available = cursor->CurrentAvailableRows();
    const unsigned long skip = (limit > 0 && from_end && available > limit) ? available - limit : 0;
    if (limit == 0) limit = available - skip;
    copy->RewindUntil(skip);
    WriteContent(
        writer, WriterKind::kCursor, format, registry,
        [&] {
          WriteRows(
              writer,
              [&](auto&& visit) {
                for (unsigned long n = 0; n < limit && copy->MoveNext(); ++n) visit(copy->GetCurrent());
              },
              hierarchy, registry);
        },
        write_format);
  }
  WriteTypeMember(writer, L"recordset");
}

void Serialization<std::shared_ptr<ICursor>>::Write(IObjectWriter& writer, const std::shared_ptr<ICursor>& value) {
  if (!value) {
    writer.WriteNull();
    return;
  }
  writer.BeginObject();
  WriteCursor(writer, value.get(), 0, false);
  writer.EndObject();
}

}  // namespace vuri
