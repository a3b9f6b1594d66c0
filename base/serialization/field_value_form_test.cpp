#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/utf8_basic.h"
#include "base/fields/field_values.h"
#include "base/records/record.h"
#include "base/serialization/fake_json_object.h"
#include "base/serialization/fake_recording_writer.h"
#include "base/serialization/record_form.h"

namespace vuri {
namespace {

using testing::JsonObjectReader;
using testing::JsonObjectWriter;
using testing::Utf8;

FieldDictionary Flags(std::initializer_list<int> numbers) {
  FieldDictionary d;
  for (int n : numbers) d.Insert(n, L"f" + std::to_wstring(n));
  return d;
}

// A record of one field, so that the field has a format.
Record One(FieldType type, int flags = 0, int precision = -1, FieldDictionary dictionary = FieldDictionary()) {
  auto format = std::make_shared<RecordFormat>();
  if (type == ftMoney || type == ftMoneyArray) {
    format->Add(StringView(L"a"), type, PrecisionSetter{precision}, flags);
  } else if (type == ftFlags) {
    format->Add(StringView(L"a"), type, std::move(dictionary), flags);
  } else {
    format->Add(StringView(L"a"), type, flags);
  }
  return Record(std::shared_ptr<const RecordFormat>(format));
}

std::string Written(const IField& field, int version) {
  JsonObjectWriter writer(version);
  Serialization<IField>::Write(writer, field);
  return writer.Text();
}

std::string Repeat(const std::string& item, int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + item;
  return out + "]";
}

TEST(FieldValueFormTest, WrittenForms) {
  // Without a field format: no description at all.
  std::unique_ptr<IField> null_flags = CreateField(ftFlags);
  std::unique_ptr<IField> set_flags = CreateField(ftFlags);
  Record described_null = One(ftFlags, 0, -1, Flags({0, 1, 2}));
  Record described_empty = One(ftFlags, 0, -1, Flags({}));
  TriFlags flags;
  flags.Set(0, true);
  set_flags->Assign(flags);
  Record null_id = One(ftObjectId);
  Record id = One(ftObjectId);
  id[size_t{0}].Assign(ObjectId(5));
  Record money2 = One(ftMoney, 0, 2);
  money2[size_t{0}].Assign(StringView(L"1.50"));
  Record money4 = One(ftMoney, 0, 4);
  money4[size_t{0}].Assign(StringView(L"1.5000"));
  Record money_text = One(ftMoney, foMONEY_AS_STRING, 2);
  money_text[size_t{0}].Assign(StringView(L"1.50"));
  Record local = One(ftDateTime, foNO_TIME_ZONE);
  local[size_t{0}].Assign(DateTime::FromString(StringView(L"2024-02-29 13:45:10")));
  const struct {
    const char* name;
    const IField& field;
    int version;
    std::string json;
  } cases[] = {
      {"null flags without description", *null_flags, 6, Repeat("null", 32)},
      {"null flags with three described", described_null[size_t{0}], 6, "[null,null,null]"},
      {"null flags described empty", described_empty[size_t{0}], 6, "[]"},
      {"flag 0 true", *set_flags, 6, "[\"true\"," + Repeat("\"null\"", 31).substr(1)},
      {"null identifier v2", null_id[size_t{0}], 2, "[null]"},
      {"null identifier v6", null_id[size_t{0}], 6, "[null]"},
      {"null identifier v1", null_id[size_t{0}], 1, "null"},
      {"identifier v1", id[size_t{0}], 1, "5"},
      {"identifier v2", id[size_t{0}], 2, "[5]"},
      {"money p2 v4", money2[size_t{0}], 4, "1.50"},
      {"money p4 v4", money4[size_t{0}], 4, "\"1.5000\""},
      {"money p4 v3", money4[size_t{0}], 3, "1.5000"},
      {"money as text v4", money_text[size_t{0}], 4, "\"1.50\""},
      {"local date-time v4", local[size_t{0}], 4, "\"2024-02-29 13:45:10+00\""},
      {"local date-time v5", local[size_t{0}], 5, "\"2024-02-29 13:45:10\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.json, Written(c.field, c.version)) << c.name;
}

void ReadInto(IField& field, const std::string& json, int version = 6) {
  JsonObjectReader reader(json, version);
  Serialization<IField>::Read(reader, field);
}

std::string ReadFailure(IField& field, const std::string& json) {
  try {
    ReadInto(field, json);
  } catch (const Exception& e) {
    return Utf8(e.ErrorMessage());
  }
  return "no error";
}

TEST(FieldValueFormTest, ReadForms) {
  Record ints = One(ftInt64Array);
  ReadInto(ints[size_t{0}], "5");
  ASSERT_EQ(1u, ints[size_t{0}].Ref<OptArray<long long>>().size());
  EXPECT_EQ(5, *ints[size_t{0}].Ref<OptArray<long long>>()[0]);

  Record flags = One(ftFlags);
  ReadInto(flags[size_t{0}], R"(["true","null",false])");
  const TriFlags& read = flags[size_t{0}].Ref<TriFlags>();
  EXPECT_TRUE(read[0] == true);
  EXPECT_TRUE(boost::logic::indeterminate(read[1]));
  EXPECT_TRUE(read[2] == false);

  Record described = One(ftFlags, 0, -1, Flags({1, 4, 7}));
  ReadInto(described[size_t{0}], "[true,false]");
  const TriFlags& two = described[size_t{0}].Ref<TriFlags>();
  EXPECT_TRUE(two[1] == true);
  EXPECT_TRUE(two[4] == false);
  EXPECT_TRUE(boost::logic::indeterminate(two[7]));
  EXPECT_NE(std::string::npos,
            ReadFailure(described[size_t{0}], "[true,true,true,true]")
                .find(Utf8(L"Число флагов в формате поля \"3\" не совпадает с числом полученных флагов \"4\"")));

  // A described flag beyond the flag word is refused, never shifted into
  // other flags' bits.
  Record beyond = One(ftFlags, 0, -1, Flags({0, 40}));
  EXPECT_EQ(Utf8(L"Unable to parse value of field \"a\" due to the following error:\n>> Недопустимый номер флага 40"),
            ReadFailure(beyond[size_t{0}], "[true,true]"));

  // A nested message's line feeds are indented too.
  Record date = One(ftDate);
  const std::string wrapped = ReadFailure(date[size_t{0}], "[1]");
  EXPECT_EQ(0u, wrapped.find(Utf8(L"Unable to parse value of field \"a\" due to the following error:\n>> "))) << wrapped;

  // Null: a value-only field takes its format's default.
  Record value_only = One(ftInt64, foVALUE_ONLY);
  value_only[size_t{0}].Assign(9LL);
  ReadInto(value_only[size_t{0}], "null");
  EXPECT_TRUE(value_only[size_t{0}].ContainsValue());
  Record nullable = One(ftInt64);
  nullable[size_t{0}].Assign(9LL);
  ReadInto(nullable[size_t{0}], "null");
  EXPECT_TRUE(nullable[size_t{0}].IsNull());
}

}  // namespace
}  // namespace vuri
