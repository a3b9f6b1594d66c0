#include "base/codecs/encoding_detector.h"

#include <cstdint>

#include "base/codecs/throw_helpers.h"

namespace vuri {
namespace {

// CP1251 weight W of the bytes E0..F1, where the letters of CP1251 and
// CP866 overlap; CP866 gains 100000 - W.
constexpr std::int64_t kOverlapWeights[] = {
    62759, 22534, 41775, 39214, 91769, 89777, 65919, 53090, 91119,
    76992, 98950, 69588, 64864, 95292, 94502, 58356, 99727, 99763};

// Russian letters and the number sign as decoded from UTF-8.
bool IsCountedCharacter(wchar_t c) {
  return (c >= 0x0410 && c <= 0x042F) || c == 0x0401 || c == 0x0451 || c == 0x044F || c == 0x2116;
}

Encoding::Type Score(BinaryStringView bytes, boost::optional<Encoding::Type> hint) {
  // 64-bit scores: long inputs cannot overflow them.
  std::int64_t cp1251 = 0, cp866 = 0, utf8 = 0;
  if (hint) {
    if (*hint == Encoding::CP1251) cp1251 = 50000;
    if (*hint == Encoding::CP866) cp866 = 50000;
    if (*hint == Encoding::UTF8) utf8 = 50000;
  }
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) continue;
    if (byte >= 0xE0 && byte <= 0xF1) {
      const std::int64_t w = kOverlapWeights[byte - 0xE0];
      cp1251 += w;
      cp866 += 100000 - w;
      continue;
    }
    if (byte >= 0xC0 || byte == 0xA8 || byte == 0xB8 || byte == 0xB9) cp1251 += 100000;
    if (byte < 0xB0 || byte == 0xFC) cp866 += 100000;
  }
  std::wstring decoded;
  StlContainerAllocator<std::wstring> out(decoded);
  DecodeString<Encoding::UTF8>(out, bytes.data(), bytes.size(),
                               detail::BaseReplacePolicy<wchar_t>{L'?'});
  for (wchar_t c : decoded)
    if (IsCountedCharacter(c)) utf8 += 200000;
  if (utf8 > cp1251 && utf8 > cp866) return Encoding::UTF8;
  if (cp1251 < cp866) return Encoding::CP866;
  return Encoding::CP1251;
}

Factory::TemplateItem<EncodingDetectorProvider, EncodingDetectorProvider, true>
    g_default_detector(GetEncodingDetectorLoaderFactory());

EncodingDetectorProvider& Detector() {
  auto* provider = Factory::GetInstance<EncodingDetectorProvider>(GetEncodingDetectorLoaderFactory());
  // The default stays registered while the library is loaded.
  return provider ? *provider : g_default_detector.Object();
}

}  // namespace

EncodingDetectorProvider::~EncodingDetectorProvider() = default;

boost::optional<Encoding::Type> EncodingDetectorProvider::DetectEncodingImpl(
    bool& proceed, BinaryStringView, boost::optional<Encoding::Type>) {
  proceed = true;
  return boost::none;
}

// GCC's speculative inlining of the default hook reports the storage of an
// empty optional as possibly uninitialised; it is never read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
boost::optional<Encoding::Type> EncodingDetectorProvider::DetectEncoding(
    BinaryStringView bytes, boost::optional<Encoding::Type> hint) {
  bool high = false;
  for (char c : bytes) high = high || static_cast<unsigned char>(c) >= 0x80;
  if (!high) return Encoding::ASCII;
  bool proceed = true;
  const boost::optional<Encoding::Type> found = DetectEncodingImpl(proceed, bytes, hint);
  if (!proceed) return hint ? boost::optional<Encoding::Type>(*hint) : boost::none;
  if (found) return *found;
  return Score(bytes, hint);
}
#pragma GCC diagnostic pop

Factory::AbstractFactory& GetEncodingDetectorLoaderFactory() {
  static Factory::AbstractFactory factory;
  return factory;
}

boost::optional<Encoding::Type> EncodingDetector::DetectEncoding(
    BinaryStringView bytes, boost::optional<Encoding::Type> hint) {
  return Detector().DetectEncoding(bytes, hint);
}

std::wstring EncodingDetector::DecodeString(BinaryStringView bytes,
                                            boost::optional<Encoding::Type> hint) {
  std::wstring text;
  if (bytes.empty()) return text;
  const boost::optional<Encoding::Type> encoding = DetectEncoding(bytes, hint);
  if (!encoding) {
    const std::wstring message = L"Не удалось определить кодировку";
    detail::LogErrorBeforeThrow(message);
    throw Exception(message, detail::InternalErrorUserMessage());
  }
  StlContainerAllocator<std::wstring> out(text);
  vuri::DecodeString(out, bytes.data(), bytes.size(), *encoding, ExceptionThrowPolicy{});
  return text;
}

UnicodeUtilsProvider::~UnicodeUtilsProvider() = default;

std::wstring UnicodeUtilsProvider::Normalize(StringView text) { return text.to_string(); }

Factory::AbstractFactory& GetUnicodeUtilsProviderFactory() {
  static Factory::AbstractFactory factory;
  static Factory::TemplateItem<UnicodeUtilsProvider, UnicodeUtilsProvider, true> default_item(
      factory);
  return factory;
}

std::wstring NormalizeToNFC(const std::wstring& text) {
  auto* provider = Factory::GetInstance<UnicodeUtilsProvider>(GetUnicodeUtilsProviderFactory());
  return provider ? provider->Normalize(StringView(text)) : text;
}

}  // namespace vuri
