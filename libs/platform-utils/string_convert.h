// StringConvert: one process-wide place that converts between UTF-8 bytes
// and wide strings through the converter registered last (every
// StringConverter registers the one it creates). With none registered, the
// base library's UTF-8 codec serves. Registration and conversions may run on
// any thread at once; a conversion keeps the converter it started with.
#pragma once

#include <memory>
#include <string>

#include "libs/platform-utils/string_converter.h"

class StringConvert {
 public:
  StringConvert() = delete;

  // Makes `converter` the registered one; null changes nothing.
  static void SetConverter(std::shared_ptr<IStringConverter> converter);
  // The registered converter's StringToWString; without one, UTF-8 decoding
  // with U+FFFD for each invalid sequence.
  static std::wstring Utf8ToWide(const std::string& text);
  // The registered converter's WStringToString; without one, UTF-8 encoding
  // that throws the library's encoding exception on a character it cannot
  // encode.
  static std::string WideToUtf8(const std::wstring& text);
};
