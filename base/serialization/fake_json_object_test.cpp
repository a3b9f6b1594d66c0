#include "base/serialization/fake_json_object.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "base/codecs/encoding.h"
#include "base/codecs/utf8_basic.h"

namespace vuri {
namespace {

using testing::JsonObjectReader;
using testing::JsonObjectWriter;

// Numbers: ReadString gives the document's own spelling, and every typed
// read agrees with rapidjson's own full-precision parse of the same text
// (its kind, and the value or the refusal of each read).
TEST(JsonObjectAdapterTest, NumbersReadAsRapidJsonParsesThem) {
  std::vector<std::string> cases = {"0",     "-0",    "-1",   "1.5",   "1.50",     "0.1",      "1e300",    "1E2",
                         "-2.5e-7", "5e-324", "2.2250738585072011e-308", "1.7976931348623157e308",
                         "9223372036854775807",  "-9223372036854775808", "-9223372036854775809",
                         "18446744073709551615", "18446744073709551616", "9223372036854775808",
                         "123456789012345678",   "4294967296",           "-2147483649",
                         "100.0",  "0.30000000000000004", "1234567890123456789012345678901234567890"};
  // Integers of every length up to 21 digits, and numbers of every such
  // length with a fraction or an exponent near either end.
  const std::string digits = "987654321098765432109";
  for (std::size_t k = 1; k <= digits.size(); ++k) {
    cases.push_back(digits.substr(0, k));
    cases.push_back("-" + std::string("123456789012345678901").substr(0, k));
    cases.push_back(digits.substr(0, k) + ".5");
    cases.push_back(digits.substr(0, k) + "e1");
    cases.push_back("9." + digits.substr(0, k));
  }
  for (const std::string& number : cases) {
    const char* json = number.c_str();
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

// An element's elements, read while the same element is iterated again
// (nested), through a copy of it, and after an iteration that threw: each
// iteration visits its own elements, and the cell in hand keeps its place.
TEST(JsonObjectAdapterTest, NestedIterationsOfOneElementKeepTheirPlaces) {
  JsonObjectReader reader("[[1,2],[3,[4,5]],[6]]");
  const auto text = [](const IObjectReader& node) {
    if (node.GetNodeKind() == IObjectReader::nkARRAY) return std::wstring(L"a");
    std::wstring t;
    node.ReadString(t);
    return t;
  };
  std::wstring out;
  int row = 0;
  reader.DoIterateArray([&](const IObjectReader& element) {
    if (++row == 1) {
      EXPECT_THROW(element.DoIterateArray([](const IObjectReader&) { throw Exception(L"stop"); }), Exception);
    }
    element.DoIterateArray([&](const IObjectReader& cell) {
      out += L"(";
      element.DoIterateArray([&](const IObjectReader& again) { out += text(again); });
      const JsonObjectReader copy(dynamic_cast<const JsonObjectReader&>(element));
      copy.DoIterateArray([&](const IObjectReader& again) { out += text(again); });
      if (cell.GetNodeKind() == IObjectReader::nkARRAY) {
        cell.DoIterateArray([&](const IObjectReader& inner) { out += L"<" + text(inner) + L">"; });
      }
      out += L")" + text(cell) + L";";
    });
    out += L"|";
  });
  EXPECT_EQ(L"(1212)1;(1212)2;|(3a3a)3;(3a3a<4><5>)a;|(66)6;|", out);
}

// The tree as rapidjson's parse with numbers kept as strings sees it, in
// the form of TreeOf below.
struct RapidJsonTree : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidJsonTree> {
  std::wstring out;

  void Text(const wchar_t* tag, const char* str, rapidjson::SizeType length) {
    out += tag;
    out += DecodeExceptionMessage(BinaryStringView(str, length));
    out += L'|';
  }
  bool Null() { return out += L"null|", true; }
  bool Bool(bool b) { return out += b ? L"true|" : L"false|", true; }
  bool RawNumber(const char* str, rapidjson::SizeType length, bool) { return Text(L"N:", str, length), true; }
  bool String(const char* str, rapidjson::SizeType length, bool) { return Text(L"S:", str, length), true; }
  bool Key(const char* str, rapidjson::SizeType length, bool) { return Text(L"K:", str, length), true; }
  bool StartObject() { return out += L"{", true; }
  bool EndObject(rapidjson::SizeType n) { return out += L"}" + std::to_wstring(n) + L"|", true; }
  bool StartArray() { return out += L"[", true; }
  bool EndArray(rapidjson::SizeType n) { return out += L"]" + std::to_wstring(n) + L"|", true; }
};

void AppendTree(const IObjectReader& node, std::wstring& out) {
  std::wstring text;
  switch (node.GetNodeKind()) {
    case IObjectReader::nkOBJECT:
      out += L"{";
      node.DoIterateObject([&](const StringView& key, const IObjectReader& member) {
        out += L"K:" + key.to_string() + L"|";
        AppendTree(member, out);
      });
      out += L"}" + std::to_wstring(node.NumberOfChildItems()) + L"|";
      return;
    case IObjectReader::nkARRAY:
      out += L"[";
      node.DoIterateArray([&](const IObjectReader& element) { AppendTree(element, out); });
      out += L"]" + std::to_wstring(node.NumberOfChildItems()) + L"|";
      return;
    case IObjectReader::nkNULL: out += L"null|"; return;
    case IObjectReader::nkSCALAR: break;
  }
  node.ReadString(text);
  switch (node.GetScalarKind()) {
    case IObjectReader::skBOOL: out += text + L"|"; return;
    case IObjectReader::skSTRING: out += L"S:" + text + L"|"; return;
    default: out += L"N:" + text + L"|"; return;
  }
}

// The reader's tree, or the message it throws.
std::wstring TreeOf(const std::string& json) {
  try {
    JsonObjectReader reader(json);
    std::wstring out;
    AppendTree(reader, out);
    return out;
  } catch (const Exception& error) {
    return error.ErrorMessage();
  }
}

// rapidjson's tree, or the parse error the reader words from its message
// and offset (parsed iteratively, as the reader parses, so that a document
// nested deeper than the stack allows is a tree too).
std::wstring ExpectedTreeOf(const std::string& json) {
  RapidJsonTree tree;
  rapidjson::Reader reader;
  rapidjson::StringStream in(json.c_str());
  const rapidjson::ParseResult result =
      reader.Parse<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag>(in, tree);
  if (!result) {
    const char* message = rapidjson::GetParseError_En(result.Code());
    return L"JSON parse error: " + DecodeExceptionMessage(BinaryStringView(message, std::strlen(message))) + L" at " +
           std::to_wstring(result.Offset());
  }
  return tree.out;
}

// Every text, well-formed or not, gives the tree rapidjson parses from it,
// or rapidjson's own error: nesting, blanks, escapes, long texts, invalid
// UTF-8 (each bad sequence one U+FFFD), numbers, literals and texts cut
// short.
TEST(JsonObjectAdapterTest, TreesAndErrorsAreRapidJsons) {
  const std::string long_plain(40, 'x');
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "[";
  deep += "1";
  for (int i = 0; i < 600; ++i) deep += "]";
  const std::string cases[] = {
      // Containers and blanks.
      "[]", "{}", "[[],{},[[]]]", " \t\r\n[ 1 , \"a\" ,true,false , null ]\n ", "{\"a\":{\"b\":[1,{\"c\":null}]},\"d\":2}",
      "{ \"a\" : 1 , \"a\" : 2 }", "[\"a\",1,\"b\",-2.5,{\"k\":\"v\",\"n\":0}]", deep,
      // Texts and escapes.
      "\"\"", "\"plain\"", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "[\"a\\\"b\",1]", "[\"\\\"\",2]",
      "\"\\u0041\\u00e9\\u20AC\\u0000z\"", "\"\\ud83d\\ude00\"", "\"\\ud800\"", "\"\\udc00x\"", "\"\\ud800\\u0041\"",
      "\"" + long_plain + "\"", "\"" + long_plain + "\\n" + long_plain + "\\\"" + long_plain + "\"",
      "[\"" + long_plain + "\\t\",\"" + long_plain + "\",7]", "{\"k" + long_plain + "\\u00e9\":\"" + long_plain + "\"}",
      "\"\xD0\xB8\xD0\xBC\xD1\x8F " + long_plain + "\"", "\"\xFF\xFE bytes\"", "[\"ab\xD0\",\"\xD0\x41\",\"\xC0\x80\",\"\xD1\x8F\xE2\x82\xAC\"]",
      // Numbers.
      "0", "-0", "7", "-12.50", "0.001", "[1.0,-0.0,10]", "1e5", "1E-5", "-2.5e+3", "1e400", "1.5e308",
      std::string(301, '1'), std::string(300, '9') + ".5", "-" + std::string(320, '1') + ".0",
      // Malformed.
      "", " ", "[", "[1", "[1,", "[1,]", "[,1]", "{", "{\"a\"", "{\"a\":", "{\"a\":}", "{\"a\" 1}", "{,}",
      "{\"a\":1,}", "{1:2}", "]", "}", "[1]]", "01", "-", "-a", "1.", ".5", "+1", "1.e5", "1e", "1e+",
      "tru", "truex", "nul", "nulll", "fals", "[true false]", "\"abc", "\"a\\", "\"\\x\"", "\"\\u12\"",
      "\"\\u12G4\"", "\"a\tb\"", "\"a\nb\"", "\"" + long_plain + "\x01\"", "1 2", "\"a\" \"b\"", "[\"a\":1]",
  };
  for (const std::string& json : cases) {
    SCOPED_TRACE(json.size() > 80 ? json.substr(0, 80) : json);
    EXPECT_EQ(ExpectedTreeOf(json), TreeOf(json));
  }
}

// Readers made one after another and side by side each keep their own tree
// (its memory sized from its own text), also a member tree kept after its
// reader is gone, whether the texts grow or shrink.
TEST(JsonObjectAdapterTest, ReadersOneAfterAnotherKeepTheirOwnTrees) {
  const auto document = [](std::size_t n) {
    std::string json = "{\"a\":[";
    for (std::size_t i = 0; i < n; ++i) json += std::to_string(i) + (i + 1 < n ? "," : "]");
    return json + ",\"t\":\"" + std::string(n, 'x') + "\"}";
  };
  std::unique_ptr<IObjectReader> kept;
  {
    const JsonObjectReader reader(document(3));
    kept = reader[StringView(L"t")];
  }
  std::vector<std::string> texts;
  for (std::size_t n : {1000, 2, 5000, 40, 3000}) texts.push_back(document(n));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ExpectedTreeOf(texts[i]), TreeOf(texts[i]));
    const JsonObjectReader first(texts[i]);
    const JsonObjectReader second(texts[(i + 1) % texts.size()]);
    std::wstring tree;
    AppendTree(first, tree);
    EXPECT_EQ(ExpectedTreeOf(texts[i]), tree);
    tree.clear();
    AppendTree(second, tree);
    EXPECT_EQ(ExpectedTreeOf(texts[(i + 1) % texts.size()]), tree);
  }
  std::wstring text;
  kept->ReadString(text);
  EXPECT_EQ(L"xxx", text);
}

}  // namespace
}  // namespace vuri
