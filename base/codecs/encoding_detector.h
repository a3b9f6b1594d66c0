#pragma once

#include <string>

#include <boost/optional.hpp>

#include "base/codecs/encoding.h"
#include "base/export.h"
#include "base/methods/factory.h"
#include "base/strings/string_view.h"

namespace vuri {

// Decides the encoding of bytes of unknown origin (typically a file name in
// a zip archive). Replaceable: an implementation registered later in
// GetEncodingDetectorLoaderFactory() replaces the library's default for
// everybody. The default holds no state.
class VURI_EXPORT EncodingDetectorProvider
    : public Factory::BaseFactoryObject<EncodingDetectorProvider> {
 public:
  ~EncodingDetectorProvider() override;

  // Hook for a better method. It may clear `proceed` to make DetectEncoding
  // return the hint as given, or return an encoding; an empty answer with
  // `proceed` set lets the built-in scoring decide. The default does nothing.
  virtual boost::optional<Encoding::Type> DetectEncodingImpl(
      bool& proceed, BinaryStringView bytes, boost::optional<Encoding::Type> hint);

  // ASCII for input without bytes from 0x80; otherwise the hook's answer or
  // the built-in scoring of CP1251, CP866 and UTF-8 (a given hint starts its
  // own score ahead). Never empty with the default hook.
  boost::optional<Encoding::Type> DetectEncoding(BinaryStringView bytes,
                                                 boost::optional<Encoding::Type> hint);
};

// The factory of EncodingDetectorProvider; the library's default provider is
// registered in it while the library is loaded.
VURI_EXPORT Factory::AbstractFactory& GetEncodingDetectorLoaderFactory();

// Detection and decoding through the registered provider.
class VURI_EXPORT EncodingDetector {
 public:
  static boost::optional<Encoding::Type> DetectEncoding(BinaryStringView bytes,
                                                        boost::optional<Encoding::Type> hint);
  // Detects the encoding and decodes the bytes under the throwing policy; an
  // empty input gives an empty text without detection. No answer from the
  // provider raises vuri::Exception "Не удалось определить кодировку".
  static std::wstring DecodeString(BinaryStringView bytes, boost::optional<Encoding::Type> hint);
};

// Unicode normalisation. Replaceable like the detector; the default returns
// the text unchanged.
class VURI_EXPORT UnicodeUtilsProvider : public Factory::BaseFactoryObject<UnicodeUtilsProvider> {
 public:
  ~UnicodeUtilsProvider() override;
  virtual std::wstring Normalize(StringView text);
};

// The factory of UnicodeUtilsProvider; the first call registers the default.
VURI_EXPORT Factory::AbstractFactory& GetUnicodeUtilsProviderFactory();

// The text in normalisation form C, as the registered provider makes it.
VURI_EXPORT std::wstring NormalizeToNFC(const std::wstring& text);

}  // namespace vuri
