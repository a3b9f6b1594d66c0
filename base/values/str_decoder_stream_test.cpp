#include "base/values/str_decoder_stream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/values/decimal.h"

namespace vuri {
namespace {

using AsciiFilter = StrDecoderStreamFilter<Encoding::ASCII>;

TEST(StrDecoderStreamTest, WordsAcrossBlocks) {
  const std::string long_word(5000, '7');
  std::istringstream bytes("  ab " + long_word + " end");
  AsciiFilter wide(bytes);
  std::wstring word;
  wide >> word;
  EXPECT_EQ(word, L"ab");
  wide >> word;
  EXPECT_EQ(word, std::wstring(long_word.begin(), long_word.end())) << "a word over two blocks";
  wide >> word;
  EXPECT_EQ(word, L"end");
  EXPECT_FALSE(wide >> word);
  EXPECT_TRUE(wide.eof());
}

// A refused byte makes the wide stream bad once the reader reaches it; the
// characters before it are read as usual.
TEST(StrDecoderStreamTest, RefusedByteMakesTheStreamBad) {
  const struct {
    const char* name;
    std::string bytes;
    std::wstring first;
  } cases[] = {
      {"after a word", "12 3\xff", L"12"},
      {"first byte", "\x80" "12", L""},
      {"inside the first word", "1\xc3\xa9 2", L""},
  };
  for (const auto& c : cases) {
    std::istringstream bytes(c.bytes);
    AsciiFilter wide(bytes);
    std::wstring word;
    if (!c.first.empty()) {
      ASSERT_TRUE(wide >> word) << c.name;
      EXPECT_EQ(word, c.first) << c.name;
    }
    wide >> word;
    EXPECT_TRUE(wide.bad()) << c.name;
  }
}

// What the filter took beyond the word goes back to a seekable byte stream,
// whose state then reads as if the word had been taken from it directly.
TEST(StrDecoderStreamTest, GivesBackWhatItDidNotUse) {
  std::istringstream bytes("1.5 rest of it");
  {
    AsciiFilter wide(bytes);
    std::wstring word;
    wide >> word;
    EXPECT_EQ(word, L"1.5");
    EXPECT_TRUE(wide.GiveBackUnread());
  }
  EXPECT_TRUE(bytes.good());
  std::string rest;
  std::getline(bytes, rest);
  EXPECT_EQ(rest, " rest of it");

  std::istringstream last("42");
  {
    AsciiFilter wide(last);
    std::wstring word;
    wide >> word;
    EXPECT_TRUE(wide.GiveBackUnread());
  }
  EXPECT_TRUE(last.eof());
  EXPECT_FALSE(last.fail()) << "a word at the end leaves only the end mark";
}

TEST(StrDecoderStreamTest, DecimalsReadOneAfterAnother) {
  std::istringstream bytes("1.5 -2,25\t3e1 x");
  Decimal d{Decimal::DecimalPrecision(2)};
  std::wstring seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(bytes >> d) << i;
    seen += d.ToString() + L";";
  }
  EXPECT_EQ(seen, L"1.50;-2.25;30.00;");
  std::string tail;
  bytes >> tail;
  EXPECT_EQ(tail, "x");
}

}  // namespace
}  // namespace vuri
