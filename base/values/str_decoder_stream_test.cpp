#include "base/values/str_decoder_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include <boost/optional.hpp>

#include "base/codecs/exception.h"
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

// The whole byte text read through a filter of `type`; `bad` tells whether
// the wide stream went bad on the way.
template <Encoding::Type E>
std::wstring ReadAllAs(const std::string& bytes, bool* bad) {
  std::istringstream in(bytes);
  StrDecoderStreamFilter<E> wide(in);
  std::wstring text;
  std::getline(wide, text, L'\0');
  *bad = wide.bad();
  return text;
}

std::wstring ReadAll(Encoding::Type type, const std::string& bytes, bool* bad) {
  switch (type) {
    case Encoding::UTF8: return ReadAllAs<Encoding::UTF8>(bytes, bad);
    case Encoding::FileSystem: return ReadAllAs<Encoding::FileSystem>(bytes, bad);
    case Encoding::UTF16LE: return ReadAllAs<Encoding::UTF16LE>(bytes, bad);
    case Encoding::UTF16BE: return ReadAllAs<Encoding::UTF16BE>(bytes, bad);
    default: ADD_FAILURE() << "no filter in the test for " << type; return {};
  }
}

// The text of all the bytes at once, empty when the codec refuses them.
boost::optional<std::wstring> DecodeAtOnce(Encoding::Type type, const std::string& bytes) {
  std::wstring text;
  StlContainerAllocator<std::wstring> out(text);
  try {
    DecodeString(out, bytes.data(), bytes.size(), type, ExceptionThrowPolicy{});
  } catch (const Exception&) {
    return boost::none;
  }
  return text;
}

// "same" for equal texts, otherwise where they first differ (a failure
// shows a place, not two long texts).
std::string Difference(const std::wstring& actual, const std::wstring& expected) {
  const std::size_t common = std::min(actual.size(), expected.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (actual[i] != expected[i]) {
      return "character " + std::to_string(i) + ": " + std::to_string(actual[i]) + " instead of " +
             std::to_string(expected[i]);
    }
  }
  if (actual.size() == expected.size()) return "same";
  return std::to_string(actual.size()) + " characters instead of " +
         std::to_string(expected.size());
}

std::string EncodeAtOnce(Encoding::Type type, const std::wstring& text) {
  std::string bytes;
  StlContainerAllocator<std::string> out(bytes);
  EncodeString(out, text.data(), text.size(), type, ExceptionThrowPolicy{});
  return bytes;
}

// A character that a block's end cuts is read whole: ASCII before it moves
// the character over the first block's end a byte at a time, and the
// character repeated after it is cut by the later blocks' ends in the same
// place.
TEST(StrDecoderStreamTest, CharacterCutByABlockEnd) {
  const struct {
    const char* name;
    Encoding::Type type;
    std::wstring character;
  } cases[] = {
      {"UTF-8 two bytes", Encoding::UTF8, L"я"},
      {"UTF-8 three bytes", Encoding::UTF8, L"€"},
      {"UTF-8 four bytes", Encoding::UTF8, L"\x1F600"},
      {"file system encoding four bytes", Encoding::FileSystem, L"\x1F600"},
      {"UTF-16LE surrogate pair", Encoding::UTF16LE, L"\x1F600"},
      {"UTF-16BE surrogate pair", Encoding::UTF16BE, L"\x1F600"},
      {"UTF-16LE one unit", Encoding::UTF16LE, L"я"},
  };
  constexpr std::size_t kBlock = 4096;
  for (const auto& c : cases) {
    const std::size_t unit = EncodeAtOnce(c.type, L"a").size();
    for (std::size_t ascii = kBlock / unit - 4; ascii <= kBlock / unit + 1; ++ascii) {
      for (const std::size_t repeats : {1, 3000}) {
        std::wstring text(ascii, L'a');
        for (std::size_t k = 0; k < repeats; ++k) text += c.character;
        for (const std::wstring& whole : {text, text + L"z"}) {
          const std::string bytes = EncodeAtOnce(c.type, whole);
          bool bad = false;
          const std::wstring read = ReadAll(c.type, bytes, &bad);
          const std::string where = std::string(c.name) + ", " + std::to_string(ascii) +
                                    " ASCII, " + std::to_string(repeats) + " repeats, " +
                                    std::to_string(bytes.size()) + " bytes";
          EXPECT_FALSE(bad) << where;
          EXPECT_EQ(Difference(read, whole), "same") << where;
          const boost::optional<std::wstring> at_once = DecodeAtOnce(c.type, bytes);
          ASSERT_TRUE(at_once) << where;
          EXPECT_EQ(Difference(*at_once, whole), "same") << where;
        }
      }
    }
  }
}

// A sequence that the stream's end leaves unfinished, or that a block's end
// cuts and the next block does not finish, is refused as the codec refuses
// it all at once.
TEST(StrDecoderStreamTest, UnfinishedCharacterMakesTheStreamBad) {
  const std::string ascii_block(4096, 'a');
  std::string utf16_units;
  for (int i = 0; i < 2048; ++i) utf16_units += std::string("a\0", 2);
  const struct {
    const char* name;
    Encoding::Type type;
    std::string bytes;
  } cases[] = {
      {"lead byte at the first block's end", Encoding::UTF8, ascii_block.substr(1) + "\xD1"},
      {"two of three bytes alone in the last block", Encoding::UTF8, ascii_block + "\xE2\x82"},
      {"three of four bytes over the block end", Encoding::UTF8,
       ascii_block.substr(2) + "\xF0\x9F\x98"},
      {"lead byte followed by ASCII in the next block", Encoding::UTF8,
       ascii_block.substr(1) + "\xD1z"},
      {"file system encoding, lead byte at the end", Encoding::FileSystem,
       ascii_block.substr(1) + "\xD1"},
      {"UTF-16LE odd last byte", Encoding::UTF16LE, utf16_units + "a"},
      {"UTF-16LE high surrogate at the end", Encoding::UTF16LE,
       utf16_units.substr(2) + std::string("\x3D\xD8", 2)},
      {"UTF-16LE high surrogate before a letter", Encoding::UTF16LE,
       utf16_units.substr(2) + std::string("\x3D\xD8z\0", 4)},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(DecodeAtOnce(c.type, c.bytes)) << c.name << ": the codec takes it all at once";
    bool bad = false;
    ReadAll(c.type, c.bytes, &bad);
    EXPECT_TRUE(bad) << c.name;
  }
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
