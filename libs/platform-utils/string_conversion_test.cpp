#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/platform-utils/log_capture.h"
#include "libs/platform-utils/platform_wrapper.h"
#include "libs/platform-utils/string_convert.h"
#include "libs/platform-utils/string_converter.h"
#include "libs/platform-utils/string_operation.h"

namespace {

using platform_utils::LogCapture;
using platform_utils::LogLevel;

std::wstring Units(std::initializer_list<int> values) {
  std::wstring s;
  for (int v : values) s.push_back(static_cast<wchar_t>(v));
  return s;
}

struct InCase {
  const char* name;
  std::string bytes;
  std::wstring signed_widened;    // StringToWString
  std::wstring unsigned_widened;  // ConvertCharPtrToWString
  bool warns;
};

TEST(StringConverterTest, Utf8ToUtf16Units) {
  const InCase cases[] = {
      {"ascii", "abc", L"abc", L"abc", false},
      {"astral becomes a surrogate pair", "A\xF0\x9F\x98\x80", Units({'A', 0xD83D, 0xDE00}),
       Units({'A', 0xD83D, 0xDE00}), false},
      {"cyrillic", "\xD0\xAF", Units({0x042F}), Units({0x042F}), false},
      {"invalid continuation", "\xC3\x28", Units({-61, 40}), Units({195, 40}), true},
      {"cut off sequence", "a\xE2\x82", Units({'a', -30, -126}), Units({'a', 0xE2, 0x82}), true},
      {"overlong slash", "\xC0\xAF", Units({-64, -81}), Units({0xC0, 0xAF}), true},
      {"encoded surrogate", "\xED\xA0\x80", Units({-19, -96, -128}), Units({0xED, 0xA0, 0x80}), true},
      {"above U+10FFFF", "\xF4\x90\x80\x80", Units({-12, -112, -128, -128}), Units({0xF4, 0x90, 0x80, 0x80}),
       true},
  };
  StringConverterMinGW converter(nullptr, "StringConverterMinGW");
  for (const InCase& c : cases) {
    LogCapture capture;
    EXPECT_EQ(converter.StringToWString(c.bytes), c.signed_widened) << c.name;
    std::wstring out = L"pre";
    EXPECT_TRUE(converter.ConvertCharPtrToWString(std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()), out));
    EXPECT_EQ(out, c.warns ? c.unsigned_widened : L"pre" + c.unsigned_widened) << c.name;
    const std::vector<std::wstring> warnings =
        c.warns ? std::vector<std::wstring>{L"3 Cant convert utf8 into utf16", L"3 Cant convert utf8 into utf16"}
                : std::vector<std::wstring>{};
    EXPECT_EQ(capture.Messages(), warnings) << c.name;
  }
}

struct OutCase {
  const char* name;
  std::wstring text;
  std::string bytes;
  bool warns;
};

TEST(StringConverterTest, Utf16UnitsToUtf8) {
  const OutCase cases[] = {
      {"surrogate pair", Units({'A', 0xD83D, 0xDE00}), "A\xF0\x9F\x98\x80", false},
      {"utf-32 astral cut to 16 bits", Units({0x1F600}), "\xEF\x98\x80", false},
      {"lone trail", Units({0xDC00}), std::string(1, '\0'), true},
      {"lead at the end", Units({'a', 0xD83D}), "a=", true},
      {"lead then non-trail", Units({0xD83D, 'b'}), "=b", true},
  };
  StringConverterMinGW converter(nullptr, "StringConverterMinGW");
  for (const OutCase& c : cases) {
    LogCapture capture;
    EXPECT_EQ(converter.WStringToString(c.text), c.bytes) << c.name;
    std::vector<unsigned char> out = {'p'};
    EXPECT_TRUE(converter.ConvertWStringToCharPtr(c.text, out));
    std::string expected = c.warns ? c.bytes : "p" + c.bytes;
    EXPECT_EQ(std::string(out.begin(), out.end()), expected) << c.name;
    EXPECT_EQ(capture.lines.size(), c.warns ? 2u : 0u) << c.name;
    for (const auto& line : capture.lines) EXPECT_EQ(line.message, L"Cant convert utf16 into utf8");
  }
  std::vector<unsigned char> untouched = {'k'};
  EXPECT_TRUE(converter.ConvertWStringToCharPtr(L"", untouched));
  EXPECT_EQ(untouched.size(), 1u);
}

