#include "base/serialization/value_serialization.h"

#include <istream>
#include <iterator>
#include <ostream>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "base/codecs/throw_helpers.h"
#include "base/fields/field_type.h"
#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/date_time_format.h"
#include "base/datetime/date_time_parse.h"
#include "base/datetime/time.h"
#include "base/datetime/time_interval.h"
#include "base/datetime/utc_offset.h"
#include "base/datetime/uuid.h"
#include "base/fields/enum_link_info.h"
#include "base/fields/flags_mask.h"
#include "base/fields/object_id.h"
#include "base/fields/tri_flags.h"
#include "base/fields/xml_info.h"
#include "base/records/fld_format.h"
#include "base/serialization/nesting_depth.h"
#include "base/serialization/record_form_internal.h"
#include "base/strings/char_class.h"
#include "base/strings/destringify.h"
#include "base/strings/format.h"
#include "base/values/any_value.h"
#include "base/values/binary.h"
#include "base/values/decimal.h"
#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"
#include "base/values/opt_array.h"
#include "base/values/values_exceptions.h"

namespace vuri {
namespace {

std::wstring ReadText(const IObjectReader& reader) {
  std::wstring text;
  reader.Read(text);
  return text;
}

std::wstring ReadAnyText(const IObjectReader& reader) {
  std::wstring text;
  reader.ReadString(text);
  return text;
}

void WriteText(IObjectWriter& writer, const std::wstring& text) { writer.WriteString(StringView(text)); }

// A field format whose type cannot hold the value being written.
[[noreturn]] void ThrowFormatMismatch(const std::wstring& value_text, const IFldFormat& format,
                                      const wchar_t* value_type) {
  std::wstring message = Format(StringView(L"Ошибка сериализации значения \"%1%\": тип %2% поля формата \"%3%\" "
                                           L"не соответствует типу \"%4%\""),
                                value_text, static_cast<int>(format.Type()), format.Name(), value_type);
  detail::ThrowErrorWithTrace(StringView(message));
}

}  // namespace

// ---- numbers and byte streams --------------------------------------------------------

void WriteValue(IObjectWriter& writer, double value, const IFldFormat*) {
  LocaleChanger c_locale("C");
  writer.WriteDouble(value, -1);
}

void WriteValue(IObjectWriter& writer, float value, const IFldFormat*) {
  LocaleChanger c_locale("C");
  writer.WriteFloat(value, -1);
}

void ReadValue(const IObjectReader& reader, double& value) {
  LocaleChanger c_locale("C");
  reader.Read(value);
}

void ReadValue(const IObjectReader& reader, float& value) {
  LocaleChanger c_locale("C");
  double wide = 0;
  reader.Read(wide);
  value = static_cast<float>(wide);
}

void WriteValue(IObjectWriter& writer, std::stringstream& stream, const IFldFormat*) { writer.WriteBinary(stream); }

void ReadValue(const IObjectReader& reader, std::stringstream& stream) {
  stream.str(std::string());
  stream.clear();
  reader.Read(static_cast<std::ostream&>(stream));
}

// ---- simple forms ------------------------------------------------------------------------

void Serialization<boost::uuids::uuid>::Write(IObjectWriter& writer, const boost::uuids::uuid& value) {
  WriteText(writer, UUIDToStringWithHyphen(value));
}
void Serialization<boost::uuids::uuid>::Read(const IObjectReader& reader, boost::uuids::uuid& value) {
  value = UUIDFromString(ReadText(reader));
}

void Serialization<std::wstringstream>::Write(IObjectWriter& writer, const std::wstringstream& value) {
  const std::wstring text = value.str();
  std::string bytes;
  StlContainerAllocator<std::string> out(bytes);
  EncodeString<Encoding::UTF8>(out, text.data(), text.size(), ExceptionThrowPolicy{});
  std::istringstream in(bytes);
  writer.WriteBinary(in);
}
void Serialization<std::wstringstream>::Read(const IObjectReader& reader, std::wstringstream& value) {
  std::ostringstream bytes;
  reader.Read(static_cast<std::ostream&>(bytes));
  const std::string raw = bytes.str();
  std::wstring text;
  StlContainerAllocator<std::wstring> out(text);
  DecodeString<Encoding::UTF8>(out, raw.data(), raw.size(), ExceptionThrowPolicy{});
  value.str(std::wstring());
  value.clear();
  value << text;
}

void Serialization<LinkInfo>::Write(IObjectWriter& writer, const LinkInfo& value) { writer.WriteInt(value.Value()); }
void Serialization<LinkInfo>::Read(const IObjectReader& reader, LinkInfo& value) {
  long long id = 0;
  reader.Read(id);
  value = LinkInfo(id);
}

void Serialization<EnumInfo>::Write(IObjectWriter& writer, const EnumInfo& value) {
  writer.WriteInt(static_cast<long long>(value.Value()));
}
void Serialization<EnumInfo>::Read(const IObjectReader& reader, EnumInfo& value) {
  long long raw = 0;
  reader.Read(raw);
  value = EnumInfo(static_cast<int>(static_cast<unsigned long long>(raw) & 0xFFFFFFFFull));
}

void Serialization<XmlInfo>::Write(IObjectWriter& writer, const XmlInfo& value) { WriteText(writer, value.Text()); }
void Serialization<XmlInfo>::Read(const IObjectReader& reader, XmlInfo& value) { value = ReadText(reader); }

void Serialization<Date>::Write(IObjectWriter& writer, const Date& value) { WriteText(writer, value.ToString()); }
void Serialization<Date>::Read(const IObjectReader& reader, Date& value) { value = Date(ReadText(reader)); }

void Serialization<Time>::Write(IObjectWriter& writer, const Time& value) {
  WriteText(writer, value.ToString(writer.ProtocolVersion() >= 5 ? TIME_WITHOUT_TIMEZONE_FORMAT
                                                                 : TIME_WITH_TIMEZONE_FORMAT));
}
void Serialization<Time>::Read(const IObjectReader& reader, Time& value) {
  value = Time::FromString(ReadText(reader));
}

void Serialization<DateTime>::Write(IObjectWriter& writer, const DateTime& value) {
  WriteText(writer, value.ToStringWithTimezone());
}

void Serialization<DateTime>::Write(IObjectWriter& writer, const IFldFormat& format, const DateTime& value) {
  const FieldType type = format.Type();
  if (type != ftDateTime && type != ftDate && type != ftDateTimeArray && type != ftDateArray) {
    ThrowFormatMismatch(value.ToString(), format, L"DateTime");
  }
  objform::WriteDateTimeText(writer, value, &format);
}

void Serialization<DateTime>::Read(const IObjectReader& reader, DateTime& value) {
  const std::wstring text = ReadText(reader);
  if (text.size() > 10 && text.find_first_of(L"+-", 10) != std::wstring::npos) {
    value = DateTime::FromString(StringView(text), StringView(DATETIME_WITH_TIMEZONE_FORMAT), DateTimeDefaults{});
    return;
  }
  DateTime parsed =
      DateTime::FromString(StringView(text), StringView(DATETIME_WITHOUT_TIMEZONE_FORMAT), DateTimeDefaults{});
  if (parsed.IsValid() && !parsed.IsPosInfinity() && !parsed.IsNegInfinity() && reader.ProtocolVersion() <= 4) {
    // Older peers send the time of a fixed reference zone.
    static const boost::gregorian::date kZoneChange(2014, 10, 26);
    static const boost::posix_time::time_duration kBefore = boost::posix_time::hours(4);
    static const boost::posix_time::time_duration kAfter = boost::posix_time::hours(3);
    const boost::posix_time::ptime time = parsed.to_boost_ptime();
    const boost::posix_time::time_duration reference = time.date() < kZoneChange ? kBefore : kAfter;
    parsed = DateTime(time - (reference - UTCOffsetPosix()));
  }
  value = parsed;
}

void Serialization<TimeInterval>::Write(IObjectWriter& writer, const TimeInterval& value) {
  WriteText(writer, value.ToString());
}
void Serialization<TimeInterval>::Read(const IObjectReader& reader, TimeInterval& value) {
  value = TimeInterval::FromString(ReadText(reader));
}

void Serialization<Decimal>::Write(IObjectWriter& writer, const Decimal& value) {
  LocaleChanger c_locale("C");
  const std::wstring text = value.ToString();
  if (writer.ProtocolVersion() >= 4 && value.Precision() >= 4) {
    writer.WriteString(StringView(text));
  } else {
    writer.WriteNumber(StringView(text));
  }
}
void Serialization<Decimal>::Write(IObjectWriter& writer, const IFldFormat& format, const Decimal& value) {
  const FieldType type = format.Type();
  if (type != ftMoney && type != ftMoneyArray) {
    LocaleChanger c_locale("C");
    ThrowFormatMismatch(value.ToString(), format, L"Decimal");
  }
  objform::WriteMoneyText(writer, value, &format);
}
void Serialization<Decimal>::Read(const IObjectReader& reader, Decimal& value) {
  LocaleChanger c_locale("C");
  value.SetPrecision(-1, DecimalRounding::HalfAwayFromZero);
  value.From(StringView(ReadAnyText(reader)));
}

// ---- binary forms --------------------------------------------------------------------------

void Serialization<Binary>::Write(IObjectWriter& writer, const Binary& value) {
  std::stringstream bytes;
  value.WriteTo(static_cast<std::ostream&>(bytes));
  writer.WriteBinary(bytes);
}
void Serialization<Binary>::Read(const IObjectReader& reader, Binary& value) {
  std::stringstream bytes;
  reader.Read(static_cast<std::ostream&>(bytes));
  value.ReadFrom(bytes, 0);
}

void Serialization<std::vector<unsigned char>>::Write(IObjectWriter& writer, const std::vector<unsigned char>& value) {
  const Binary binary(value);
  if (auto* custom = writer.CustomWriterFor<Binary>()) {
    custom->Write(binary);
    return;
  }
  Serialization<Binary>::Write(writer, binary);
}
void Serialization<std::vector<unsigned char>>::Read(const IObjectReader& reader, std::vector<unsigned char>& value) {
  Binary binary;
  if (auto* custom = reader.CustomReaderFor<Binary>()) {
    custom->Read(binary);
  } else {
    Serialization<Binary>::Read(reader, binary);
  }
  value.clear();
  binary.WriteTo(value);
}

void Serialization<EncodedText>::Write(IObjectWriter& writer, const EncodedText& value) {
  writer.BeginArray();
  writer.WriteString(Encoding::Name(value.first));
  std::istringstream bytes(value.second);
  writer.WriteBinary(bytes);
  writer.EndArray();
}
void Serialization<EncodedText>::Read(const IObjectReader& reader, EncodedText& value) {
  std::wstring name;
  reader.DoApplyTo(0ul, [&name](const IObjectReader& element) { element.Read(name); });
  const auto type = Encoding::ByName(name);
  if (!type) detail::ThrowInternalError(L"Unknown encoding name: " + name);
  value.first = *type;
  value.second.clear();
  std::ostringstream bytes;
  reader.DoApplyTo(1ul, [&bytes](const IObjectReader& element) { element.Read(static_cast<std::ostream&>(bytes)); });
  value.second = bytes.str();
}

// ---- dynamic values -------------------------------------------------------------------------

void Serialization<AnyValue>::Write(IObjectWriter& writer, const AnyValue& value) {
  switch (value.Type()) {
    case AnyValue::ValueType::Null:
      writer.WriteNull();
      return;
    case AnyValue::ValueType::Bool:
      writer.WriteBool(value.AsBool());
      return;
    case AnyValue::ValueType::Int:
      writer.WriteInt(value.AsInt());
      return;
    case AnyValue::ValueType::Float:
      writer.WriteDouble(value.AsFloat(), -1);
      return;
    case AnyValue::ValueType::Text:
      writer.WriteString(StringView(value.TextRef()));
      return;
    case AnyValue::ValueType::Array:
      if (auto* custom = writer.CustomWriterFor<MixedArray>()) {
        const objform::NestingLevel level(objform::NestingLevel::kWriting);
        custom->Write(value.ArrayRef());
      } else {
        Serialization<MixedArray>::Write(writer, value.ArrayRef());
      }
      return;
    case AnyValue::ValueType::Object:
      if (auto* custom = writer.CustomWriterFor<HashTable>()) {
        const objform::NestingLevel level(objform::NestingLevel::kWriting);
        custom->Write(value.AsObject());
      } else {
        Serialization<HashTable>::Write(writer, value.AsObject());
      }
      return;
    default:
      break;
  }
  const std::wstring message = L"Непредусмотренный тип значения ассоциативного массива!";
  detail::LogErrorBeforeThrow(StringView(message));
  throw AnyValueWrongTypeException(-1, message, detail::InternalErrorUserMessage());
}

namespace {

void WriteAnyElement(IObjectWriter& writer, const AnyValue& value) {
  if (auto* custom = writer.CustomWriterFor<AnyValue>()) {
    custom->Write(value);
  } else {
    Serialization<AnyValue>::Write(writer, value);
  }
}

AnyValue ReadAnyElement(const IObjectReader& reader) {
  AnyValue value;
  if (auto* custom = reader.CustomReaderFor<AnyValue>()) {
    custom->Read(value);
  } else {
    Serialization<AnyValue>::Read(reader, value);
  }
  return value;
}

}  // namespace

void Serialization<HashTable>::Write(IObjectWriter& writer, const HashTable& value) {
  const objform::NestingLevel level(objform::NestingLevel::kWriting);
  writer.BeginObject();
  for (const auto& entry : value) {
    const StringView key(entry.first);
    writer.BeginMember(key);
    WriteAnyElement(writer, entry.second);
    writer.EndMember(key);
  }
  writer.EndObject();
}
void Serialization<HashTable>::Read(const IObjectReader& reader, HashTable& value) {
  const objform::NestingLevel level(objform::NestingLevel::kReading);
  reader.DoIterateObject([&value](const StringView& key, const IObjectReader& member) {
    value.Append(key, ReadAnyElement(member));
  });
}

void Serialization<MixedArray>::Write(IObjectWriter& writer, const MixedArray& value) {
  const objform::NestingLevel level(objform::NestingLevel::kWriting);
  writer.BeginArray();
  for (unsigned long i = 0; i < value.Size(); ++i) WriteAnyElement(writer, value[i]);
  writer.EndArray();
}
void Serialization<MixedArray>::Read(const IObjectReader& reader, MixedArray& value) {
  const objform::NestingLevel level(objform::NestingLevel::kReading);
  reader.DoIterateArray([&value](const IObjectReader& element) { value.Append(ReadAnyElement(element)); });
}

void Serialization<AnyValue>::Read(const IObjectReader& reader, AnyValue& value) {
  switch (reader.GetNodeKind()) {
    case IObjectReader::nkOBJECT: {
      HashTable table;
      if (auto* custom = reader.CustomReaderFor<HashTable>()) {
        const objform::NestingLevel level(objform::NestingLevel::kReading);
        custom->Read(table);
      } else {
        Serialization<HashTable>::Read(reader, table);
      }
      value = std::move(table);
      return;
    }
    case IObjectReader::nkARRAY: {
      MixedArray array;
      if (auto* custom = reader.CustomReaderFor<MixedArray>()) {
        const objform::NestingLevel level(objform::NestingLevel::kReading);
        custom->Read(array);
      } else {
        Serialization<MixedArray>::Read(reader, array);
      }
      value = std::move(array);
      return;
    }
    case IObjectReader::nkSCALAR:
      switch (reader.GetScalarKind()) {
        case IObjectReader::skBOOL: {
          bool b = false;
          reader.Read(b);
          value = b;
          return;
        }
        case IObjectReader::skINTEGER: {
          long long i = 0;
          reader.Read(i);
          value = i;
          return;
        }
        case IObjectReader::skDOUBLE: {
          double d = 0;
          reader.Read(d);
          value = d;
          return;
        }
        case IObjectReader::skSTRING:
          value = ReadText(reader);
          return;
        default:
          value = ReadAnyText(reader);
          return;
      }
    case IObjectReader::nkNULL:
      value = nullptr;
      return;
  }
  const std::wstring message =
      L"Непредусмотренный тип значения ассоциативного массива. Ожидается null или скаляр в качестве значения.";
  detail::LogErrorBeforeThrow(StringView(message));
  throw HashTableBadStringException(-1, message, detail::InternalErrorUserMessage());
}

// ---- field value types ------------------------------------------------------------------------

void Serialization<ObjectId>::Write(IObjectWriter& writer, const ObjectId& value) {
  auto write_id = [&writer, &value] {
    if (value.Id()) {
      writer.WriteInt(*value.Id());
    } else {
      writer.WriteNull();
    }
  };
  if (writer.ProtocolVersion() == 1) {
    write_id();
    return;
  }
  writer.BeginArray();
  write_id();
  if (!value.Name().empty()) WriteText(writer, value.Name());
  writer.EndArray();
}

namespace {

void ReadObjectIdNumber(const IObjectReader& node, ObjectId& value) {
  if (node.GetNodeKind() == IObjectReader::nkNULL) {
    value.SetId(boost::none);
    return;
  }
  if (auto* custom = node.CustomReaderFor<boost::optional<long long>>()) {
    boost::optional<long long> id;
    custom->Read(id);
    value.SetId(id);
    return;
  }
  long long id = 0;
  node.Read(id);
  value.SetId(id);
}

bool IsScalarOrNull(const IObjectReader& node) {
  const auto kind = node.GetNodeKind();
  return kind == IObjectReader::nkSCALAR || kind == IObjectReader::nkNULL;
}

}  // namespace

void Serialization<ObjectId>::Read(const IObjectReader& reader, ObjectId& value) {
  if (reader.ProtocolVersion() == 1) {
    if (!IsScalarOrNull(reader)) {
      detail::ThrowParseError(L"Невозможно прочитать идентификатор объекта, так как читатель не того типа");
    }
    ReadObjectIdNumber(reader, value);
    return;
  }
  if (reader.GetNodeKind() != IObjectReader::nkARRAY) {
    detail::ThrowParseError(
        L"Невозможно прочитать идентификатор объекта, так как читатель имеет тип отличный от массива");
  }
  reader.DoApplyTo(0ul, [&value](const IObjectReader& element) {
    if (!IsScalarOrNull(element)) {
      detail::ThrowParseError(
          L"Невозможно прочитать идентификатор объекта, так как произошла ошибка при разборе массива читателя");
    }
    ReadObjectIdNumber(element, value);
  });
  if (reader.HasElement(1)) {
    reader.DoApplyTo(1ul, [&value](const IObjectReader& element) { value.SetName(ReadText(element)); });
  }
}

void Serialization<FlagsMask>::Write(IObjectWriter& writer, const FlagsMask& value) {
  writer.BeginArray();
  writer.BeginArray();
  for (const auto& entry : value.Mask()) {
    const bool t = std::get<0>(entry.second), f = std::get<1>(entry.second), n = std::get<2>(entry.second);
    const long long index = static_cast<long long>(entry.first);
    writer.WriteInt(int(t) + int(f) + int(n) == 2 ? -index : index);
  }
  writer.EndArray();
  writer.BeginArray();
  for (const auto& entry : value.Mask()) {
    const bool t = std::get<0>(entry.second), f = std::get<1>(entry.second), n = std::get<2>(entry.second);
    int state = -1;  // 0 true, 1 false, 2 null
    if (int(t) + int(f) + int(n) == 2) {
      state = !t ? 0 : !f ? 1 : 2;
    } else {
      state = t ? 0 : f ? 1 : n ? 2 : -1;
    }
    if (state == 0) writer.WriteBool(true);
    if (state == 1) writer.WriteBool(false);
    if (state == 2) writer.WriteNull();
  }
  writer.EndArray();
  writer.WriteBool(value.Splice() == FlagsMask::SpliceAll);
  writer.EndArray();
}

void Serialization<FlagsMask>::Read(const IObjectReader& reader, FlagsMask& value) {
  std::wstring text = L"[[";
  auto append_elements = [&text](const IObjectReader& element) {
    bool first = true;
    element.DoIterateArray([&text, &first](const IObjectReader& item) {
      if (!first) text += L',';
      first = false;
      text += ReadAnyText(item);
    });
  };
  reader.DoApplyTo(0ul, [&append_elements](const IObjectReader& element) {
    if (element.GetNodeKind() != IObjectReader::nkARRAY) detail::ThrowParseError(L"Ошибка при разборе маски флагов");
    // A mask selects among the 32 flags of a TriFlags: an index outside
    // them (negated or not) is refused here, never carried into the mask.
    element.DoIterateArray([](const IObjectReader& item) {
      const std::wstring text = ReadAnyText(item);
      long long index = 0;
      try {
        index = DeStringify<long long>::FromString(StringView(text));
      } catch (const Exception&) {
        return;  // not a number: the mask text's own parser reports it
      }
      if (index > 31 || index < -31) {
        detail::ThrowParseError(Format(StringView(L"Недопустимый номер флага %1%"), index));
      }
    });
    append_elements(element);
  });
  text += L"],[";
  reader.DoApplyTo(1ul, append_elements);
  text += L"],";
  reader.DoApplyTo(2ul, [&text](const IObjectReader& element) { text += ReadAnyText(element); });
  text += L"]";
  value.FromString(text);
}

void Serialization<TriFlags>::Write(IObjectWriter& writer, const TriFlags& value) {
  writer.BeginArray();
  for (unsigned long i = 0; i < TriFlags::kFlagCount; ++i) {
    const boost::logic::tribool state = value[i];
    writer.WriteString(state ? StringView(L"true") : !state ? StringView(L"false") : StringView(L"null"));
  }
  writer.EndArray();
}

void Serialization<TriFlags>::Read(const IObjectReader& reader, TriFlags& value) {
  for (unsigned long i = 0; i < TriFlags::kFlagCount; ++i) value.Set(i, nullptr);
  unsigned long index = 0;
  reader.DoIterateAll([&value, &index](boost::optional<StringView>, const IObjectReader& child) {
    // The word holds 32 flags: a further child would address bits that do
    // not exist.
    if (index >= TriFlags::kFlagCount) {
      detail::ThrowParseError(Format(StringView(L"Недопустимый номер флага %1%"), index));
    }
    const unsigned long n = index++;
    if (child.GetNodeKind() == IObjectReader::nkNULL) return;
    if (child.GetNodeKind() == IObjectReader::nkSCALAR && child.GetScalarKind() == IObjectReader::skBOOL) {
      bool b = false;
      child.Read(b);
      value.Set(n, b);
      return;
    }
    const std::wstring text = ReadAnyText(child);
    if (text == L"null") return;
    if (text == L"false") {
      value.Set(n, false);
    } else if (text == L"true") {
      value.Set(n, true);
    } else {
      detail::ThrowError(L"Недопустимое значение флага %1%", text);
    }
  });
}

void Serialization<OptArray<bool>>::Write(IObjectWriter& writer, const OptArray<bool>& value) {
  auto* custom = writer.CustomWriterFor<boost::optional<bool>>();
  writer.BeginArray();
  for (const auto& element : value) {
    if (custom) {
      custom->Write(element);
    } else if (element) {
      writer.WriteBool(*element);
    } else {
      writer.WriteNull();
    }
  }
  writer.EndArray();
}

void Serialization<OptArray<bool>>::Read(const IObjectReader& reader, OptArray<bool>& value) {
  value.clear();
  reader.DoIterateAll([&value](boost::optional<StringView>, const IObjectReader& child) {
    if (child.GetNodeKind() == IObjectReader::nkSCALAR && child.GetScalarKind() == IObjectReader::skSTRING) {
      const std::wstring text = ReadText(child);
      if (text == L"null") {
        value.push_back(boost::none);
        return;
      }
      try {
        value.push_back(DeStringify<bool>::FromString(StringView(text)));
      } catch (const DeStringifyError&) {
        throw;
      } catch (const Exception& e) {
        throw DeStringifyError(e.ErrorCode(), e.ErrorMessage(), e.ErrorUserMessage());
      }
      return;
    }
    if (auto* custom = child.CustomReaderFor<boost::optional<bool>>()) {
      boost::optional<bool> element;
      custom->Read(element);
      value.push_back(element);
      return;
    }
    if (child.GetNodeKind() == IObjectReader::nkNULL) {
      value.push_back(boost::none);
      return;
    }
    bool b = false;
    child.Read(b);
    value.push_back(b);
  });
}

}  // namespace vuri
