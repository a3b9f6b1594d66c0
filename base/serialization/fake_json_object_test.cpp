#include "base/serialization/fake_json_object.h"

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

// What rapidjson's own writer makes of the parsed root, as wide text.
std::wstring WriterText(const std::string& json) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseFullPrecisionFlag>(json.data(), json.size());
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  document.Accept(writer);
  const std::string bytes(buffer.GetString(), buffer.GetSize());
  return std::wstring(bytes.begin(), bytes.end());  // numbers and null are ASCII
}

// ReadString renders numbers and null as rapidjson's writer does.
TEST(JsonObjectAdapterTest, ScalarTextsMatchTheWriter) {
  const char* cases[] = {"0",   "-1",    "1.5",      "0.1",      "1e300",    "-2.5e-7", "5e-324",
                         "1.7976931348623157e308", "9223372036854775807", "-9223372036854775808",
                         "18446744073709551615",   "9223372036854775808", "123456789012345678",
                         "4294967296", "-2147483649", "100.0", "null"};
  for (const char* json : cases) {
    JsonObjectReader reader(json);
    std::wstring text = L"left over";
    reader.ReadString(text);
    EXPECT_EQ(WriterText(json), text) << json;
  }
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
