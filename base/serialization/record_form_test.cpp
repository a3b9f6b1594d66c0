#include "base/serialization/record_form.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/utf8_basic.h"
#include "base/config/config.h"
#include "base/fields/field_values.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/serialization/fake_json_object.h"
#include "base/serialization/fake_recording_writer.h"

namespace vuri {
namespace {

using testing::JsonObjectReader;
using testing::JsonObjectWriter;

std::string Utf8(const std::wstring& text) {
  std::string out;
  detail::AppendUtf8Replacing(StringView(text), out);
  return out;
}

// Ид (integer key), Имя (string).
std::shared_ptr<const RecordFormat> PersonFormat() {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"Ид", ftInt64, foPRIMARY_KEY);
  format->Add(L"Имя", ftString, 0);
  return format;
}

Record Person(const std::shared_ptr<const RecordFormat>& format, long long id, const std::wstring& name) {
  Record record(format);
  record[size_t{0}].Assign(id);
  record[size_t{1}].Assign(StringView(name));
  return record;
}

template <class T>
std::string WriteJson(const T& value, int version) {
  JsonObjectWriter writer(version);
  Serialization<T>::Write(writer, value);
  return writer.Text();
}

// Sets the member order parameter for one test.
class MemberOrder {
 public:
  explicit MemberOrder(bool data_first) { Config::Instance().Set(kRecordMemberOrderKey, data_first ? L"true" : L"false"); }
  ~MemberOrder() { Config::Instance().Set(kRecordMemberOrderKey, L"true"); }
};

TEST(RecordFormTest, RecordAndRecordSetDocumentsPerVersion) {
  const auto format = PersonFormat();
  const Record record = Person(format, 7, L"Анна");
  RecordSet set(format, L"");
  set.AddRow(record);
  const std::string s6 = Utf8(LR"("s":[{"n":"Ид","t":"Число целое"},{"n":"Имя","t":"Строка"}])");
  struct Case {
    const char* name;
    std::string actual;
    std::string expected;
  } cases[] = {
      {"record v6", WriteJson(record, 6),
       Utf8(LR"({"f":0,"d":[7,"Анна"],"k":"Ид",)") + s6 + R"(,"_type":"record"})"},
      {"record set v6", WriteJson(set, 6),
       Utf8(LR"({"f":0,"d":[[7,"Анна"]],"k":"Ид",)") + s6 + R"(,"_type":"recordset"})"},
      {"record v5", WriteJson(record, 5),
       Utf8(LR"({"d":[7,"Анна"],"k":"Ид",)") + s6 + R"(,"f":0,"_type":"record"})"},
      {"record v3", WriteJson(record, 3), Utf8(LR"({"d":[7,"Анна"],"k":"Ид",)") + s6 + R"(,"_type":"record"})"},
      {"record v2", WriteJson(record, 2),
       Utf8(LR"({"d":{"Ид":7,"Имя":"Анна"},"k":"Ид","s":{"Ид":"Число целое","Имя":"Строка"}})")},
      {"record set v1", WriteJson(set, 1), Utf8(LR"({"d":[[7,"Анна"]],"k":"Ид",)") + s6 + "}"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual) << c.name;
}

TEST(RecordFormTest, FormatFirstWhenTheOrderParameterIsFalse) {
  MemberOrder order(false);
  const Record record = Person(PersonFormat(), 7, L"Анна");
  EXPECT_EQ(Utf8(LR"({"s":[{"n":"Ид","t":"Число целое"},{"n":"Имя","t":"Строка"}],"f":0,"d":[7,"Анна"],"k":"Ид","_type":"record"})"),
            WriteJson(record, 5));
}

FieldDictionary Dictionary(std::initializer_list<std::pair<int, const wchar_t*>> items) {
  FieldDictionary d;
  for (const auto& item : items) d.Insert(item.first, std::wstring(item.second));
  return d;
}

// One column per value form, with a text for row 0 (row 1 stays null).
struct Column {
  const wchar_t* name;
  FieldType type;
  const wchar_t* text;
};

const Column kColumns[] = {
    {L"b", ftBool, L"true"},
    {L"i16", ftInt16, L"-12"},
    {L"i64", ftInt64, L"9007199254740993"},
    {L"f", ftFloat, L"1.5"},
    {L"d", ftDouble, L"-2.25"},
    {L"m", ftMoney, L"12.34"},
    {L"s", ftString, L"строка \"в кавычках\""},
    {L"fl", ftFlags, nullptr},
    {L"e", ftEnum, nullptr},
    {L"dt", ftDate, L"2024-02-29"},
    {L"tm", ftTime, L"13:45:10"},
    {L"ts", ftDateTime, nullptr},
    {L"bin", ftBinary, nullptr},
    {L"ln", ftLinkNTo1, L"42"},
    {L"u", ftUuid, L"0123abcd-4567-89ab-cdef-0123456789ab"},
    {L"ai", ftInt64Array, nullptr},
    {L"as", ftStringArray, nullptr},
    {L"ab", ftBoolArray, nullptr},
    {L"ad", ftDoubleArray, nullptr},
    {L"id", ftObjectId, nullptr},
    {L"any", ftAnyValue, nullptr},
    {L"iv", ftTimeInterval, nullptr},
};

std::shared_ptr<const RecordFormat> WideFormat() {
  auto format = std::make_shared<RecordFormat>();
  for (const auto& c : kColumns) {
    if (c.type == ftMoney) {
      format->Add(StringView(c.name), ftMoney, PrecisionSetter{2}, 0);
    } else if (c.type == ftFlags || c.type == ftEnum) {
      format->Add(StringView(c.name), c.type, Dictionary({{0, L"a"}, {1, L"b"}, {5, L"c"}}), 0);
    } else if (c.type == ftLinkNTo1) {
      format->Add(StringView(c.name), c.type, StringView(L"Таблица"), 0);
    } else {
      format->Add(StringView(c.name), c.type, 0);
    }
  }
  return format;
}

RecordSet WideSet() {
  const auto format = WideFormat();
  RecordSet set(format, L"");
  Record row(format);
  for (size_t i = 0; i < row.Count(); ++i) {
    IField& field = row[i];
    if (kColumns[i].text != nullptr) {
      field.Assign(StringView(kColumns[i].text));
      continue;
    }
    switch (kColumns[i].type) {
      case ftFlags: {
        TriFlags flags;
        flags.Set(0, true);
        flags.Set(5, false);
        field.Assign(flags);
        break;
      }
      case ftEnum: field.Assign(EnumInfo(5)); break;
      case ftDateTime: field.Assign(DateTime::FromString(StringView(L"2024-02-29 13:45:10"))); break;
      case ftBinary: field.Assign(Binary(std::vector<unsigned char>{0, 1, 2, 255})); break;
      case ftInt64Array: field.Assign(OptArray<long long>{1, boost::none, -3}); break;
      case ftStringArray: field.Assign(OptArray<std::wstring>{std::wstring(L"x"), boost::none}); break;
      case ftBoolArray: field.Assign(OptArray<bool>{true, boost::none, false}); break;
      case ftDoubleArray: field.Assign(OptArray<double>{0.5, boost::none}); break;
      case ftObjectId: field.Assign(ObjectId(L"имя", 77)); break;
      case ftAnyValue: {
        HashTable table;
        table.Append(StringView(L"k"), AnyValue(3LL));
        field.Assign(AnyValue(table));
        break;
      }
      case ftTimeInterval: field.Assign(TimeInterval::FromString(std::wstring(L"P1DT2H3M4S"))); break;
      default: break;
    }
  }
  set.AddRow(row);
  set.AddRow(Record(format));
  return set;
}

// The text a cell reads back as. Known departures: an identifier is a bare
// integer at protocol 1 and reads back without its name; a null flags field
// is written as one null per described flag and reads back as flags that
// are all without a value.
std::wstring ExpectedText(const IField& field, int version) {
  if (version == 1 && field.Type() == ftObjectId && field.ContainsValue()) return L"77";
  if (field.Type() == ftFlags && !field.ContainsValue()) return L"[null,null,null]";
  return ToString(field);
}

// Write -> read at every version gives the same cells.
TEST(RecordFormTest, RecordSetRoundTripsAtEveryVersion) {
  const RecordSet set = WideSet();
  for (int version = 1; version <= 6; ++version) {
    const std::string json = WriteJson(set, version);
    JsonObjectReader reader(json, version);
    RecordSet read(std::make_shared<RecordFormat>(), L"");
    ASSERT_NO_THROW(Serialization<RecordSet>::Read(reader, read)) << version << " " << json;
    ASSERT_EQ(set.Size(), read.Size()) << version;
    for (size_t r = 0; r < set.Size(); ++r) {
      ASSERT_EQ(set[r].Count(), read[r].Count()) << version;
      for (size_t c = 0; c < set[r].Count(); ++c) {
        const IField& expected = set[r][c];
        const IField& actual = read[r][c];
        EXPECT_EQ(expected.FieldName(), actual.FieldName());
        const std::wstring want = ExpectedText(expected, version);
        EXPECT_EQ(Utf8(want), Utf8(ToString(actual)))
            << "version " << version << " row " << r << " column " << Utf8(expected.FieldName()) << "\n" << json;
      }
    }
  }
}

TEST(RecordFormTest, RecordRoundTripsAtEveryVersion) {
  const RecordSet set = WideSet();
  for (int version = 1; version <= 6; ++version) {
    for (size_t r = 0; r < set.Size(); ++r) {
      const std::string json = WriteJson(set[r], version);
      JsonObjectReader reader(json, version);
      Record read;
      ASSERT_NO_THROW(Serialization<Record>::Read(reader, read)) << version << " " << json;
      ASSERT_EQ(set[r].Count(), read.Count()) << version << " " << json;
      for (size_t c = 0; c < read.Count(); ++c) {
        const std::wstring want = ExpectedText(set[r][c], version);
        EXPECT_EQ(Utf8(want), Utf8(ToString(read[c])))
            << "version " << version << " row " << r << " column " << Utf8(read.FieldName(c)) << "\n" << json;
      }
    }
  }
}

}  // namespace
}  // namespace vuri
