#include "base/serialization/fake_json_object.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "base/codecs/utf8_basic.h"

namespace vuri {
namespace {

using testing::JsonObjectReader;
using testing::JsonObjectWriter;

// Numbers: ReadString gives the document's own spelling, and every typed
// read agrees with rapidjson's own full-precision parse of the same text
// (its kind, and the value or the refusal of each read).
TEST(JsonObjectAdapterTest, NumbersReadAsRapidJsonParsesThem) {
  const char* cases[] = {"0",     "-0",    "-1",   "1.5",   "1.50",     "0.1",      "1e300",    "1E2",
                         "-2.5e-7", "5e-324", "2.2250738585072011e-308", "1.7976931348623157e308",
                         "9223372036854775807",  "-9223372036854775808", "-9223372036854775809",
                         "18446744073709551615", "18446744073709551616", "9223372036854775808",
                         "123456789012345678",   "4294967296",           "-2147483649",
                         "100.0",  "0.30000000000000004", "1234567890123456789012345678901234567890"};
  for (const char* json : cases) {
    SCOPED_TRACE(json);
    rapidjson::Document expected;
    expected.Parse<rapidjson::kParseFullPrecisionFlag>(json);
    ASSERT_FALSE(expected.HasParseError());
    JsonObjectReader reader(json);

    std::wstring text = L"left over";
    reader.ReadString(text);
    EXPECT_EQ(std::wstring(json, json + std::char_traits<char>::length(json)), text);
    EXPECT_EQ(IObjectReader::nkSCALAR, reader.GetNodeKind());
    EXPECT_EQ(expected.IsInt64() ? IObjectReader::skINTEGER : IObjectReader::skDOUBLE, reader.GetScalarKind());

    double d = 0;
    reader.Read(d);
    EXPECT_EQ(expected.GetDouble(), d);
    EXPECT_EQ(std::signbit(expected.GetDouble()), std::signbit(d));
    long long i = 0;
    if (expected.IsInt64()) {
      reader.Read(i);
      EXPECT_EQ(expected.GetInt64(), i);
    } else {
      EXPECT_THROW(reader.Read(i), Exception);
    }
    unsigned long long u = 0;
    if (expected.IsUint64()) {
      reader.Read(u);
      EXPECT_EQ(expected.GetUint64(), u);
    } else {
      EXPECT_THROW(reader.Read(u), Exception);
    }
    EXPECT_THROW(reader.Read(text), Exception);
  }
}

// Strings that look like numbers stay strings; null and booleans have texts.
TEST(JsonObjectAdapterTest, OtherScalars) {
  struct Case {
    const char* json;
    IObjectReader::NodeKind node;
    IObjectReader::ScalarKind scalar;
    const wchar_t* text;
  };
  const Case cases[] = {
      {"\"12\"", IObjectReader::nkSCALAR, IObjectReader::skSTRING, L"12"},
      {"[\"1.5\"]", IObjectReader::nkARRAY, IObjectReader::skUNKNOWN, nullptr},
      {"\"\"", IObjectReader::nkSCALAR, IObjectReader::skSTRING, L""},
      {"\"\\\"7\"", IObjectReader::nkSCALAR, IObjectReader::skSTRING, L"\"7"},
      {"true", IObjectReader::nkSCALAR, IObjectReader::skBOOL, L"true"},
      {"false", IObjectReader::nkSCALAR, IObjectReader::skBOOL, L"false"},
      {"null", IObjectReader::nkNULL, IObjectReader::skUNKNOWN, L"null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    JsonObjectReader reader(c.json);
    ASSERT_EQ(c.node, reader.GetNodeKind());
    if (c.node == IObjectReader::nkARRAY) {
      // An element string right after the bracket is a string too.
      reader.DoIterateArray([](const IObjectReader& element) {
        EXPECT_EQ(IObjectReader::skSTRING, element.GetScalarKind());
        double d = 0;
        EXPECT_THROW(element.Read(d), Exception);
      });
      continue;
    }
    EXPECT_EQ(c.scalar, reader.GetScalarKind());
    std::wstring text = L"left over";
    reader.ReadString(text);
    EXPECT_EQ(c.text, text);
  }
}

// Text that is not JSON is refused, also JSON followed by a zero byte and
// more text.
TEST(JsonObjectAdapterTest, MalformedTextsAreRefused) {
  const std::string cases[] = {"", "[1,", "{\"a\":}", "01", "1 2", std::string("1\0 2", 4), std::string("[1]\0", 4),
                               "\"\\x\"", "1e400"};
  for (const std::string& json : cases) {
    EXPECT_THROW(JsonObjectReader reader(json), Exception) << json;
  }
}

// Member lookups compare keys exactly, also keys beyond ASCII.
TEST(JsonObjectAdapterTest, MemberLookups) {
  JsonObjectReader reader("{\"a\":1,\"ab\":2,\"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\":3,\"\":4}");
  const struct {
    const wchar_t* key;
    long long value;  // 0: absent
  } cases[] = {{L"a", 1}, {L"ab", 2}, {L"ключ", 3}, {L"", 4}, {L"b", 0}, {L"abc", 0}, {L"ключи", 0}, {L"A", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Utf8(c.key));
    ASSERT_EQ(c.value != 0, reader.HasMember(StringView(c.key)));
    if (c.value == 0) {
      EXPECT_THROW(reader[StringView(c.key)], Exception);
      continue;
    }
    long long n = 0;
    reader[StringView(c.key)]->Read(n);
    EXPECT_EQ(c.value, n);
    reader.DoApplyTo(StringView(c.key), [&](const IObjectReader& member) {
      member.Read(n);
      EXPECT_EQ(c.value, n);
    });
  }
  std::vector<std::wstring> keys;
  reader.DoIterateObject([&](const StringView& key, const IObjectReader&) { keys.push_back(key.to_string()); });
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"ab", L"ключ", L""}), keys);
}

// Texts reuse the target's storage and the writer's buffer: a shorter text
// after a longer one leaves nothing of the longer behind.
TEST(JsonObjectAdapterTest, TextsAfterLongerTextsAreExact) {
  const std::wstring long_text(300, L'ж');
  JsonObjectWriter writer;
  writer.BeginArray();
  writer.WriteString(StringView(long_text));
  writer.WriteString(StringView(L"ab"));
  writer.BeginObject();
  writer.BeginMember(StringView(L"ключ"));
  writer.WriteNumber(StringView(L"1.50"));
  writer.EndMember(StringView(L"ключ"));
  writer.EndObject();
  writer.EndArray();
  std::string expected = "[\"";
  detail::AppendUtf8Replacing(StringView(long_text), expected);
  expected += "\",\"ab\",{\"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\":1.50}]";
  EXPECT_EQ(expected, writer.Text());

  JsonObjectReader reader(writer.Text());
  std::wstring text;
  std::vector<std::wstring> read;
  reader.DoIterateArray([&](const IObjectReader& element) {
    if (element.GetNodeKind() == IObjectReader::nkSCALAR) {
      element.Read(text);
      read.push_back(text);
    }
  });
  ASSERT_EQ(2u, read.size());
  EXPECT_EQ(long_text, read[0]);
  EXPECT_EQ(L"ab", read[1]);
}

}  // namespace
}  // namespace vuri
