#include "base/codecs/encoding_detector.h"

#include <gtest/gtest.h>

#include <boost/optional/optional_io.hpp>

namespace vuri {
namespace {

using Hint = boost::optional<Encoding::Type>;

TEST(EncodingDetection, DefaultScoring) {
  struct Case {
    const char* name;
    std::string bytes;
    Hint hint;
    Hint expected;
  } cases[] = {
      {"empty", "", Hint(Encoding::CP866), Encoding::ASCII},
      {"ascii with hint", "plain text", Hint(Encoding::UTF8), Encoding::ASCII},
      {"cp1251 capitals", "\xC0\xC1\xC2", boost::none, Encoding::CP1251},
      {"cp866 capitals", "\x80\x81\x82", boost::none, Encoding::CP866},
      {"utf-8 capitals", "\xD0\x90\xD0\x91\xD0\x92", boost::none, Encoding::UTF8},
      {"FC ties to cp1251", "\xFC", boost::none, Encoding::CP1251},
      {"E0 with cp866 hint", "\xE0", Hint(Encoding::CP866), Encoding::CP866},
      {"E0 without hint", "\xE0", boost::none, Encoding::CP1251},
      {"cp1251 sentence", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0", boost::none, Encoding::CP1251},
      {"cp866 sentence", "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0", boost::none, Encoding::CP866},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodingDetector::DetectEncoding(BinaryStringView(c.bytes), c.hint), c.expected)
        << c.name;
  }
}

TEST(EncodingDetection, LongInputDoesNotOverflowTheScores) {
  // 40000 UTF-8 capitals: far beyond what 32-bit scores could hold.
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "\xD0\x90";
  EXPECT_EQ(EncodingDetector::DetectEncoding(BinaryStringView(text), boost::none), Encoding::UTF8);
  std::string cp1251(60000, '\xC0');
  EXPECT_EQ(EncodingDetector::DetectEncoding(BinaryStringView(cp1251), boost::none),
            Encoding::CP1251);
}

TEST(EncodingDetection, DecodeString) {
  EXPECT_EQ(EncodingDetector::DecodeString(BinaryStringView(""), boost::none), L"");
  EXPECT_EQ(EncodingDetector::DecodeString(BinaryStringView("\xC0\xC1\xC2"), boost::none), L"АБВ");
  EXPECT_EQ(EncodingDetector::DecodeString(BinaryStringView("\xD0\x90\xD0\x91"), boost::none),
            L"АБ");
  // Scored as UTF-8 but broken: decoding throws.
  EXPECT_THROW(
      EncodingDetector::DecodeString(BinaryStringView("\xD0\x90\xD0\x91\xD0\x92\xD0"), boost::none),
      EncodeException);
}

// A replacing provider that asks for the hint as given.
class HintOnlyDetector : public EncodingDetectorProvider {
 public:
  boost::optional<Encoding::Type> DetectEncodingImpl(bool& proceed, BinaryStringView,
                                                     boost::optional<Encoding::Type>) override {
    proceed = false;
    return boost::none;
  }
};

// A replacing provider that always answers KOI8-R.
class Koi8Detector : public EncodingDetectorProvider {
 public:
  boost::optional<Encoding::Type> DetectEncodingImpl(bool& proceed, BinaryStringView,
                                                     boost::optional<Encoding::Type>) override {
    proceed = true;
    return Encoding::KOI8R;
  }
};

TEST(EncodingDetection, ReplacingProviderTakesOverUntilItGoes) {
  const std::string bytes = "\xF0\xD2\xC9";
  {
    Factory::TemplateItem<EncodingDetectorProvider, Koi8Detector, true> item(
        GetEncodingDetectorLoaderFactory());
    EXPECT_EQ(EncodingDetector::DecodeString(BinaryStringView(bytes), boost::none), L"При");
    // ASCII text never reaches the hook.
    EXPECT_EQ(EncodingDetector::DetectEncoding(BinaryStringView("abc"), boost::none),
              Encoding::ASCII);
  }
  {
    Factory::TemplateItem<EncodingDetectorProvider, HintOnlyDetector, true> item(
        GetEncodingDetectorLoaderFactory());
    EXPECT_EQ(EncodingDetector::DetectEncoding(BinaryStringView(bytes), Hint(Encoding::CP866)),
              Encoding::CP866);
    try {
      EncodingDetector::DecodeString(BinaryStringView(bytes), boost::none);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ErrorMessage(), L"Не удалось определить кодировку");
    }
  }
  EXPECT_EQ(EncodingDetector::DetectEncoding(BinaryStringView(bytes), boost::none),
            Encoding::CP1251);
}

class UpperNormalizer : public UnicodeUtilsProvider {
 public:
  std::wstring Normalize(StringView) override { return L"replaced"; }
};

TEST(UnicodeNormalization, DefaultKeepsTextAndProviderReplaces) {
  const std::wstring decomposed = L"e\x0301";
  EXPECT_EQ(NormalizeToNFC(decomposed), decomposed);
  {
    Factory::TemplateItem<UnicodeUtilsProvider, UpperNormalizer, true> item(
        GetUnicodeUtilsProviderFactory());
    EXPECT_EQ(NormalizeToNFC(decomposed), L"replaced");
  }
  EXPECT_EQ(NormalizeToNFC(decomposed), decomposed);
}

}  // namespace
}  // namespace vuri
