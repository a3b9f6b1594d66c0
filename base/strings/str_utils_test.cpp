#include "base/strings/str_utils.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "base/codecs/exception.h"

namespace vuri {
namespace str_utils {
namespace {

TEST(StrUtilsTest, Scanners) {
  EXPECT_EQ(SkipWhiteSpaces(std::wstring(L"   "), 0), npos);
  EXPECT_EQ(SkipWhiteSpaces(std::wstring(L"ab"), 2), npos);
  EXPECT_EQ(SkipWhiteSpaces(StringView(L" \t x"), 0), 3u);
  EXPECT_TRUE(IsStringWhitespace(std::wstring()));
  EXPECT_TRUE(IsStringWhitespace(std::wstring(L" \n\t")));
  EXPECT_FALSE(IsStringWhitespace(std::wstring(L" a")));

  EXPECT_EQ(EndOfDecimalNumber(std::wstring(L"-1.5e+3,"), 0), 7u);
  EXPECT_EQ(EndOfDecimalNumber(std::wstring(L"12"), 0), npos);
  EXPECT_EQ(EndOfDecimalNumber(std::wstring(L"12"), 5), npos);

  EXPECT_EQ(FindClosingQuote(std::wstring(L"\"\\\"x\""), 0), 4u);
  EXPECT_EQ(FindClosingQuote(std::wstring(L"\"abc"), 0), npos);
  EXPECT_EQ(FindClosingQuote(std::wstring(L"\"\\"), 0), npos);

  uint64_t count = 99;
  EXPECT_EQ(FastGetPositiveIntFormStr(std::wstring(L"x123y"), 1, count), 123u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(FastGetPositiveIntFormStr(std::wstring(L"x"), 0, count), 0xFFFFFFFFu);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(FastGetPositiveIntFormStr(std::wstring(L"1"), 1, count), 0xFFFFFFFFu);
  EXPECT_EQ(FastGetPositiveIntFormStr(std::wstring(L"4294967296"), 0, count), 0u);  // wraps
  EXPECT_EQ(count, 10u);

  const wchar_t* kws[] = {L"select", L"From"};
  EXPECT_TRUE(IsKeyWord(std::wstring(L"SELECT"), kws, 2, false));
  EXPECT_FALSE(IsKeyWord(std::wstring(L"SELECT"), kws, 2, true));
  EXPECT_TRUE(IsKeyWord(std::wstring(L"From"), kws, 2, true));
  EXPECT_FALSE(IsKeyWord(std::wstring(L"selec"), kws, 2, false));
  EXPECT_FALSE(IsKeyWord(std::wstring(L"selects"), kws, 2, false));
}

TEST(StrUtilsTest, UnescapeSequence) {
  struct Case {
    const char* name;
    std::wstring in, out;
  } cases[] = {
      {"newline", L"a\\nb", L"a\nb"},
      {"unknown kept", L"\\0", L"\\0"},
      {"trailing dropped", L"ab\\", L"ab"},
      {"simple", L"\\\"\\\\\\/\\a\\b\\f\\r\\t\\v", L"\"\\/\a\b\f\r\t\v"},
      {"unicode", L"\\u0041\\u044f\\u00E9", L"A\u044F\u00E9"},
      {"no escapes", L"plain", L"plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnescapeSequence(c.in), c.out) << c.name;
  EXPECT_THROW(UnescapeSequence(std::wstring(L"\\u00")), Exception);
}

TEST(StrUtilsTest, EscapeSequenceRoundTrip) {
  const std::wstring text = L"a\"b\\c\nd";
  const std::wstring escaped = EscapeSequence(text);
  EXPECT_NE(escaped, text);
  EXPECT_EQ(UnescapeSequence(escaped), text);
  EXPECT_EQ(EscapeSequence(std::string("x\ty")), "x\\ty");
}

TEST(StrUtilsTest, PathsAndSlashes) {
  EXPECT_EQ(ReverseSlashesInStr(L"a/b\\c", true), L"a\\b\\c");
  EXPECT_EQ(ReverseSlashesInStr(L"a/b\\c", false), L"a/b/c");
  EXPECT_EQ(MakeURIPathFromStd(L"C:\\My Docs\\a"), L"file:///C:/My%20Docs/a");
  EXPECT_EQ(MakeStdPathFromURI(L"file:///C:/My%20Docs/a/"), L"C:\\My Docs\\a\\");
  EXPECT_EQ(MakeStdPathFromURI(L"file"), L"");

  struct Case {
    std::wstring in, out;
  } cases[] = {
      {L"http://host///a//b", L"http://host/a/b"},
      {L"a//b", L"a/b"},
      {L"x:y://h//p", L"x:y://h/p"},
      {L"http:/a//b", L"http:/a/b"},
  };
  for (auto c : cases) {
    std::wstring s = c.in;
    UrlRemoveDoubleSlashes(s);
    EXPECT_EQ(s, c.out) << std::string(c.in.begin(), c.in.end());
  }
}

TEST(StrUtilsTest, UrlEncode) {
  std::string out = "old";
  UrlEncode(std::string("a b~"), out);
  EXPECT_EQ(out, "a%20b~");
  UrlEncode(std::string("\xFF-._"), out);
  EXPECT_EQ(out, "%FF-._");
  std::wstring wout;
  UrlEncode(std::string("/?"), wout);
  EXPECT_EQ(wout, L"%2F%3F");

  std::string target = "prefix:";
  StlContainerAllocator<std::string> a(target);
  UrlEncode(BinaryStringView("x y"), a);
  EXPECT_EQ(target, "prefix:x%20y");
}

TEST(StrUtilsTest, UrlDecode) {
  struct Case {
    const char* in;
    bool ok;
    std::string out;
  } cases[] = {
      {"a+b%41", true, "a bA"},
      {"%ff%Fe", true, "\xFF\xFE"},
      {"abc%", false, ""},
      {"abc%4", false, ""},
      {"%4g", false, ""},
      {"a b", false, ""},
      {"!#$&'()*,-./:;=?[]_~@", true, "!#$&'()*,-./:;=?[]_~@"},
  };
  for (const auto& c : cases) {
    std::string out = "old";
    EXPECT_EQ(UrlDecode(std::string(c.in), out), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
  std::wstring wout;
  EXPECT_TRUE(UrlDecode(std::wstring(L"%D0%AF"), wout));
  EXPECT_EQ(wout, std::wstring(L"\xD0\xAF"));  // one character per byte
  std::string bytes;
  EXPECT_TRUE(UrlDecode(StringView(L"x%20"), bytes));
  EXPECT_EQ(bytes, "x ");
}

TEST(StrUtilsTest, PushTimeInStrStream) {
  std::wostringstream s;
  s << L">";
  PushTimeInStrStream(s, boost::posix_time::ptime(boost::gregorian::date(2024, 2, 29),
                                                  boost::posix_time::hours(13) + boost::posix_time::minutes(5) +
                                                      boost::posix_time::seconds(7) +
                                                      boost::posix_time::microseconds(42)));
  EXPECT_EQ(s.str(), L">2024-02-29 13:05:07.000042");
  std::wostringstream n;
  PushTimeInStrStream(n, boost::posix_time::ptime());
  EXPECT_EQ(n.str(), L"not-a-date-time");
}

TEST(StrUtilsTest, EncodeChar) {
  wchar_t d[8];
  ASSERT_EQ(EncodeChar(static_cast<wchar_t>(0x1F600), d), 8);
  EXPECT_EQ(std::wstring(d, 8), L"D83DDE00");
  ASSERT_EQ(EncodeChar(L'\u00E9', d), 4);
  EXPECT_EQ(std::wstring(d, 4), L"00E9");
  ASSERT_EQ(EncodeChar(static_cast<wchar_t>(0x110041), d), 4);
  EXPECT_EQ(std::wstring(d, 4), L"0041");

  std::wstring out;
  auto sink = [&out](const wchar_t* p, size_t n) { out.append(p, n); };
  EncodeChar(static_cast<wchar_t>(0x1F600), d);
  WriteEncodedChar(sink, 8, d, L"\\u", L"");
  EXPECT_EQ(out, L"\\uD83D\\uDE00");
  out.clear();
  EncodeChar(L'A', d);
  WriteEncodedChar(sink, 4, d, L"&#x", L";");
  EXPECT_EQ(out, L"&#x0041;");
  EXPECT_THROW(WriteEncodedChar(nullptr, 4, d, L"", L""), std::bad_function_call);
}

TEST(StrUtilsTest, CheckSIDFormat) {
  struct Case {
    const char* sid;
    bool ok;
  } cases[] = {
      {"7ffffffe-00000001-abcd-0123456789abcdef", true},
      {"80000000-00000001-abcd-0123456789abcdef", false},
      {"00000001-7FFFFFFF-abcd-0123456789abcdef", false},
      {"00000001-00000001-abcd-0123456789abcdeg", false},
      {"00000001-00000001-abcd-0123456789abcde", false},
      {"00000001000000001-abcd-0123456789abcdef", false},
      {"00000001-00000001-abcd-0123456789abcdef0", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckSIDFormat(c.sid), c.ok) << c.sid;
    const std::wstring w(c.sid, c.sid + std::strlen(c.sid));
    EXPECT_EQ(CheckSIDFormat(w.c_str()), c.ok) << c.sid;
  }
}

TEST(StrUtilsTest, IsGreySubnetIp) {
  struct Case {
    const wchar_t* ip;
    bool grey;
  } cases[] = {
      {L"10.1.2.3", true},     {L"172.16.0.1", true},   {L"172.31.255.1", true}, {L"192.168.1.1", true},
      {L"100.64.0.1", true},   {L"100.99.0.1", true},   {L"100.100.0.1", true},  {L"100.127.0.1", true},
      {L"172.32.0.1", false},  {L"172.15.0.1", false},  {L"192.108.1.1", false}, {L"100.63.0.1", false},
      {L"100.128.0.1", false}, {L"8.8.8.8", false},     {L"1", false},           {L"", false},
      {L"172.1", false},       {L"100.6", false},       {L"10", false},
  };
  for (const auto& c : cases) {
    const std::wstring ip = c.ip;  // exact length: nothing past the end may be read
    EXPECT_EQ(IsGreySubnetIp(StringView(ip.data(), ip.size())), c.grey) << std::string(ip.begin(), ip.end());
  }
}

TEST(StrUtilsTest, SiteAndEventNames) {
  struct Case {
    std::wstring in;
    bool site, event;
    std::wstring lowered;
  } cases[] = {
      {L"Example.COM:8080/App", true, false, L"example.com:8080/app"},
      {L"a", true, false, L"a"},
      {L"-bad.com", false, false, L"-bad.com"},
      {L"My.Event", true, true, L"my.event"},
      {L"ab.cd:x$y", false, true, L"ab.cd:x$y"},
      {L"ab", true, false, L"ab"},
  };
  for (const auto& c : cases) {
    std::wstring s = c.in, e = c.in;
    EXPECT_EQ(CheckAndFixSiteName(s), c.site) << std::string(c.in.begin(), c.in.end());
    EXPECT_EQ(CheckAndFixEventName(e), c.event) << std::string(c.in.begin(), c.in.end());
    EXPECT_EQ(s, c.lowered);
  }
}

}  // namespace
}  // namespace str_utils
}  // namespace vuri
