// Writing one field's value in the object form of its type.

#include <sstream>
#include <string>

#include "base/datetime/date_time_format.h"
#include "base/fields/field_values.h"
#include "base/http/rpc_file.h"
#include "base/records/fld_format.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/records/record_format.h"
#include "base/serialization/record_form.h"
#include "base/serialization/record_form_internal.h"
#include "base/serialization/value_serialization.h"
#include "base/strings/char_class.h"

namespace vuri {
namespace objform {
namespace {

bool HasFlag(const IFldFormat* format, uint64_t mask) { return format != nullptr && (format->Flags() & mask) != 0; }

void WriteTimeText(IObjectWriter& writer, const Time& value) {
  const std::wstring text =
      value.ToString(writer.ProtocolVersion() >= 5 ? TIME_WITHOUT_TIMEZONE_FORMAT : TIME_WITH_TIMEZONE_FORMAT);
  writer.WriteString(StringView(text));
}

template <class E, class WriteElement>
void WriteArray(IObjectWriter& writer, const OptArray<E>& array, WriteElement&& write_element) {
  writer.BeginArray();
  for (const auto& element : array) {
    if (element) {
      write_element(*element);
    } else {
      writer.WriteNull();
    }
  }
  writer.EndArray();
}

// Step 2: a node-kind companion whose identifier has no "$" companion writes
// an extra null for the "$" entry its description adds.
bool IsLoneNodeKindCompanion(const IFldFormat& format, const RecordFormat* record_format) {
  if (record_format == nullptr) return false;
  const std::wstring& name = format.Name();
  if (name.empty() || name.back() != L'@') return false;
  const std::wstring base = name.substr(0, name.size() - 1);
  const size_t id = record_format->TestName(StringView(base));
  if (id >= record_format->Count() || (*record_format)[id].Type() != ftObjectId) return false;
  return record_format->TestName(StringView(base + L"$")) >= record_format->Count();
}

void WriteFlags(IObjectWriter& writer, const IField& field, const IFldFormat* format) {
  writer.BeginArray();
  const bool has_value = field.ContainsValue();
  if (format != nullptr && format->Type() == ftFlags) {
    for (const auto& entry : format->Dictionary()) {
      if (!has_value) {
        writer.WriteNull();
        continue;
      }
      const unsigned long index = static_cast<unsigned long>(entry.first);
      const boost::logic::tribool state =
          index < TriFlags::kFlagCount ? field.Ref<TriFlags>()[index] : boost::logic::tribool(boost::logic::indeterminate);
      if (boost::logic::indeterminate(state)) {
        writer.WriteNull();
      } else {
        writer.WriteBool(static_cast<bool>(state));
      }
    }
  } else if (!has_value) {
    for (unsigned long i = 0; i < TriFlags::kFlagCount; ++i) writer.WriteNull();
  } else {
    const TriFlags& flags = field.Ref<TriFlags>();
    for (unsigned long i = 0; i < TriFlags::kFlagCount; ++i) {
      const boost::logic::tribool state = flags[i];
      writer.WriteString(state ? StringView(L"true") : !state ? StringView(L"false") : StringView(L"null"));
    }
  }
  writer.EndArray();
}

}  // namespace

void WriteMoneyText(IObjectWriter& writer, const Decimal& value, const IFldFormat* format) {
  LocaleChanger c_locale("C");
  const std::wstring text = value.ToString();
  const bool as_string = format != nullptr && writer.ProtocolVersion() >= 4 &&
                         (format->Precision() > 3 || HasFlag(format, foMONEY_AS_STRING));
  if (as_string) {
    writer.WriteString(StringView(text));
  } else {
    writer.WriteNumber(StringView(text));
  }
}

void WriteDateTimeText(IObjectWriter& writer, const DateTime& value, const IFldFormat* format) {
  const bool no_zone = format != nullptr && writer.ProtocolVersion() >= 5 && HasFlag(format, foNO_TIME_ZONE);
  const std::wstring text = no_zone ? value.ToString() : value.ToStringWithTimezone();
  writer.WriteString(StringView(text));
}

void WriteFieldValue(IObjectWriter& writer, const IField& field, FieldType type, const IFldFormat* format,
                     const RecordFormat* record_format) {
  const bool has_value = field.ContainsValue();
  if (type == ftObjectId && !has_value) {
    // At protocol 1 an identifier is described and read as a plain integer:
    // a null one is a plain null there, or it could not be read back.
    if (writer.ProtocolVersion() == 1) {
      writer.WriteNull();
      return;
    }
    writer.BeginArray();
    writer.WriteNull();
    writer.EndArray();
    return;
  }
  if (type == ftBool && format != nullptr && IsLoneNodeKindCompanion(*format, record_format)) {
    if (has_value) {
      writer.WriteBool(field.Ref<bool>());
    } else {
      writer.WriteNull();
    }
    writer.WriteNull();
    return;
  }
  if (type == ftFlags) {
    WriteFlags(writer, field, format);
    return;
  }
  if (!has_value) {
    writer.WriteNull();
    return;
  }
  switch (type) {
    case ftBool: writer.WriteBool(field.Ref<bool>()); return;
    case ftInt8:
    case ftInt16:
    case ftInt32:
    case ftInt64: writer.WriteInt(field.Ref<long long>()); return;
    case ftFloat: WriteValue(writer, static_cast<float>(field.Ref<double>())); return;
    case ftDouble: WriteValue(writer, field.Ref<double>()); return;
    case ftMoney: WriteMoneyText(writer, field.Ref<Decimal>(), format); return;
    case ftString: writer.WriteString(StringView(field.Ref<std::wstring>())); return;
    case ftFlagsMask: Serialization<FlagsMask>::Write(writer, field.Ref<FlagsMask>()); return;
    case ftEnum: writer.WriteInt(field.Ref<EnumInfo>().Value()); return;
    case ftDate: writer.WriteString(StringView(field.Ref<Date>().ToString())); return;
    case ftTime:
      if (auto* custom = writer.CustomWriterFor<Time>()) {
        custom->Write(field.Ref<Time>());
      } else {
        Serialization<Time>::Write(writer, field.Ref<Time>());
      }
      return;
    case ftDateTime: WriteDateTimeText(writer, field.Ref<DateTime>(), format); return;
    case ftBinary: Serialization<Binary>::Write(writer, field.Ref<Binary>()); return;
    case ftRpcFile: {
      const RpcFile& file = field.Ref<RpcFile>();
      if (writer.ProtocolVersion() >= 6) {
        writer.WriteFile(file);
      } else {
        std::istringstream bytes(file.ToBytes());
        writer.WriteBinary(bytes);
      }
      return;
    }
    case ftBlob:
      if (field.Ref<BlobInfo>().size) {
        writer.WriteInt(*field.Ref<BlobInfo>().size);
      } else {
        writer.WriteNull();
      }
      return;
    case ftLinkNTo1: writer.WriteInt(field.Ref<LinkInfo>().Value()); return;
    case ftUuid: Serialization<boost::uuids::uuid>::Write(writer, field.Ref<boost::uuids::uuid>()); return;
    case ftXml: writer.WriteString(StringView(field.Ref<XmlInfo>().Text())); return;
    case ftInt64Array:
    case ftInt16Array:
    case ftInt32Array:
      WriteArray(writer, field.Ref<OptArray<long long>>(), [&](long long e) { writer.WriteInt(e); });
      return;
    case ftStringArray:
      WriteArray(writer, field.Ref<OptArray<std::wstring>>(),
                 [&](const std::wstring& e) { writer.WriteString(StringView(e)); });
      return;
    case ftBoolArray: WriteArray(writer, field.Ref<OptArray<bool>>(), [&](bool e) { writer.WriteBool(e); }); return;
    case ftMoneyArray:
      WriteArray(writer, field.Ref<OptArray<Decimal>>(), [&](const Decimal& e) { WriteMoneyText(writer, e, format); });
      return;
    case ftUuidArray:
      WriteArray(writer, field.Ref<OptArray<boost::uuids::uuid>>(),
                 [&](const boost::uuids::uuid& e) { Serialization<boost::uuids::uuid>::Write(writer, e); });
      return;
    case ftDateArray:
      WriteArray(writer, field.Ref<OptArray<Date>>(),
                 [&](const Date& e) { writer.WriteString(StringView(e.ToString())); });
      return;
    case ftTimeArray: WriteArray(writer, field.Ref<OptArray<Time>>(), [&](const Time& e) { WriteTimeText(writer, e); }); return;
    case ftDateTimeArray:
      WriteArray(writer, field.Ref<OptArray<DateTime>>(),
                 [&](const DateTime& e) { WriteDateTimeText(writer, e, format); });
      return;
    case ftFloatArray:
      WriteArray(writer, field.Ref<OptArray<double>>(), [&](double e) { WriteValue(writer, static_cast<float>(e)); });
      return;
    case ftDoubleArray: WriteArray(writer, field.Ref<OptArray<double>>(), [&](double e) { WriteValue(writer, e); }); return;
    case ftObjectId: {
      const ObjectId& id = field.Ref<ObjectId>();
      if (writer.ProtocolVersion() == 1) {
        if (id.Id()) {
          writer.WriteInt(*id.Id());
        } else {
          writer.WriteNull();
        }
        return;
      }
      writer.BeginArray();
      if (id.Id()) {
        writer.WriteInt(*id.Id());
      } else {
        writer.WriteNull();
      }
      if (!id.Name().empty()) writer.WriteString(StringView(id.Name()));
      writer.EndArray();
      return;
    }
    case ftAnyValue:
      if (auto* custom = writer.CustomWriterFor<AnyValue>()) {
        custom->Write(field.Ref<AnyValue>());
      } else {
        Serialization<AnyValue>::Write(writer, field.Ref<AnyValue>());
      }
      return;
    case ftTimeInterval:
      if (auto* custom = writer.CustomWriterFor<TimeInterval>()) {
        custom->Write(field.Ref<TimeInterval>());
      } else {
        writer.WriteString(StringView(field.Ref<TimeInterval>().ToString()));
      }
      return;
    case ftTimeIntervalArray:
      WriteArray(writer, field.Ref<OptArray<TimeInterval>>(),
                 [&](const TimeInterval& e) { writer.WriteString(StringView(e.ToString())); });
      return;
    default:
      // A value without a form here would leave its member, element or row
      // cell without a value: refused instead.
      ThrowTypeSystemError(L"Неподдерживаемый формат поля");
  }
}

void WriteRecordField(IObjectWriter& writer, const IField& field, FormatRegistry& registry,
                      const RecordFormat* record_format) {
  WriteRecordFieldAs(writer, field, field.Type(), field.HasFormat() ? &field.Format() : nullptr, registry,
                     record_format);
}

void WriteRecordFieldAs(IObjectWriter& writer, const IField& field, FieldType type, const IFldFormat* format,
                        FormatRegistry& registry, const RecordFormat* record_format) {
  if ((type == ftSortingList || type == ftRecord || type == ftRecordSet) && field.ContainsValue()) {
    switch (type) {
      case ftSortingList:
        WriteSortListObject(writer, field.Ref<std::vector<dbi::ColumnSortParameters>>(), registry);
        return;
      case ftRecord:
        if (const auto& record = field.Ref<std::shared_ptr<Record>>()) {
          WriteRecordObject(writer, *record, registry);
          return;
        }
        break;
      case ftRecordSet:
        if (const auto& set = field.Ref<std::shared_ptr<RecordSet>>()) {
          WriteRecordSetObject(writer, *set, registry);
          return;
        }
        break;
      default: break;
    }
  }
  WriteFieldValue(writer, field, type, format, record_format);
}

}  // namespace objform

void Serialization<IField>::Write(IObjectWriter& writer, const IField& field) {
  objform::FormatRegistry registry;
  objform::WriteRecordField(writer, field, registry, nullptr);
}

}  // namespace vuri
