#include "base/serialization/value_serialization.h"

#include <functional>

#include <gtest/gtest.h>

#include "base/codecs/action_trace.h"
#include "base/codecs/exception.h"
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
#include "base/records/record_format.h"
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
using testing::ReadJson;
using testing::Utf8;
using testing::WriteJson;
using testing::RecordingWriter;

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
      {"uuid", [&] { return WriteJson(uuid); }, "\"0123abcd-4567-89ab-cdef-0123456789ab\""},
      {"link", [] { return WriteJson(LinkInfo(-7)); }, "-7"},
      {"enum", [] { return WriteJson(EnumInfo(-2)); }, "-2"},
      {"xml", [] { return WriteJson(XmlInfo(std::wstring(L"<a/>"))); }, nullptr},
      {"id v1", [&] { return WriteJson(named, 1); }, "5"},
      {"id v2", [&] { return WriteJson(named, 2); }, "[5,\"n\"]"},
      {"id v2 no name", [] { return WriteJson(ObjectId(5), 2); }, "[5]"},
      {"id absent v2", [&] { return WriteJson(absent, 2); }, "[null]"},
      {"id absent v1", [&] { return WriteJson(absent, 1); }, "null"},
      {"mask", [&] { return WriteJson(mask); }, "[[3],[true],false]"},
      {"mask negated", [&] { return WriteJson(negated); }, "[[-3],[null],true]"},
      {"decimal p2 v4", [] { return WriteJson(Dec(L"1.50", 2), 4); }, "1.50"},
      {"decimal p4 v4", [] { return WriteJson(Dec(L"1.5000", 4), 4); }, "\"1.5000\""},
      {"decimal p4 v3", [] { return WriteJson(Dec(L"1.5000", 4), 3); }, "1.5000"},
      {"table", [&] { return WriteJson(table); }, "{\"a\":[true,null,\"x\"],\"b\":1}"},
      {"encoded", [] { return WriteJson(EncodedText(Encoding::CP866, "ab")); }, "[\"CP866\",\"YWI=\"]"},
      {"bytes", [] { return WriteJson(std::vector<unsigned char>{1, 2, 3}); }, "\"AQID\""},
      {"opt bools", [] { return WriteJson(OptArray<bool>{true, boost::none, false}); }, "[true,null,false]"},
  };
  for (const auto& c : cases) {
    const std::string json = c.write();
    if (c.json) {
      EXPECT_EQ(c.json, json) << c.name;
    }
  }
  const XmlInfo xml(std::wstring(L"<a/>"));
  EXPECT_TRUE(xml == ReadJson(WriteJson(xml), XmlInfo()));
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
  const TriFlags read = ReadJson("[\"true\", false, null]", TriFlags());
  EXPECT_TRUE(read[0] == true);
  EXPECT_TRUE(read[1] == false);
  EXPECT_TRUE(boost::logic::indeterminate(read[2]));
  EXPECT_TRUE(boost::logic::indeterminate(read[31]));

  std::string all32 = "[";
  for (int i = 0; i < 32; ++i) all32 += i ? ",true" : "true";
  const TriFlags full = ReadJson(all32 + "]", TriFlags());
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
      ReadJson(f.json, TriFlags());
      ADD_FAILURE() << f.json;
    } catch (const Exception& e) {
      EXPECT_EQ(f.message, e.ErrorMessage());
      EXPECT_EQ(f.parse_error, dynamic_cast<const RPCObjectParseException*>(&e) != nullptr);
      EXPECT_EQ(-1, e.ErrorCode());
    }
  }
}

