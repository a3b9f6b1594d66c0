#include "libs/platform-utils/proxy_parser.h"

#include <gtest/gtest.h>

#include "base/codecs/base64.h"
#include "base/codecs/encoding.h"
#include "base/values/hash_table.h"
#include "libs/platform-utils/log_capture.h"

namespace {

using vuri::farhand::ProxyParser;
using vuri::farhand::ProxySettings;

std::wstring Pack(const std::string& utf8) { return vuri::StrToBase64(utf8, false); }

const std::wstring kNotInteger = L"Port parse error: command output is not an integer!";
const std::wstring kOutOfRange = L"Port parse error: result is out of range of giving type!";
const std::wstring kVuriLine = L"Following vuri exception acquired while trying to extract proxy settings: ";

TEST(ProxyParserTest, PortTexts) {
  const std::pair<std::string, std::optional<std::uint16_t>> good[] = {
      {"3128", 3128}, {"08080", 8080}, {"8080x", 8080}, {"0", 0}, {"000", 0}, {"65535", 65535},
      {"0000065535", 65535}, {"12 34", 12},
  };
  for (const auto& c : good) {
    platform_utils::LogCapture capture;
    EXPECT_EQ(ProxyParser::ParsePort(c.first), c.second) << c.first;
    EXPECT_TRUE(capture.Lines().empty()) << c.first;
  }
  const std::pair<std::string, std::wstring> bad[] = {
      {"", kNotInteger},       {" 80", kNotInteger},    {"+80", kNotInteger}, {"-80", kNotInteger},
      {"x80", kNotInteger},    {"0x50", std::wstring()}, {"65536", kOutOfRange}, {"123456", kOutOfRange},
  };
  for (const auto& c : bad) {
    platform_utils::LogCapture capture;
    const auto port = ProxyParser::ParsePort(c.first);
    if (c.second.empty()) {  // "0x50": the zero is read, the rest ignored
      EXPECT_EQ(port, std::optional<std::uint16_t>(0));
      continue;
    }
    EXPECT_FALSE(port) << c.first;
    EXPECT_EQ(capture.Messages(), std::vector<std::wstring>{L"4 " + c.second}) << c.first;
  }
}

TEST(ProxyParserTest, ValuesMadeByAnIndependentEncoder) {
  // Base64 of JSON text written by Python's base64 and json modules.
  {
    const auto settings = ProxyParser::GetProxySettings(
        L"eyJVcmwiOiAicHJveHkubG9jYWwiLCAiUG9ydCI6ICIzMTI4IiwgIkxvZ2luIjogIiIsICJQYXNzd29yZCI6ICIifQ==");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->mUrl, "proxy.local");
    EXPECT_EQ(settings->mPort, 3128);
    EXPECT_EQ(settings->mLogin, "");
    EXPECT_EQ(settings->mPassword, "");
  }
  const auto settings = ProxyParser::GetProxySettings(
      L"eyJVcmwiOiAiaHR0cDovL3AiLCAiUG9ydCI6ICIwODA4MCIsICJMb2dpbiI6ICJ1c2VyIiwgIlBhc3N3b3JkIjogInDDpHNz"
      L"d8O2cmQiLCAiRXh0cmEiOiAxfQ==");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->mUrl, "http://p");
  EXPECT_EQ(settings->mPort, 8080);
  EXPECT_EQ(settings->mLogin, "user");
  EXPECT_EQ(settings->mPassword, "p\xC3\xA4ssw\xC3\xB6rd");
}

struct FailCase {
  const char* name;
  std::wstring value;
  std::wstring line_start;
};

TEST(ProxyParserTest, FailuresLogOneLineAndNoSecret) {
  const FailCase cases[] = {
      {"port as a number", Pack(R"({"Url":"u","Port":3128,"Login":"l","Password":"secret"})"), kVuriLine},
      {"port missing", Pack(R"({"Url":"u","Login":"l","Password":"secret"})"), kVuriLine},
      {"password missing", Pack(R"({"Url":"u","Port":"1","Login":"l"})"), kVuriLine},
      {"login not text", Pack(R"({"Url":"u","Port":"1","Login":true,"Password":"secret"})"), kVuriLine},
      {"not base64", L"!!not base64!!", kVuriLine},
      {"not an object", Pack("[\"secret\"]"), kVuriLine},
      {"not json", Pack("secret"), kVuriLine},
      {"bad port first", Pack(R"({"Port":"99999"})"), kOutOfRange},
      {"port checked before password", Pack(R"({"Url":"u","Port":"x","Login":"l","Password":"secret"})"),
       kNotInteger},
  };
  for (const FailCase& c : cases) {
    platform_utils::LogCapture capture;
    EXPECT_FALSE(ProxyParser::GetProxySettings(c.value)) << c.name;
    // The base library may log its own failure (bad Base64) before it throws;
    // the parser adds exactly one line.
    std::vector<platform_utils::LoggedLine> ours;
    for (const auto& line : capture.Lines()) {
      EXPECT_EQ(line.message.find(L"secret"), std::wstring::npos) << c.name;
      if (line.method.rfind(L"ProxyParser::", 0) == 0) ours.push_back(line);
    }
    ASSERT_EQ(ours.size(), 1u) << c.name << ": " << ::testing::PrintToString(capture.Messages());
    EXPECT_EQ(ours[0].level, platform_utils::LogLevel::ERR) << c.name;
    EXPECT_EQ(ours[0].message.rfind(c.line_start, 0), 0u) << c.name << ": " << ours[0].message;
  }
}

// The option's text is the library's own text form of a table: what its
// reader refuses is refused in the reader's words (without the quote of the
// text, which may hold the password), and what the reader finds in the text
// is what the record holds.
TEST(ProxyParserTest, TheTextIsReadByTheLibrarysTableReader) {
  const char* const malformed[] = {
      R"({"Url":"u","Port":"1",)",
      R"({"Url" "u"})",
      "{",
      "",
  };
  for (const char* text : malformed) {
    std::wstring reason;
    try {
      vuri::HashTable table;
      table.FromString(std::string(text), vuri::Encoding::UTF8, vuri::ValueErrorCallback());
      ADD_FAILURE() << "the library's reader takes " << text;
      continue;
    } catch (const vuri::Exception& e) {
      reason = e.ErrorMessage();
    }
    platform_utils::LogCapture capture;
    EXPECT_FALSE(ProxyParser::GetProxySettings(Pack(text))) << text;
    ASSERT_FALSE(capture.Messages().empty()) << text;
    const std::size_t quoteEnd = reason.rfind(L"\" в позиции ");
    ASSERT_NE(quoteEnd, std::wstring::npos) << text;
    EXPECT_EQ(capture.Lines().back().message, kVuriLine + L"Строка \"\u2026" + reason.substr(quoteEnd)) << text;
  }

  // A table written by the library itself reads back into the record.
  vuri::HashTable table(vuri::HashKey(L"Url") = std::wstring(L"прокси.local"),
                        vuri::HashKey(L"Port") = std::wstring(L"3128"),
                        vuri::HashKey(L"Login") = std::wstring(L"user"),
                        vuri::HashKey(L"Password") = std::wstring(L"p\"w"));
  const auto settings = ProxyParser::GetProxySettings(Pack(vuri::EncodeString(table.ToString(), vuri::Encoding::UTF8)));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->mUrl, "прокси.local");
  EXPECT_EQ(settings->mPort, 3128);
  EXPECT_EQ(settings->mLogin, "user");
  EXPECT_EQ(settings->mPassword, "p\"w");
}

}  // namespace
