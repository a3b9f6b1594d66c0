#include "base/codecs/encoding.h"

#include "base/codecs/throw_helpers.h"

#include <gtest/gtest.h>

#include <boost/optional/optional_io.hpp>

#include <iconv.h>

#include <string>
#include <vector>
#include "tests/support/hex_dump.h"

namespace vuri {
namespace {

using ReplaceW = detail::BaseReplacePolicy<wchar_t>;
using ReplaceC = detail::BaseReplacePolicy<char>;

using vuri::testing::Hex;

std::string Codes(const std::wstring& text) {
  std::string out;
  char buf[16];
  for (wchar_t c : text) {
    snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

std::wstring DecodeReplacing(Encoding::Type type, const std::string& bytes, wchar_t r = 0xFFFD) {
  std::wstring out;
  StlContainerAllocator<std::wstring> a(out);
  DecodeString(a, bytes.data(), bytes.size(), type, ReplaceW{r});
  return out;
}

std::wstring DecodeThrowing(Encoding::Type type, const std::string& bytes) {
  std::wstring out;
  StlContainerAllocator<std::wstring> a(out);
  DecodeString(a, bytes.data(), bytes.size(), type, ExceptionThrowPolicy{});
  return out;
}

std::string EncodeReplacing(Encoding::Type type, const std::wstring& text, char r = '?') {
  std::string out;
  StlContainerAllocator<std::string> a(out);
  EncodeString(a, text.data(), text.size(), type, ReplaceC{r});
  return out;
}

std::string EncodeThrowing(Encoding::Type type, const std::wstring& text) {
  std::string out;
  StlContainerAllocator<std::string> a(out);
  EncodeString(a, text.data(), text.size(), type, ExceptionThrowPolicy{});
  return out;
}

TEST(EncodingName, TableAndUnknownValues) {
  EXPECT_EQ(Encoding::Name(Encoding::FileSystem), L"кодировка файловой системы");
  EXPECT_EQ(Encoding::Name(Encoding::CP1251), L"Windows-1251");
  EXPECT_EQ(Encoding::Name(Encoding::CP866), L"CP866");
  EXPECT_EQ(Encoding::Name(Encoding::UTF8), L"UTF-8");
  EXPECT_EQ(Encoding::Name(Encoding::UTF16LE), L"UTF-16LE");
  EXPECT_EQ(Encoding::Name(Encoding::UTF16BE), L"UTF-16BE");
  EXPECT_EQ(Encoding::Name(Encoding::ASCII), L"ASCII");
  EXPECT_EQ(Encoding::Name(Encoding::KOI8R), L"KOI8-R");
  EXPECT_EQ(Encoding::Name(static_cast<Encoding::Type>(8)), L"неизвестная кодировка");
  EXPECT_EQ(Encoding::Name(static_cast<Encoding::Type>(-1)), L"неизвестная кодировка");
}

TEST(EncodingByName, AcceptedNamesAndOthers) {
  struct Case {
    const wchar_t* name;
    boost::optional<Encoding::Type> expected;
  } cases[] = {
      {L"utf8", Encoding::UTF8},          {L"UTF-8", Encoding::UTF8},
      {L"utf-16", Encoding::UTF16LE},     {L"UTF16", Encoding::UTF16LE},
      {L"utf-16le", Encoding::UTF16LE},   {L"UTF16BE", Encoding::UTF16BE},
      {L"utf-16be", Encoding::UTF16BE},   {L"windows-1251", Encoding::CP1251},
      {L"Win1251", Encoding::CP1251},     {L"WINDOWS1251", Encoding::CP1251},
      {L"cp1251", Encoding::CP1251},      {L"cp866", Encoding::CP866},
      {L"us-ascii", Encoding::ASCII},     {L"ASCII", Encoding::ASCII},
      {L"koi8r", Encoding::KOI8R},        {L"KOI8-R", Encoding::KOI8R},
      {L"UTF-32", boost::none},           {L" UTF-8", boost::none},
      {L"", boost::none},                 {L"кодировка файловой системы", boost::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encoding::ByName(std::wstring(c.name)), c.expected) << "name: " << Codes(c.name);
  }
}

TEST(Utf8Decode, ReplacingPolicyOnBrokenInput) {
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring expected;
  } cases[] = {
      {"broken three-byte", "\xE2\x82\x41", L"\xFFFD\xFFFD" L"A"},
      {"unfinished at end", "\xE2\x82", L"\xFFFD"},
      {"overlong C0 80", "\xC0\x80", L"\xFFFD\xFFFD"},
      {"surrogate ED A0 80", "\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"overlong E0 80 80", "\xE0\x80\x80", L"\xFFFD\xFFFD\xFFFD"},
      {"F5 alone", "a\xF5z", L"a\xFFFDz"},
      {"stray continuation", "\x80\xBF", L"\xFFFD\xFFFD"},
      {"byte-order mark kept", "\xEF\xBB\xBF", L"\xFEFF"},
      {"all lengths", "a\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80", L"a\x0416\x20AC\x1F600"},
      {"largest", "\xF4\x8F\xBF\xBF", L"\x10FFFF"},
      {"long ascii run then multibyte", "abcdefghijklmnop\xD0\x96", L"abcdefghijklmnop\x0416"},
      {"empty", "", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Codes(DecodeReplacing(Encoding::UTF8, c.bytes)), Codes(c.expected)) << c.name;
  }
}

TEST(Utf8Decode, ThrowingPolicyRaisesEncodeException) {
  for (const std::string bytes : {"\xE2\x82", "\xC0\x80", "ok\x80", "\xED\xA0\x80"}) {
    try {
      DecodeThrowing(Encoding::UTF8, bytes);
      ADD_FAILURE() << "no exception for " << Hex(bytes);
    } catch (const EncodeException& e) {
      EXPECT_EQ(e.ErrorMessage(), L"Во входных данных встречена недопустимая последовательность.");
      EXPECT_EQ(e.ErrorUserMessage(), L"Ошибка при перекодировке текста");
      EXPECT_EQ(e.ErrorCode(), -1);
    }
  }
}

TEST(Utf8Encode, Rules) {
  struct Case {
    const char* name;
    std::wstring text;
    std::string expected;
  } cases[] = {
      {"byte-order mark dropped", L"a\xFEFF" L"b", "ab"},
      {"surrogate replaced", L"a\xD800" L"b", "a?b"},
      {"negative replaced", std::wstring(1, static_cast<wchar_t>(0x80000000)), "?"},
      {"above U+10FFFF written", std::wstring(1, static_cast<wchar_t>(0x110000)), "\xF4\x90\x80\x80"},
      {"five bytes", std::wstring(1, static_cast<wchar_t>(0x200000)), "\xF8\x88\x80\x80\x80"},
      {"six bytes", std::wstring(1, static_cast<wchar_t>(0x7FFFFFFF)), "\xFD\xBF\xBF\xBF\xBF\xBF"},
      {"cyrillic grows window", L"ЖЖЖЖ€€", "\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xE2\x82\xAC\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(EncodeReplacing(Encoding::UTF8, c.text)), Hex(c.expected)) << c.name;
  }
  EXPECT_THROW(EncodeThrowing(Encoding::UTF8, L"\xD800"), EncodeException);
}

// UTF-8 through glibc's iconv, the independent reference for valid text.
std::wstring IconvUtf8ToWide(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  std::wstring out(bytes.size(), L'\0');
  char* src = const_cast<char*>(bytes.data());
  std::size_t src_left = bytes.size();
  char* dst = reinterpret_cast<char*>(&out[0]);
  std::size_t dst_left = out.size() * sizeof(wchar_t);
  const std::size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || src_left != 0) return L"<iconv failed>";
  out.resize(out.size() - dst_left / sizeof(wchar_t));
  return out;
}

// ASCII runs go sixteen at a time: one special character at every place of
// texts of up to forty characters, in both directions, against iconv for
// valid text and against the rules above for the rest.
TEST(Utf8Blocks, SpecialCharacterAtEveryPlace) {
  struct Special {
    const char* name;
    std::string bytes;     // its UTF-8 bytes
    std::wstring decoded;  // what decoding the bytes gives
    std::wstring wide;     // the wide character that is encoded
    std::string encoded;   // what encoding it gives
    bool valid;            // both forms are valid UTF-8 / Unicode
  } specials[] = {
      {"two bytes", "\xD0\x96", L"\x0416", L"\x0416", "\xD0\x96", true},
      {"three bytes", "\xE2\x82\xAC", L"\x20AC", L"\x20AC", "\xE2\x82\xAC", true},
      {"four bytes", "\xF0\x9F\x98\x80", L"\x1F600", L"\x1F600", "\xF0\x9F\x98\x80", true},
      {"DEL stays ASCII", "\x7F", L"\x7F", L"\x7F", "\x7F", true},
      {"stray continuation / surrogate", "\x80", L"\xFFFD", L"\xD800", "?", false},
      {"F5 / negative", "\xF5", L"\xFFFD", std::wstring(1, static_cast<wchar_t>(0x80000000)), "?",
       false},
      {"broken lead / byte-order mark", "\xC3", L"\xFFFD", L"\xFEFF", "", false},
  };
  for (const Special& special : specials) {
    for (std::size_t length = 1; length <= 40; ++length) {
      for (std::size_t place = 0; place < length; ++place) {
        std::string bytes, encoded;
        std::wstring decoded, wide;
        for (std::size_t k = 0; k < length; ++k) {
          const char ascii = static_cast<char>('a' + k % 26);
          if (k == place) {
            bytes += special.bytes, decoded += special.decoded;
            wide += special.wide, encoded += special.encoded;
          } else {
            bytes += ascii, decoded += static_cast<wchar_t>(ascii);
            wide += static_cast<wchar_t>(ascii), encoded += ascii;
          }
        }
        const std::string where = std::string(special.name) + ", length " + std::to_string(length) +
                                  ", place " + std::to_string(place);
        ASSERT_EQ(Codes(DecodeReplacing(Encoding::UTF8, bytes)), Codes(decoded)) << where;
        ASSERT_EQ(Hex(EncodeReplacing(Encoding::UTF8, wide)), Hex(encoded)) << where;
        if (special.valid) {
          ASSERT_EQ(Codes(IconvUtf8ToWide(bytes)), Codes(decoded)) << where;
        }
      }
    }
  }
}

// Wide text to UTF-8 through glibc's iconv, the independent reference.
std::string IconvWideToUtf8(const std::wstring& text) {
  iconv_t cd = iconv_open("UTF-8", "UTF-32LE");
  std::string out(text.size() * 4, '\0');
  char* src = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  std::size_t src_left = text.size() * sizeof(wchar_t);
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const std::size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || src_left != 0) return "<iconv failed>";
  out.resize(out.size() - dst_left);
  return out;
}

// Latin and Cyrillic words run without room checks, and longer characters
// make the window grow in the middle of such runs: mixed texts of every
// length up to 300, against iconv.
TEST(Utf8Encode, MixedLengthsAgainstIconv) {
  const wchar_t kinds[][3] = {{L'a', L'z', 1}, {0x430, 0x44F, 2}, {0x80, 0x7FF, 2}, {0x20AC, 0x20AF, 3},
                              {0x1F600, 0x1F64F, 4}, {L' ', L' ', 1}};
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  for (std::size_t length = 1; length <= 300; ++length) {
    for (int mix = 0; mix < 4; ++mix) {
      std::wstring text;
      while (text.size() < length) {
        // Mostly words of one- and two-byte characters; mix 3 adds longer ones.
        const auto& kind = kinds[next() % (mix == 3 ? 6 : 3)];
        const std::size_t run = 1 + next() % 20;
        for (std::size_t k = 0; k < run && text.size() < length; ++k)
          text += static_cast<wchar_t>(kind[0] + next() % (kind[1] - kind[0] + 1));
      }
      ASSERT_EQ(Hex(EncodeReplacing(Encoding::UTF8, text)), Hex(IconvWideToUtf8(text)))
          << "length " << length << ", mix " << mix;
    }
  }
}

TEST(Utf16LE, DecodeAndEncode) {
  EXPECT_EQ(Codes(DecodeReplacing(Encoding::UTF16LE, std::string("A\0B", 3), L'.')), Codes(L"A."));
  EXPECT_THROW(DecodeThrowing(Encoding::UTF16LE, std::string("A\0B", 3)), EncodeException);
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring expected;
  } cases[] = {
      {"pair", std::string("\x3D\xD8\x00\xDE", 4), L"\x1F600"},
      // Resuming one byte on reads DC 41 as the unit 41DC; the last byte is odd.
      {"lone low surrogate", std::string("\x00\xDC" "A\0", 4), L"?\x41DC?"},
      // The high surrogate is rejected; one byte on, D8 41 is the unit 41D8.
      {"high surrogate then letter", std::string("\x3D\xD8" "A\0", 4), L"?\x41D8?"},
      {"surrogate in last unit", std::string("\x3D\xD8", 2), L"??"},
      {"byte-order mark decoded", std::string("\xFF\xFE" "a\0", 4), L"\xFEFF" L"a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Codes(DecodeReplacing(Encoding::UTF16LE, c.bytes, L'?')), Codes(c.expected)) << c.name;
  }
  EXPECT_EQ(Hex(EncodeReplacing(Encoding::UTF16LE, L"\x1F600")), "3D D8 00 DE");
  EXPECT_EQ(Hex(EncodeReplacing(Encoding::UTF16LE, std::wstring(1, static_cast<wchar_t>(0x110000)))),
            "3F 00");
  EXPECT_EQ(Hex(EncodeReplacing(Encoding::UTF16LE, std::wstring(1, static_cast<wchar_t>(0x110000)),
                                '\xFF')),
            "FF FF");
  EXPECT_EQ(Hex(EncodeReplacing(Encoding::UTF16LE, L"\xD800")), "00 D8");
  EXPECT_THROW(EncodeThrowing(Encoding::UTF16LE, std::wstring(1, static_cast<wchar_t>(0x110000))),
               EncodeException);
}

TEST(Ascii, DecodeAndEncode) {
  EXPECT_EQ(EncodeReplacing(Encoding::ASCII, L"caf\xE9"), "caf?");
  EXPECT_THROW(EncodeThrowing(Encoding::ASCII, L"\xE9"), EncodeException);
  EXPECT_THROW(DecodeThrowing(Encoding::ASCII, "\x80"), EncodeException);
  EXPECT_EQ(DecodeReplacing(Encoding::ASCII, "a\x80\xFFz", L'.'), L"a..z");
}

TEST(IconvEncodings, SingleByteCodePages) {
  // "Привет" in each code page.
  struct Case {
    Encoding::Type type;
    std::string bytes;
  } cases[] = {
      {Encoding::CP1251, "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {Encoding::CP866, "\x8F\xE0\xA8\xA2\xA5\xE2"},
      {Encoding::KOI8R, "\xF0\xD2\xC9\xD7\xC5\xD4"},
      {Encoding::FileSystem, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {Encoding::UTF16BE, std::string("\x04\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42", 12)},
  };
  for (const Case& c : cases) {
    const std::wstring name = Encoding::Name(c.type).to_string();
    EXPECT_EQ(Codes(DecodeThrowing(c.type, c.bytes)), Codes(L"Привет")) << Codes(name);
    EXPECT_EQ(Hex(EncodeThrowing(c.type, L"Привет")), Hex(c.bytes)) << Codes(name);
  }
}

TEST(IconvEncodings, InvalidInputUnderBothPolicies) {
  // U+20AC is not in KOI8-R; U+00E9 is in none of the Cyrillic pages.
  EXPECT_EQ(EncodeReplacing(Encoding::KOI8R, L"a\x20AC" L"b"), "a?b");
  EXPECT_EQ(EncodeReplacing(Encoding::CP1251, L"\xE9\xE9"), "??");
  try {
    EncodeThrowing(Encoding::CP866, L"\xE9");
    ADD_FAILURE() << "no exception";
  } catch (const EncodeException& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Во входных данных встречена недопустимая последовательность.");
    EXPECT_EQ(e.ErrorUserMessage(), L"");
  }
  // 0x98 is unassigned in Windows-1251.
  EXPECT_EQ(DecodeReplacing(Encoding::CP1251, "a\x98z", L'.'), L"a.z");
  EXPECT_THROW(DecodeThrowing(Encoding::CP1251, "\x98"), EncodeException);
  // An unfinished UTF-8 sequence at the end: iconv reports it as incomplete.
  try {
    DecodeThrowing(Encoding::FileSystem, "ab\xD0");
    ADD_FAILURE() << "no exception";
  } catch (const EncodeException& e) {
    EXPECT_EQ(e.ErrorMessage(),
              L"Во входных данных встречена неполная многобайтовая последовательность.");
  }
  // One replacement for the first byte, the rest converted again from there.
  EXPECT_EQ(Codes(DecodeReplacing(Encoding::FileSystem, "ab\xD0", L'.')), Codes(L"ab."));
  EXPECT_EQ(Codes(DecodeReplacing(Encoding::UTF16BE, std::string("\x00" "A\x00", 3), L'.')),
            Codes(L"A."));
  EXPECT_EQ(Hex(EncodeReplacing(Encoding::UTF16BE, L"\x1F600")), "D8 3D DE 00");
}

TEST(IconvEncodings, WindowGrowsForLongText) {
  std::wstring text;
  for (int i = 0; i < 5000; ++i) text += L"Жaя€";
  for (Encoding::Type type : {Encoding::FileSystem, Encoding::UTF16BE, Encoding::UTF8,
                              Encoding::UTF16LE}) {
    std::string bytes = EncodeThrowing(type, text);
    EXPECT_EQ(DecodeThrowing(type, bytes), text) << Codes(Encoding::Name(type).to_string());
  }
}

TEST(UnfinishedTail, BytesThatWaitForTheNextBlock) {
  struct Case {
    const char* name;
    Encoding::Type type;
    std::string bytes;
    std::size_t tail;
  } cases[] = {
      {"complete two bytes", Encoding::UTF8, "a\xD1\x8F", 0},
      {"lead of two", Encoding::UTF8, "a\xD1", 1},
      {"lead of three", Encoding::UTF8, "a\xE2", 1},
      {"two of three", Encoding::UTF8, "a\xE2\x82", 2},
      {"three of four", Encoding::FileSystem, "a\xF0\x9F\x98", 3},
      {"complete four", Encoding::UTF8, "\xF0\x9F\x98\x80", 0},
      {"refused lead", Encoding::UTF8, "a\xFF", 0},
      {"surrogate half", Encoding::UTF8, "a\xED\xA0", 0},
      {"above U+10FFFF", Encoding::UTF8, "a\xF4\x90", 0},
      {"stray continuation", Encoding::UTF8, "a\x80\x80", 0},
      {"empty", Encoding::UTF8, "", 0},
      {"odd byte", Encoding::UTF16LE, std::string("a\0b", 3), 1},
      {"high surrogate", Encoding::UTF16LE, std::string("a\0\x3D\xD8", 4), 2},
      {"high surrogate and a byte", Encoding::UTF16LE, std::string("\x3D\xD8\0", 3), 3},
      {"pair", Encoding::UTF16LE, std::string("\x3D\xD8\x00\xDE", 4), 0},
      {"big-endian high surrogate", Encoding::UTF16BE, std::string("\0a\xD8\x3D", 4), 2},
      {"big-endian low surrogate", Encoding::UTF16BE, std::string("\xDE\x00", 2), 0},
      {"single byte", Encoding::CP1251, "a\xD1", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnfinishedTailLength(c.type, c.bytes.data(), c.bytes.size()), c.tail) << c.name;
  }
  EXPECT_THROW(UnfinishedTailLength(static_cast<Encoding::Type>(9), "a", 1),
               UnsupportedEncodingException);
}

TEST(Conversions, WriteFromTheAllocatorStartAndReturnProducedView) {
  std::wstring out = L"head:";
  StlContainerAllocator<std::wstring> wide(out);
  const StringView produced =
      DecodeString<Encoding::CP1251>(wide, "\xC0\xC1", 2, ExceptionThrowPolicy{});
  EXPECT_EQ(produced.to_string(), L"АБ");
  EXPECT_EQ(out, L"head:АБ");

  std::string bytes = "x";
  StlContainerAllocator<std::string> narrow(bytes);
  const BinaryStringView encoded = EncodeString<Encoding::UTF8>(narrow, L"Ж", 1, ReplaceC{' '});
  EXPECT_EQ(encoded.to_string(), "\xD0\x96");
  EXPECT_EQ(bytes, "x\xD0\x96");

  // An empty input leaves the allocator as it was.
  std::wstring kept = L"keep";
  StlContainerAllocator<std::wstring> untouched(kept);
  EXPECT_TRUE(DecodeString<Encoding::KOI8R>(untouched, "", 0, ExceptionThrowPolicy{}).empty());
  EXPECT_EQ(kept, L"keep");

  // A fixed buffer too small for the window estimate refuses to overflow.
  wchar_t buffer[2];
  StaticAllocator<wchar_t> fixed(buffer, 2);
  EXPECT_THROW(DecodeString<Encoding::UTF8>(fixed, "abc", 3, ExceptionThrowPolicy{}), Exception);
  const StringView fitted = DecodeString<Encoding::UTF8>(fixed, "\xD0\x96", 2, ExceptionThrowPolicy{});
  EXPECT_EQ(fitted.to_string(), L"Ж");
}

TEST(Conversions, ExceptionsOfTheFamily) {
  try {
    DecodeThrowing(Encoding::UTF8, "\xFF");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassSignature(), EncodeException::StaticClassSignature());
    EXPECT_EQ(e.ClassSignature().size(), 2u);
    EXPECT_STREQ(e.what(), "Во входных данных встречена недопустимая последовательность.");
  }
}

TEST(Conversions, RunTimeFormRejectsUnknownValue) {
  try {
    DecodeReplacing(static_cast<Encoding::Type>(8), "abc");
    ADD_FAILURE() << "no exception";
  } catch (const UnsupportedEncodingException& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Кодировка \"неизвестная кодировка\" не поддерживается");
    EXPECT_EQ(e.ErrorUserMessage(), detail::InternalErrorUserMessage());
  }
  EXPECT_THROW(EncodeReplacing(static_cast<Encoding::Type>(8), L"abc"),
               UnsupportedEncodingException);
}

TEST(Conversions, InlineConvenienceFunctionsReplace) {
  EXPECT_EQ(DecodeString(std::string("a\xFF"), Encoding::UTF8), L"a.");
  EXPECT_EQ(EncodeString(std::wstring(L"a\xE9"), Encoding::ASCII), "a ");
}

TEST(SmallDecoders, FromAsciiAndExceptionMessages) {
  EXPECT_EQ(DecodeFromASCII("caf\xE9"), L"caf\xFFFD");
  EXPECT_EQ(DecodeFromASCII(nullptr), L"");
  EXPECT_EQ(DecodeExceptionMessage("ok \xD0\x96\xFF"), L"ok Ж\xFFFD");
  const boost::optional<std::wstring> decoded = TryDecodeExceptionMessage("x\xC0");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, L"x\xFFFD");
}

}  // namespace
}  // namespace vuri