TEST(ValueSerializationTest, ReadForms) {
  const OptArray<bool> opt = ReadJson("[\"null\", \"true\", null, false]", OptArray<bool>{true});
  ASSERT_EQ(4u, opt.size());
  EXPECT_FALSE(opt[0]);
  EXPECT_TRUE(*opt[1]);
  EXPECT_FALSE(opt[2]);
  EXPECT_FALSE(*opt[3]);
  EXPECT_THROW(ReadJson("[\"\"]", OptArray<bool>()), DeStringifyError);

  EXPECT_EQ(5, ReadJson("4294967301", EnumInfo()).Value());  // the low 32 bits
  EXPECT_EQ(-7, ReadJson("-7", LinkInfo()).Value());

  ObjectId id(L"keep", 1);
  id = ReadJson("[7]", id, 2);
  EXPECT_EQ(7, *id.Id());
  EXPECT_EQ(L"keep", id.Name());
  id = ReadJson("[null,\"x\"]", id, 2);
  EXPECT_FALSE(id.Id());
  EXPECT_EQ(L"x", id.Name());
  EXPECT_EQ(9, *ReadJson("9", ObjectId(), 1).Id());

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
      ReadJson(f.json, ObjectId(), f.version);
      ADD_FAILURE() << f.json;
    } catch (const RPCObjectParseException& e) {
      EXPECT_EQ(f.message, e.ErrorMessage());
    }
  }

  FlagsMask mask = ReadJson("[[3,-4],[true,false],false]", FlagsMask());
  EXPECT_EQ(WriteJson(mask), "[[3,-4],[true,false],false]");
  for (const char* json : {"[[32],[true],false]", "[[-32],[true],false]", "[[1,4294967299],[true,true],true]"}) {
    try {
      ReadJson(json, FlagsMask());
      ADD_FAILURE() << json;
    } catch (const RPCObjectParseException& e) {
      EXPECT_EQ(0u, e.ErrorMessage().find(L"Недопустимый номер флага ")) << json;
    }
  }
  EXPECT_EQ("[[-30,31],[null,true],true]", WriteJson(ReadJson("[[31,-30],[true,null],true]", FlagsMask())));
  try {
    ReadJson("[3,[true],false]", FlagsMask());
    ADD_FAILURE();
  } catch (const RPCObjectParseException& e) {
    EXPECT_EQ(L"Ошибка при разборе маски флагов", e.ErrorMessage());
  }

  const EncodedText encoded = ReadJson("[\"KOI8-R\",\"YWI=\"]", EncodedText(Encoding::UTF8, "old"));
  EXPECT_EQ(Encoding::KOI8R, encoded.first);
  EXPECT_EQ("ab", encoded.second);
  try {
    ReadJson("[\"nope\",\"\"]", EncodedText());
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(L"Unknown encoding name: nope", e.ErrorMessage());
  }
}

TEST(ValueSerializationTest, RoundTrips) {
  const auto uuid = UUIDFromString(L"0123abcd-4567-89ab-cdef-0123456789ab");
  EXPECT_EQ(uuid, ReadJson(WriteJson(uuid), boost::uuids::uuid()));

  HashTable table;
  table.Append(L"z", AnyValue(2.5));
  table.Append(L"n", AnyValue(MixedArray(AnyValue(1), AnyValue(HashTable()))));
  EXPECT_EQ(table, ReadJson(WriteJson(table), HashTable()));

  const std::vector<unsigned char> bytes{0, 255, 10, 13};
  EXPECT_EQ(bytes, ReadJson(WriteJson(bytes), std::vector<unsigned char>{9}));

  std::wstringstream text;
  text << L"Привет \U0001F600";
  std::wstringstream back;
  back << L"old";
  Serialization<std::wstringstream>::Read(JsonObjectReader(WriteJson(text)), back);
  EXPECT_EQ(text.str(), back.str());
  std::wstringstream bad;
  bad << static_cast<wchar_t>(0xD800);
  EXPECT_THROW(WriteJson(bad), Exception);

  const Date date(2024, 2, 29);
  EXPECT_EQ(date, ReadJson(WriteJson(date), Date()));
  const TimeInterval interval(1, 2, 3, 4);
  EXPECT_EQ(interval.ToString(), ReadJson(WriteJson(interval), TimeInterval()).ToString());

  const Decimal money = Dec(L"-12.3456", 4);
  EXPECT_EQ(money.ToString(), ReadJson(WriteJson(money), Dec(L"0", 2)).ToString());

  AnyValue any = ReadJson("{\"a\":[1,2.5,\"x\",null,true],\"b\":{}}", AnyValue());
  EXPECT_EQ("{\"a\":[1,2.5,\"x\",null,true],\"b\":{}}", WriteJson(any));
}