TEST(StringOperationTest, EmptyInputAndRoundTrip) {
  StringOperation operation("StringOperation");
  {
    LogCapture capture;
    std::wstring out = L"kept";
    EXPECT_FALSE(operation.ConvertStringToWString(std::string(), out));
    EXPECT_EQ(out, L"kept");
    EXPECT_EQ(operation.ConvertStringToWString(std::string()), L"");
    EXPECT_EQ(capture.Messages(), (std::vector<std::wstring>{L"3 Cant convert string to wstring",
                                                             L"3 Cant convert string to wstring"}));
  }
  LogCapture capture;
  const std::wstring wide = operation.ConvertStringToWString("\xD0\x9F\xD1\x80\xD0\xB8 \xF0\x9F\x98\x80");
  EXPECT_EQ(operation.ConvertWStringToString(wide), "\xD0\x9F\xD1\x80\xD0\xB8 \xF0\x9F\x98\x80");
  std::string out = "replaced";
  EXPECT_TRUE(operation.ConvertWStringToString(L"", out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(capture.lines.empty());
}

TEST(StringOperationTest, UrlDecode) {
  const std::pair<std::string, std::string> cases[] = {
      {"a%20b%2", "a b%2"}, {"%zz", "%zz"},     {"a+b", "a+b"},      {"%41%4a%4A", "AJJ"},
      {"%", "%"},           {"%2", "%2"},       {"x%", "x%"},        {"%%41", "%A"},
      {"%00", std::string(1, '\0')},            {"/tmp/a%C3%A9", "/tmp/a\xC3\xA9"},
  };
  StringOperation operation("StringOperation");
  for (const auto& c : cases) {
    std::string out = "old";
    EXPECT_TRUE(operation.UrlDecode(c.first, out)) << c.first;
    EXPECT_EQ(out, c.second) << c.first;
  }
  std::string out = "kept";
  EXPECT_FALSE(operation.UrlDecode("", out));
  EXPECT_EQ(out, "kept");
}

TEST(StringOperationTest, RemoveTrailingNulls) {
  StringOperation operation("StringOperation");
  std::wstring empty;
  EXPECT_FALSE(operation.RemoveTrailingNulls(empty));
  std::wstring text(L"ab\0\0", 4);
  EXPECT_TRUE(operation.RemoveTrailingNulls(text));
  EXPECT_EQ(text, L"ab");
  std::wstring only(L"\0\0", 2);
  EXPECT_TRUE(operation.RemoveTrailingNulls(only));
  EXPECT_EQ(only, L"");
}

TEST(StringOperationTest, WithoutImplementation) {
  platform_utils::SetCreationHookForTesting([](const std::string&) { throw std::runtime_error("no memory"); });
  LogCapture capture;
  StringOperation operation("StringOperation");
  platform_utils::SetCreationHookForTesting(nullptr);
  std::wstring wide = L"kept";
  EXPECT_FALSE(operation.ConvertStringToWString("abc", wide));
  EXPECT_EQ(wide, L"kept");
  EXPECT_EQ(operation.ConvertStringToWString("abc"), L"");
  std::string narrow = "old";
  EXPECT_FALSE(operation.ConvertWStringToString(L"abc", narrow));
  EXPECT_EQ(narrow, "");
  EXPECT_EQ(operation.ConvertWStringToString(L"abc"), "");
  EXPECT_EQ(capture.Messages(),
            (std::vector<std::wstring>{L"4 StringConverter create exception: no memory",
                                       L"4 Ошибка конвертирования ConvertStringToWString().",
                                       L"4 Ошибка конвертирования ConvertWStringToString()."}));
  EXPECT_EQ(capture.lines[0].signature.rfind("StringConverter::StringConverter(", 0), 0u);
}

TEST(StringConvertTest, RegistrationDecides) {
  struct Marker : IStringConverter {
    explicit Marker(std::wstring mark) : LoggerUnit(nullptr, nullptr), mark_(std::move(mark)) {}
    std::wstring StringToWString(const std::string&) override { return mark_; }
    std::string WStringToString(const std::wstring&) override { return std::string(mark_.begin(), mark_.end()); }
    bool ConvertCharPtrToWString(const std::vector<unsigned char>&, std::wstring&) override { return true; }
    bool ConvertWStringToCharPtr(const std::wstring&, std::vector<unsigned char>&) override { return true; }
    std::wstring mark_;
  };
  StringConvert::SetConverter(std::make_shared<Marker>(L"first"));
  StringConvert::SetConverter(nullptr);
  EXPECT_EQ(StringConvert::Utf8ToWide("x"), L"first");
  StringConvert::SetConverter(std::make_shared<Marker>(L"second"));
  EXPECT_EQ(StringConvert::Utf8ToWide("x"), L"second");
  EXPECT_EQ(StringConvert::WideToUtf8(L"x"), "second");

  // Every StringConverter registers the implementation it creates, which
  // stays usable after the converter is gone.
  { StringOperation operation("StringOperation"); }
  EXPECT_EQ(StringConvert::Utf8ToWide("\xF0\x9F\x98\x80"), Units({0xD83D, 0xDE00}));
}

}  // namespace
