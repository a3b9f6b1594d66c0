#include "base/codecs/base64.h"

#include <gtest/gtest.h>

#include "base/codecs/throw_helpers.h"

#include <sstream>
#include <string>
#include <vector>

namespace vuri {
namespace {


TEST(Base64Encode, GroupsPaddingAndLength) {
  struct Case {
    std::string bytes;
    std::wstring expected;
  } cases[] = {{"Man", L"TWFu"}, {"Ma", L"TWE="}, {"M", L"TQ=="}, {"", L""},
               {std::string("\xFF\xFE\x00", 3), L"//4A"}};
  for (const Case& c : cases) {
    EXPECT_EQ(StrToBase64(c.bytes, false), c.expected) << "bytes: " << c.bytes;
    EXPECT_EQ(BinToBase64RequiredLength(c.bytes.size(), false), c.expected.size()) << c.bytes;
  }
  char narrow[4];
  EXPECT_EQ(BinToBase64(narrow, "Man", 3, false), 4u);
  EXPECT_EQ(std::string(narrow, 4), "TWFu");
  EXPECT_EQ(BinToBase64(static_cast<wchar_t*>(nullptr), "", 0, false), 0u);
  EXPECT_THROW(BinToBase64(static_cast<char*>(nullptr), "abc", 3, false), Base64Exception);
}

TEST(Base64Encode, LineBreaksEvery72Characters) {
  struct Case {
    std::size_t size;
    std::size_t length;
    std::size_t line_feeds;
  } cases[] = {{54, 72, 0}, {55, 77, 1}, {108, 145, 1}, {109, 150, 2}, {53, 72, 0}};
  for (const Case& c : cases) {
    const std::wstring text = StrToBase64(std::string(c.size, 'x'), true);
    EXPECT_EQ(text.size(), c.length) << "bytes: " << c.size;
    EXPECT_EQ(BinToBase64RequiredLength(c.size, true), c.length) << "bytes: " << c.size;
    std::size_t feeds = 0;
    for (wchar_t ch : text) feeds += ch == L'\n';
    EXPECT_EQ(feeds, c.line_feeds) << "bytes: " << c.size;
    if (c.line_feeds) {
      EXPECT_EQ(text[72], L'\n') << "bytes: " << c.size;
    }
  }
}

TEST(Base64Encode, TextThroughEncoding) {
  EXPECT_EQ(StrToBase64(std::wstring(L"Ж"), Encoding::UTF8, false), L"0JY=");
  // Characters the encoding cannot hold become "?".
  EXPECT_EQ(StrToBase64(std::wstring(L"\x20AC"), Encoding::KOI8R, false), L"Pw==");
}

TEST(Base64Decode, AcceptedText) {
  struct Case {
    std::wstring text;
    std::string expected;
  } cases[] = {{L"TW Fu\n", "Man"}, {L"TQ==TQ==", "MM"}, {L"TWE=", "Ma"},
               {L"\tTWFu\r\n", "Man"}, {L"//4A", std::string("\xFF\xFE\x00", 3)},
               // Vertical tab and form feed are white space too.
               {L"\vTW\fFu", "Man"},
               // "=" is a zero symbol wherever it stands; a third "=" drops
               // the group's second byte, a fourth "=" its third.
               {L"TQ=A", std::string("M\0", 2)}, {L"====", std::string(1, '\0')},
               {L"=AAA", std::string(3, '\0')},
               // Long enough for whole groups to be decoded several at a time
               // (the text as Python's base64 module encodes it).
               {L"VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZw==",
                "The quick brown fox jumps over the lazy dog"},
               {L"VGhlIHF1aWNrIGJy b3duIGZveCBqdW1wcyBvdmVy\nIHRoZSBsYXp5IGRvZw==",
                "The quick brown fox jumps over the lazy dog"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Base64ToStr(c.text), c.expected);
    const boost::optional<std::string> tried = TryBase64ToStr(c.text);
    ASSERT_TRUE(tried);
    EXPECT_EQ(*tried, c.expected);
    EXPECT_TRUE(IsBase64Valid(c.text.data(), c.text.size()));
  }
}

TEST(Base64Decode, ErrorsCarryTheirMessages) {
  struct Case {
    const char* name;
    std::wstring text;
    std::wstring message;
  } cases[] = {
      {"length", L"TWF",
       L"Некорректный Base64: длина кодированной последовательности без учета пробельных символов "
       L"не является кратной четырем."},
      {"url-safe symbol", L"TW-u",
       L"Некорректный Base64: переданный символ с кодом 45 и смещением от начала 2 не является "
       L"валидным символом для кодировки base64"},
      {"not ascii", L"TW\x0416u",
       L"Некорректный Base64: переданный символ с кодом 1046 и смещением от начала 2 не является "
       L"частью ASCII"},
      // After a whole group, where groups are decoded four characters at a
      // time: a wide character whose low byte is a Base64 letter, and a
      // Latin-1 one.
      {"not ascii after a group, low byte a letter", L"TWFu\x0141WFu",
       L"Некорректный Base64: переданный символ с кодом 321 и смещением от начала 4 не является "
       L"частью ASCII"},
      {"latin-1 after a group", L"TWFuTWFu\x00C1WFu",
       L"Некорректный Base64: переданный символ с кодом 193 и смещением от начала 8 не является "
       L"частью ASCII"},
      {"beyond the basic plane", L"TWFu\x1F600",
       L"Некорректный Base64: переданный символ с кодом 128512 и смещением от начала 4 не является "
       L"частью ASCII"},
      // The index counts white space and the groups decoded before.
      {"index after white space", L"TW Fu\n-",
       L"Некорректный Base64: переданный символ с кодом 45 и смещением от начала 6 не является "
       L"валидным символом для кодировки base64"},
      {"index after many groups", L"AAAAAAAAAAAAAAAAAAAA_AAAAAAAAAAA",
       L"Некорректный Base64: переданный символ с кодом 95 и смещением от начала 20 не является "
       L"валидным символом для кодировки base64"},
      {"nul inside the text", std::wstring(L"TW\0u", 4),
       L"Некорректный Base64: переданный символ с кодом 0 и смещением от начала 2 не является "
       L"валидным символом для кодировки base64"},
      {"length after many groups", L"AAAAAAAAAAAAAAAAAAAAA",
       L"Некорректный Base64: длина кодированной последовательности без учета пробельных символов "
       L"не является кратной четырем."},
  };
  for (const Case& c : cases) {
    char buffer[32];
    try {
      Base64ToBin(buffer, c.text.data(), c.text.size());
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const Base64Exception& e) {
      EXPECT_EQ(e.ErrorMessage(), c.message) << c.name;
      EXPECT_EQ(e.ErrorUserMessage(), detail::InternalErrorUserMessage()) << c.name;
    }
    EXPECT_FALSE(TryBase64ToStr(c.text)) << c.name;
    EXPECT_FALSE(IsBase64Valid(c.text.data(), c.text.size())) << c.name;
  }
}

// Decoding writes inside three quarters of the input length and nowhere
// else, whatever the length and wherever white space stands (the buffer is
// sized exactly, so that the address sanitizer sees any store past it).
TEST(Base64Decode, StaysInsideThreeQuartersOfTheInput) {
  for (std::size_t size = 1; size <= 40; ++size) {
    std::string bytes(size, '\0');
    for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>(k * 37 + 11);
    const std::wstring encoded = StrToBase64(bytes, false);
    std::vector<std::wstring> texts = {encoded, encoded + L"        ", L"\n" + encoded};
    for (std::size_t at = 0; at <= encoded.size(); at += 5) {
      texts.push_back(encoded.substr(0, at) + L" " + encoded.substr(at));
    }
    for (const std::wstring& text : texts) {
      std::vector<char> buffer(text.size() * 3 / 4);
      const std::size_t written = Base64ToBin(buffer.data(), text.data(), text.size());
      EXPECT_EQ(std::string(buffer.data(), written), bytes) << "bytes: " << size;
    }
  }
}

// Into a buffer, blocks of sixteen characters may be decoded together;
// into a stream, one group after another. Both give the same bytes and the
// same error for every character at every place of a block.
TEST(Base64Decode, BlocksAndGroupsAgreeOnEveryCharacter) {
  std::vector<wchar_t> characters;
  for (int c = 0; c < 0x100; ++c) characters.push_back(static_cast<wchar_t>(c));
  for (const std::uint32_t c : {0x100u, 0x12Bu, 0x141u, 0x7FFFu, 0x8000u, 0xFFFFu, 0x1002Bu, 0x10FFFFu,
                                0x80000041u, 0xFFFFFFFFu}) {
    characters.push_back(static_cast<wchar_t>(c));
  }
  const std::wstring base = L"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo0NTY3ODkrLw==";
  for (std::size_t place = 0; place < 32; ++place) {
    for (const wchar_t c : characters) {
      std::wstring text = base;
      text[place] = c;
      std::string from_buffer(text.size(), '\0');
      std::wstring buffer_error;
      try {
        from_buffer.resize(Base64ToBin(&from_buffer[0], text.data(), text.size()));
      } catch (const Base64Exception& e) {
        buffer_error = e.ErrorMessage();
      }
      std::ostringstream stream;
      std::wstring stream_error;
      try {
        Base64ToBin(stream, text.data(), text.size());
      } catch (const Base64Exception& e) {
        stream_error = e.ErrorMessage();
      }
      const std::string where = "character " + std::to_string(static_cast<std::uint32_t>(c)) + " at " +
                                std::to_string(place);
      EXPECT_EQ(buffer_error, stream_error) << where;
      if (buffer_error.empty()) {
        EXPECT_EQ(from_buffer, stream.str()) << where;
      }
    }
  }
}

TEST(Base64Decode, NullText) {
  char buffer[4];
  try {
    Base64ToBin(buffer, nullptr, 4);
    ADD_FAILURE() << "no exception";
  } catch (const Base64Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Неправильные входные данные");
  }
}

TEST(Base64Decode, EmptyAndBlankText) {
  try {
    Base64ToStr(std::wstring(L"   "));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Ошибка конвертации Base64");
  }
  EXPECT_FALSE(TryBase64ToStr(std::wstring(L"   ")));
  const boost::optional<std::string> empty = TryBase64ToStr(std::wstring());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(Base64ToStr(std::wstring()), "");
  EXPECT_TRUE(IsBase64Valid(L"", 0));
  EXPECT_FALSE(IsBase64Valid(nullptr, 0));
}

TEST(Base64Decode, IntoStreamAndAsText) {
  std::ostringstream out;
  EXPECT_EQ(Base64ToBin(out, L"TWFu"), 3u);
  EXPECT_EQ(out.str(), "Man");
  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_THROW(Base64ToBin(failed, L"TWFu"), Base64Exception);
  // Bytes decoded before an error stay in the stream.
  std::ostringstream partial;
  EXPECT_THROW(Base64ToBin(partial, L"TWFuTWFu-WFu"), Base64Exception);
  EXPECT_EQ(partial.str(), "ManMan");
  EXPECT_EQ(Base64ToStr(std::wstring(L"0JY="), Encoding::UTF8), L"Ж");
  EXPECT_EQ(Base64ToStr(std::wstring(L"/w=="), Encoding::UTF8), L"\xFFFD");
  const boost::optional<std::wstring> text = TryBase64ToStr(std::wstring(L"wA=="), Encoding::CP1251);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, L"А");
  EXPECT_FALSE(TryBase64ToStr(std::wstring(L"wA=="), static_cast<Encoding::Type>(9)));
}

}  // namespace
}  // namespace vuri