// The variants that take the field format of the record field holding the
// value: the format, not the value, decides the text form.
TEST(ValueSerializationTest, FieldFormatVariants) {
  RecordFormat formats;
  formats.Add(L"dt", ftDateTime);
  formats.Add(L"nz", ftDateTime, foNO_TIME_ZONE);
  formats.Add(L"d", ftDate, foNO_TIME_ZONE);
  formats.Add(L"da", ftDateArray, foNO_TIME_ZONE);
  formats.Add(L"dta", ftDateTimeArray, foNO_TIME_ZONE);
  formats.Add(StringView(L"m2"), ftMoney, PrecisionSetter{2}, 0);
  formats.Add(StringView(L"m4"), ftMoney, PrecisionSetter{4}, 0);
  formats.Add(StringView(L"m2t"), ftMoney, PrecisionSetter{2}, foMONEY_AS_STRING);
  formats.Add(StringView(L"ma4"), ftMoneyArray, PrecisionSetter{4}, 0);
  // Adding may move the formats: bound once all are in.
  const IFldFormat& date_time = formats[size_t{0}];
  const IFldFormat& no_zone = formats[size_t{1}];
  const IFldFormat& date_no_zone = formats[size_t{2}];
  const IFldFormat& dates_no_zone = formats[size_t{3}];
  const IFldFormat& date_times_no_zone = formats[size_t{4}];
  const IFldFormat& money2 = formats[size_t{5}];
  const IFldFormat& money4 = formats[size_t{6}];
  const IFldFormat& money2_text = formats[size_t{7}];
  const IFldFormat& monies4 = formats[size_t{8}];

  const DateTime when(2015, 3, 1, 10, 20, 30);
  const std::wstring zoned = L"str:" + when.ToStringWithTimezone();
  const std::wstring plain = L"str:" + when.ToString();
  ASSERT_NE(zoned, plain);
  const Decimal p2 = Dec(L"1.50", 2);
  const Decimal p4 = Dec(L"1.5000", 4);
  const struct {
    const char* name;
    const IFldFormat& format;
    int version;
    bool decimal;
    const Decimal* value;
    std::wstring expected;
  } cases[] = {
      {"date-time, no flag, v6", date_time, 6, false, nullptr, zoned},
      {"date-time without zone, v5", no_zone, 5, false, nullptr, plain},
      {"date-time without zone, v4", no_zone, 4, false, nullptr, zoned},
      {"date format without zone, v6", date_no_zone, 6, false, nullptr, plain},
      {"date array without zone, v6", dates_no_zone, 6, false, nullptr, plain},
      {"date-time array without zone, v5", date_times_no_zone, 5, false, nullptr, plain},
      {"money p2, v4", money2, 4, true, &p2, L"num:1.50"},
      {"money p4, v4", money4, 4, true, &p4, L"str:1.5000"},
      {"money p4, v3", money4, 3, true, &p4, L"num:1.5000"},
      {"money p2 as text, v4", money2_text, 4, true, &p2, L"str:1.50"},
      {"money p2 as text, v3", money2_text, 3, true, &p2, L"num:1.50"},
      // The format's precision counts, not the value's.
      {"money p2 holding a p4 value, v6", money2, 6, true, &p4, L"num:1.5000"},
      {"money p4 holding a p2 value, v4", money4, 4, true, &p2, L"str:1.50"},
      {"money array p4, v6", monies4, 6, true, &p2, L"str:1.50"},
  };
  for (const auto& c : cases) {
    RecordingWriter writer(c.version);
    if (c.decimal) {
      Serialization<Decimal>::Write(writer, c.format, *c.value);
    } else {
      Serialization<DateTime>::Write(writer, c.format, when);
    }
    EXPECT_EQ(c.expected, writer.Joined()) << c.name;
  }
}

