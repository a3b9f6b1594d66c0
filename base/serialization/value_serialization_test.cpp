#include "base/serialization/value_serialization.h"

#include <functional>

#include <gtest/gtest.h>

#include "base/codecs/utf8_basic.h"
#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/date_time_format.h"
#include "base/datetime/time.h"
#include "base/datetime/time_interval.h"
#include "base/datetime/utc_offset.h"
#include "base/datetime/uuid.h"
#include "base/fields/enum_link_info.h"
#include "base/fields/flags_mask.h"
#include "base/fields/object_id.h"
#include "base/fields/tri_flags.h"
#include "base/fields/xml_info.h"
#include "base/serialization/fake_json_object.h"
#include "base/serialization/fake_recording_writer.h"
#include "base/strings/destringify.h"
#include "base/values/any_value.h"
#include "base/values/binary.h"
#include "base/values/decimal.h"
#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"
#include "base/values/opt_array.h"
#include "base/values/values_exceptions.h"

namespace vuri {
namespace {

using testing::JsonObjectReader;
using testing::JsonObjectWriter;
using testing::RecordingWriter;

std::string ToUtf8(const std::wstring& text) {
  std::string out;
  detail::AppendUtf8Replacing(StringView(text), out);
  return out;
}

template <class T>
std::string ToJson(const T& value, int version = 6) {
  JsonObjectWriter writer(version);
  Serialization<T>::Write(writer, value);
  return writer.Text();
}

template <class T>
T FromJson(const std::string& json, T value, int version = 6) {
  JsonObjectReader reader(json, version);
  Serialization<T>::Read(reader, value);
  return value;
}

Decimal Dec(const wchar_t* text, int precision) {
  Decimal d{Decimal::DecimalPrecision(precision)};
  d.From(StringView(text));
  return d;
}

TEST(ValueSerializationTest, WrittenForms) {
  const auto uuid = UUIDFromString(L"0123ABCD-4567-89ab-cdef-0123456789AB");
  ObjectId named(L"n", 5);
  ObjectId absent;
  FlagsMask mask;
  mask.SetSplice(FlagsMask::SpliceAny);
  mask.SetMaskOf(3, FlagsMask::Selection(true, false, false));
  FlagsMask negated;
  negated.SetMaskOf(3, FlagsMask::Selection(true, true, false));
  HashTable table;
  table.Append(L"b", AnyValue(1));
  table.Append(L"a", AnyValue(MixedArray(AnyValue(true), AnyValue(), AnyValue(L"x"))));
  const struct {
    const char* name;
    std::function<std::string()> write;
    const char* json;
  } cases[] = {
      {"uuid", [&] { return ToJson(uuid); }, "\"0123abcd-4567-89ab-cdef-0123456789ab\""},
      {"link", [] { return ToJson(LinkInfo(-7)); }, "-7"},
      {"enum", [] { return ToJson(EnumInfo(-2)); }, "-2"},
      {"xml", [] { return ToJson(XmlInfo(std::wstring(L"<a/>"))); }, nullptr},
      {"id v1", [&] { return ToJson(named, 1); }, "5"},
      {"id v2", [&] { return ToJson(named, 2); }, "[5,\"n\"]"},
      {"id v2 no name", [] { return ToJson(ObjectId(5), 2); }, "[5]"},
      {"id absent v2", [&] { return ToJson(absent, 2); }, "[null]"},
      {"id absent v1", [&] { return ToJson(absent, 1); }, "null"},
      {"mask", [&] { return ToJson(mask); }, "[[3],[true],false]"},
      {"mask negated", [&] { return ToJson(negated); }, "[[-3],[null],true]"},
      {"decimal p2 v4", [] { return ToJson(Dec(L"1.50", 2), 4); }, "1.50"},
      {"decimal p4 v4", [] { return ToJson(Dec(L"1.5000", 4), 4); }, "\"1.5000\""},
      {"decimal p4 v3", [] { return ToJson(Dec(L"1.5000", 4), 3); }, "1.5000"},
      {"table", [&] { return ToJson(table); }, "{\"a\":[true,null,\"x\"],\"b\":1}"},
      {"encoded", [] { return ToJson(EncodedText(Encoding::CP866, "ab")); }, "[\"CP866\",\"YWI=\"]"},
      {"bytes", [] { return ToJson(std::vector<unsigned char>{1, 2, 3}); }, "\"AQID\""},
      {"opt bools", [] { return ToJson(OptArray<bool>{true, boost::none, false}); }, "[true,null,false]"},
  };
  for (const auto& c : cases) {
    const std::string json = c.write();
    if (c.json) {
      EXPECT_EQ(c.json, json) << c.name;
    }
  }
  const XmlInfo xml(std::wstring(L"<a/>"));
  EXPECT_TRUE(xml == FromJson(ToJson(xml), XmlInfo()));
}

TEST(ValueSerializationTest, TriFlagsAlwaysWrite32Strings) {
  TriFlags flags;
  flags.Set(0, true);
  flags.Set(2, false);
  RecordingWriter writer;
  Serialization<TriFlags>::Write(writer, flags);
  ASSERT_EQ(34u, writer.events.size());
  EXPECT_EQ(L"str:true", writer.events[1]);
  EXPECT_EQ(L"str:null", writer.events[2]);
  EXPECT_EQ(L"str:false", writer.events[3]);
  EXPECT_EQ(L"str:null", writer.events[32]);
}

TEST(ValueSerializationTest, TriFlagsReading) {
  const TriFlags read = FromJson("[\"true\", false, null]", TriFlags());
  EXPECT_TRUE(read[0] == true);
  EXPECT_TRUE(read[1] == false);
  EXPECT_TRUE(boost::logic::indeterminate(read[2]));
  EXPECT_TRUE(boost::logic::indeterminate(read[31]));

  std::string all32 = "[";
  for (int i = 0; i < 32; ++i) all32 += i ? ",true" : "true";
  const TriFlags full = FromJson(all32 + "]", TriFlags());
  EXPECT_TRUE(full[31] == true);

  const struct {
    std::string json;
    const wchar_t* message;
    bool parse_error;
  } failures[] = {
      {"[\"TRUE\"]", L"Недопустимое значение флага TRUE", false},
      // A 33rd flag does not exist: refused, never shifted into other bits.
      {all32 + ",true]", L"Недопустимый номер флага 32", true},
      {all32 + ",null]", L"Недопустимый номер флага 32", true},
  };
  for (const auto& f : failures) {
    try {
      FromJson(f.json, TriFlags());
      ADD_FAILURE() << f.json;
    } catch (const Exception& e) {
      EXPECT_EQ(f.message, e.ErrorMessage());
      EXPECT_EQ(f.parse_error, dynamic_cast<const RPCObjectParseException*>(&e) != nullptr);
      EXPECT_EQ(-1, e.ErrorCode());
    }
  }
}

TEST(ValueSerializationTest, ReadForms) {
  const OptArray<bool> opt = FromJson("[\"null\", \"true\", null, false]", OptArray<bool>{true});
  ASSERT_EQ(4u, opt.size());
  EXPECT_FALSE(opt[0]);
  EXPECT_TRUE(*opt[1]);
  EXPECT_FALSE(opt[2]);
  EXPECT_FALSE(*opt[3]);
  EXPECT_THROW(FromJson("[\"\"]", OptArray<bool>()), DeStringifyError);

  EXPECT_EQ(5, FromJson("4294967301", EnumInfo()).Value());  // the low 32 bits
  EXPECT_EQ(-7, FromJson("-7", LinkInfo()).Value());

  ObjectId id(L"keep", 1);
  id = FromJson("[7]", id, 2);
  EXPECT_EQ(7, *id.Id());
  EXPECT_EQ(L"keep", id.Name());
  id = FromJson("[null,\"x\"]", id, 2);
  EXPECT_FALSE(id.Id());
  EXPECT_EQ(L"x", id.Name());
  EXPECT_EQ(9, *FromJson("9", ObjectId(), 1).Id());

  const struct {
    const char* json;
    int version;
    const wchar_t* message;
  } id_failures[] = {
      {"[1]", 1, L"Невозможно прочитать идентификатор объекта, так как читатель не того типа"},
      {"5", 2, L"Невозможно прочитать идентификатор объекта, так как читатель имеет тип отличный от массива"},
      {"[[5]]", 2,
       L"Невозможно прочитать идентификатор объекта, так как произошла ошибка при разборе массива читателя"},
  };
  for (const auto& f : id_failures) {
    try {
      FromJson(f.json, ObjectId(), f.version);
      ADD_FAILURE() << f.json;
    } catch (const RPCObjectParseException& e) {
      EXPECT_EQ(f.message, e.ErrorMessage());
    }
  }

  FlagsMask mask = FromJson("[[3,-4],[true,false],false]", FlagsMask());
  EXPECT_EQ(ToJson(mask), "[[3,-4],[true,false],false]");
  for (const char* json : {"[[32],[true],false]", "[[-32],[true],false]", "[[1,4294967299],[true,true],true]"}) {
    try {
      FromJson(json, FlagsMask());
      ADD_FAILURE() << json;
    } catch (const RPCObjectParseException& e) {
      EXPECT_EQ(0u, e.ErrorMessage().find(L"Недопустимый номер флага ")) << json;
    }
  }
  EXPECT_EQ("[[-30,31],[null,true],true]", ToJson(FromJson("[[31,-30],[true,null],true]", FlagsMask())));
  try {
    FromJson("[3,[true],false]", FlagsMask());
    ADD_FAILURE();
  } catch (const RPCObjectParseException& e) {
    EXPECT_EQ(L"Ошибка при разборе маски флагов", e.ErrorMessage());
  }

  const EncodedText encoded = FromJson("[\"KOI8-R\",\"YWI=\"]", EncodedText(Encoding::UTF8, "old"));
  EXPECT_EQ(Encoding::KOI8R, encoded.first);
  EXPECT_EQ("ab", encoded.second);
  try {
    FromJson("[\"nope\",\"\"]", EncodedText());
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(L"Unknown encoding name: nope", e.ErrorMessage());
  }
}

TEST(ValueSerializationTest, RoundTrips) {
  const auto uuid = UUIDFromString(L"0123abcd-4567-89ab-cdef-0123456789ab");
  EXPECT_EQ(uuid, FromJson(ToJson(uuid), boost::uuids::uuid()));

  HashTable table;
  table.Append(L"z", AnyValue(2.5));
  table.Append(L"n", AnyValue(MixedArray(AnyValue(1), AnyValue(HashTable()))));
  EXPECT_EQ(table, FromJson(ToJson(table), HashTable()));

  const std::vector<unsigned char> bytes{0, 255, 10, 13};
  EXPECT_EQ(bytes, FromJson(ToJson(bytes), std::vector<unsigned char>{9}));

  std::wstringstream text;
  text << L"Привет \U0001F600";
  std::wstringstream back;
  back << L"old";
  Serialization<std::wstringstream>::Read(JsonObjectReader(ToJson(text)), back);
  EXPECT_EQ(text.str(), back.str());
  std::wstringstream bad;
  bad << static_cast<wchar_t>(0xD800);
  EXPECT_THROW(ToJson(bad), Exception);

  const Date date(2024, 2, 29);
  EXPECT_EQ(date, FromJson(ToJson(date), Date()));
  const TimeInterval interval(1, 2, 3, 4);
  EXPECT_EQ(interval.ToString(), FromJson(ToJson(interval), TimeInterval()).ToString());

  const Decimal money = Dec(L"-12.3456", 4);
  EXPECT_EQ(money.ToString(), FromJson(ToJson(money), Dec(L"0", 2)).ToString());

  AnyValue any = FromJson("{\"a\":[1,2.5,\"x\",null,true],\"b\":{}}", AnyValue());
  EXPECT_EQ("{\"a\":[1,2.5,\"x\",null,true],\"b\":{}}", ToJson(any));
}

TEST(ValueSerializationTest, TimeZoneSuffixFollowsVersion) {
  const Time time(10, 20, 30);
  RecordingWriter v5(5), v4(4);
  Serialization<Time>::Write(v5, time);
  Serialization<Time>::Write(v4, time);
  EXPECT_EQ(L"str:" + time.ToString(TIME_WITHOUT_TIMEZONE_FORMAT), v5.Joined());
  EXPECT_EQ(L"str:" + time.ToString(TIME_WITH_TIMEZONE_FORMAT), v4.Joined());
  EXPECT_NE(v4.Joined(), v5.Joined());
}

class DateTimeReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = UTCOffset();
    SetUTCDifference(1);
  }
  void TearDown() override { SetUTCOffset(saved_); }
  TimeDelta saved_;
};

