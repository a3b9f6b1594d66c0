// A program of its own: it must run before any converter is registered.
#include "libs/platform-utils/string_convert.h"

#include <gtest/gtest.h>

#include "base/codecs/codec_exceptions.h"

namespace {

TEST(StringConvertFallbackTest, BaseCodecServesBeforeAnyRegistration) {
  EXPECT_EQ(StringConvert::Utf8ToWide("a\xFF" "b"), L"a\xFFFD" L"b");
  EXPECT_EQ(StringConvert::WideToUtf8(L"\u00e9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_THROW(StringConvert::WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), vuri::EncodeException);
}

}  // namespace