void DescribeSerializationStep(TraceBuilder& builder, void* data) { builder.Append(static_cast<const wchar_t*>(data)); }

TEST(ValueSerializationTest, FieldFormatOfAnotherTypeIsRefused) {
  RecordFormat formats;
  formats.Add(StringView(L"m"), ftMoney, PrecisionSetter{2}, 0);
  formats.Add(L"s", ftString);
  formats.Add(L"dt", ftDateTime);
  formats.Add(L"t", ftTime);
  // Adding may move the formats: bound once all are in.
  const IFldFormat& money = formats[size_t{0}];
  const IFldFormat& text = formats[size_t{1}];
  const IFldFormat& date_time = formats[size_t{2}];
  const IFldFormat& time = formats[size_t{3}];
  const DateTime when(2015, 3, 1, 10, 20, 30);
  const Decimal amount = Dec(L"1.50", 2);
  const std::wstring mismatch =
      L"Ошибка сериализации значения \"%1%\": тип %2% поля формата \"%3%\" не соответствует типу ";
  const struct {
    const char* name;
    std::function<void(IObjectWriter&)> write;
    std::wstring message;
  } cases[] = {
      {"date-time with a money format", [&](IObjectWriter& w) { Serialization<DateTime>::Write(w, money, when); },
       Format(StringView(mismatch + L"\"DateTime\""), when.ToString(), 9, L"m")},
      {"date-time with a time format", [&](IObjectWriter& w) { Serialization<DateTime>::Write(w, time, when); },
       Format(StringView(mismatch + L"\"DateTime\""), when.ToString(), 16, L"t")},
      {"decimal with a text format", [&](IObjectWriter& w) { Serialization<Decimal>::Write(w, text, amount); },
       Format(StringView(mismatch + L"\"Decimal\""), L"1.50", 11, L"s")},
      {"decimal with a date-time format",
       [&](IObjectWriter& w) { Serialization<Decimal>::Write(w, date_time, amount); },
       Format(StringView(mismatch + L"\"Decimal\""), L"1.50", 17, L"dt")},
  };
  for (const auto& c : cases) {
    for (bool traced : {false, true}) {
      RecordingWriter writer(6);
      try {
        if (traced) {
          detail::InfoStackAgent step(&DescribeSerializationStep, const_cast<wchar_t*>(L"writing the reply"));
          c.write(writer);
        } else {
          c.write(writer);
        }
        ADD_FAILURE() << c.name;
      } catch (const Exception& e) {
        const std::wstring expected =
            traced ? L"При выполнении следующей последовательности действий:\n>>\twriting the reply\n"
                     L"произошла ошибка:\n" + c.message
                   : c.message;
        EXPECT_EQ(expected, e.ErrorMessage()) << c.name;
        EXPECT_EQ(-1, e.ErrorCode()) << c.name;
        EXPECT_EQ(INTERNAL_SERVER_ERROR_MSG, e.ErrorUserMessage()) << c.name;
      }
      EXPECT_TRUE(writer.events.empty()) << c.name << ": nothing is written";
    }
  }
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
  auto text = [](const DateTime& v) { return "\"" + Utf8(v.ToString(DATETIME_WITHOUT_TIMEZONE_FORMAT)) + "\""; };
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
      {"with a zone: never shifted", "\"" + Utf8(y2015.ToStringWithTimezone()) + "\"", 4, y2015},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.expected == ReadJson(c.json, DateTime(), c.version)) << c.name << " " << c.json;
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
