#include "base/codecs/string_encoder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vuri {
namespace {

constexpr std::size_t kWhole = static_cast<std::size_t>(-1);

TEST(StringEncoder, UnknownEncodingIsRefused) {
  try {
    StringEncoder encoder(static_cast<Encoding::Type>(8));
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Unknown encoding");
  }
}

TEST(StringEncoder, EncodeAndDecodeWithCounts) {
  const StringEncoder utf16(Encoding::UTF16LE);
  EXPECT_EQ(utf16.Encode(L"abc", kWhole), std::string("a\0b\0c\0", 6));
  EXPECT_EQ(utf16.Encode(std::wstring(L"abc"), 2), std::string("a\0b\0", 4));
  EXPECT_THROW(utf16.Encode(std::wstring(L"abc"), 4), std::out_of_range);

  const StringEncoder utf8(Encoding::UTF8);
  EXPECT_EQ(utf8.Decode("\xC3\xA9", kWhole), L"\xE9");
  EXPECT_THROW(utf8.Decode("\xC3", kWhole), EncodeException);
  EXPECT_EQ(utf8.Decode(std::string("ab\0c", 4), kWhole), std::wstring(L"ab\0c", 4));

  std::string bytes;
  StlContainerAllocator<std::string> out(bytes);
  EXPECT_EQ(StringEncoder(Encoding::CP1251).Encode(out, std::wstring(L"Жж"), kWhole).to_string(),
            "\xC6\xE6");
  std::wstring text;
  StlContainerAllocator<std::wstring> wide(text);
  EXPECT_EQ(StringEncoder(Encoding::KOI8R).Decode(wide, "\xF6", kWhole).to_string(), L"Ж");
}

TEST(StringEncoder, EveryEncodingRoundTrips) {
  for (int value = 0; value < 8; ++value) {
    const StringEncoder encoder(static_cast<Encoding::Type>(value));
    EXPECT_EQ(encoder.GetEncoding(), value);
    const std::wstring text = value == Encoding::ASCII ? L"plain" : L"Привет";
    EXPECT_EQ(encoder.Decode(encoder.Encode(text, kWhole), kWhole), text) << "encoding " << value;
  }
}

TEST(StringEncoder, CopiesAreIndependent) {
  StringEncoder original(Encoding::CP866);
  StringEncoder copy(original);
  EXPECT_EQ(copy.GetEncoding(), Encoding::CP866);
  original = StringEncoder(Encoding::UTF8);
  EXPECT_EQ(original.GetEncoding(), Encoding::UTF8);
  EXPECT_EQ(copy.GetEncoding(), Encoding::CP866);
  EXPECT_EQ(copy.Encode(L"Ж", kWhole), "\x86");
}

}  // namespace
}  // namespace vuri
