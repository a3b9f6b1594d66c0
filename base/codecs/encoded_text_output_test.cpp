#include "base/codecs/encoded_text_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include "tests/support/hex_dump.h"

namespace vuri {
namespace detail {
namespace {

using vuri::testing::Hex;

// Runs `write` inside a transaction over a fresh byte string.
template <class Write>
std::string Written(Write write) {
  std::string bytes;
  StlContainerAllocator<std::string> out(bytes);
  {
    AllocatorTransaction<char> t(out);
    write(t);
  }
  return bytes;
}

TEST(EncFunction, WritesUtf8LikeTheTextOperator) {
  std::ostringstream os;
  EncFunction(os, std::wstring(L"Привет"));
  EXPECT_EQ(os.str().size(), 12u);
  std::ostringstream bad;
  EncFunction(bad, std::wstring(L"a\xD800" L"b"));
  EXPECT_EQ(bad.str(), "a?b");
  std::ostringstream null;
  EncFunction(null, static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(null.str(), "");
  std::ostringstream padded;
  padded.width(5);
  EncFunction(padded, StringView(L"ab"));
  EncFunction(padded, L'c');
  EXPECT_EQ(padded.str(), "   abc");
}

TEST(EncodedTextWriter, QuotedStrings) {
  struct Case {
    const char* name;
    Encoding::Type encoding;
    std::wstring text;
    std::string expected;
  } cases[] = {
      {"ascii escapes", Encoding::ASCII, L"Caf\xE9", "\"Caf\\u00E9\""},
      {"cp1251 keeps cyrillic", Encoding::CP1251, L"Ж\xE9\x2116", "\"\xC6\\u00E9\xB9\""},
      {"utf-8 as it is", Encoding::UTF8, L"Ж", "\"\xD0\x96\""},
      {"utf-16le", Encoding::UTF16LE, L"a", std::string("\"\0a\0\"\0", 6)},
      {"ascii beyond the plane", Encoding::ASCII, L"\x1F600", "\"\\uD83D\\uDE00\""},
  };
  for (const Case& c : cases) {
    const std::string written = Written([&](AllocatorTransaction<char>& t) {
      EncodedTextWriter::WriteQuoted(t, c.encoding, c.text.data(), c.text.size());
    });
    EXPECT_EQ(Hex(written), Hex(c.expected)) << c.name;
  }
  // The substitute keeps U+20AC, which KOI8-R lacks.
  std::string bytes = "x";
  StlContainerAllocator<std::string> out(bytes);
  {
    AllocatorTransaction<char> t(out);
    const std::wstring text = L"\x20AC\xE9";
    EXPECT_THROW(EncodedTextWriter::WriteQuoted(t, Encoding::KOI8R, text.data(), text.size()),
                 EncodeException);
    EXPECT_EQ(t.Written(), 1u);  // the opening quote only
  }
  EXPECT_EQ(bytes, "x\"");
}

TEST(EncodedTextWriter, Numbers) {
  struct Case {
    double value;
    const char* expected;
  } cases[] = {{3.0, "3.0"},       {0.5, "0.5"},
               {1e14, "100000000000000.0"}, {1e15, "1e+15"},
               {-0.0, "-0.0"},     {std::numeric_limits<double>::infinity(), "inf"},
               {std::nan(""), "nan"}, {-2.25, "-2.25"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Written([&](AllocatorTransaction<char>& t) {
                EncodedTextWriter::WriteDouble(t, Encoding::CP1251, c.value);
              }),
              c.expected)
        << c.expected;
  }
  EXPECT_EQ(Written([](AllocatorTransaction<char>& t) {
              EncodedTextWriter::WriteDouble(t, Encoding::UTF16BE, 3.0);
            }),
            std::string("\0003\0.\0000", 6));
  EXPECT_EQ(Written([](AllocatorTransaction<char>& t) {
              EncodedTextWriter::WriteInt64(t, Encoding::UTF8, -9223372036854775807LL - 1);
            }),
            "-9223372036854775808");
  EXPECT_EQ(Written([](AllocatorTransaction<char>& t) {
              EncodedTextWriter::WriteInt64(t, Encoding::UTF16LE, 42);
            }),
            std::string("4\0" "2\0", 4));
}

TEST(EncodedTextWriter, CharsTextsAndIndentation) {
  EXPECT_EQ(Hex(Written([](AllocatorTransaction<char>& t) {
              EncodedTextWriter::WriteChar(t, Encoding::UTF16LE, '"', L'"');
              EncodedTextWriter::WriteChar(t, Encoding::UTF8, '"', L'"');
              EncodedTextWriter::WriteText(t, Encoding::UTF8, "ab", 2, L"xy", 2);
              EncodedTextWriter::WriteText(t, Encoding::UTF16BE, "ab", 2, L"xy", 2);
            })),
            "22 00 22 61 62 00 78 00 79");
  const DualFormText none(0), four(4);
  EXPECT_EQ(Written([&](AllocatorTransaction<char>& t) {
              none.WriteEncoded(t, Encoding::UTF8);
              four.WriteEncoded(t, Encoding::UTF8);
            }),
            "    ");
  std::wstring wide;
  StlContainerAllocator<std::wstring> out(wide);
  {
    AllocatorTransaction<wchar_t> t(out);
    none.WriteWide(t);
    four.WriteWide(t);
  }
  EXPECT_EQ(wide, L"    ");
}

}  // namespace
}  // namespace detail
}  // namespace vuri