TEST_F(DateTimeReadTest, TextsWithoutZoneAreShiftedBeforeVersion5) {
  auto text = [](const DateTime& v) { return "\"" + ToUtf8(v.ToString(DATETIME_WITHOUT_TIMEZONE_FORMAT)) + "\""; };
  const DateTime y2015(2015, 3, 1, 10, 0, 0);
  const DateTime y2013(2013, 3, 1, 10, 0, 0);
  const struct {
    const char* name;
    std::string json;
    int version;
    DateTime expected;
  } cases[] = {
      {"2015 at v4: 3 hours minus the local offset", text(y2015), 4, DateTime(2015, 3, 1, 8, 0, 0)},
      {"2015 at v5: as written", text(y2015), 5, y2015},
      {"2013 at v4: 4 hours minus the local offset", text(y2013), 4, DateTime(2013, 3, 1, 7, 0, 0)},
      {"with a zone: never shifted", "\"" + ToUtf8(y2015.ToStringWithTimezone()) + "\"", 4, y2015},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.expected == FromJson(c.json, DateTime(), c.version)) << c.name << " " << c.json;
  }
}

TEST(ValueSerializationTest, CustomWritersAndReaders) {
  struct BinaryWriter : ICustomWriter<Binary> {
    void Write(const Binary& value) override { sizes.push_back(value.Size()); }
    std::vector<unsigned long> sizes;
  } custom;
  RecordingWriter writer;
  writer.custom[TypeIndex::Of<Binary>()] = &custom;
  Serialization<std::vector<unsigned char>>::Write(writer, {1, 2});
  EXPECT_TRUE(writer.events.empty());
  EXPECT_EQ(std::vector<unsigned long>{2}, custom.sizes);

  struct IdReader : JsonObjectReader, ICustomReader<boost::optional<long long>> {
    using JsonObjectReader::JsonObjectReader;
    ICustomReaderBase* GetCustomReader(const TypeIndex& type) const override {
      return type == TypeIndex::Of<boost::optional<long long>>()
                 ? static_cast<ICustomReader<boost::optional<long long>>*>(const_cast<IdReader*>(this))
                 : nullptr;
    }
    void Read(boost::optional<long long>& id) override { id = 42; }
  };
  ObjectId id;
  Serialization<ObjectId>::Read(IdReader("1", 1), id);
  EXPECT_EQ(42, *id.Id());
}

TEST(ValueSerializationTest, AnyValueOfUnexpectedKindThrows) {
  struct OddReader : EmptyObjectReader {
    NodeKind GetNodeKind() const override { return static_cast<NodeKind>(9); }
    void Reserved() const override {}
  };
  AnyValue value;
  try {
    Serialization<AnyValue>::Read(OddReader(), value);
    ADD_FAILURE();
  } catch (const HashTableBadStringException& e) {
    EXPECT_EQ(L"Непредусмотренный тип значения ассоциативного массива. Ожидается null или скаляр в качестве значения.",
              e.ErrorMessage());
  }
}

}  // namespace
}  // namespace vuri
