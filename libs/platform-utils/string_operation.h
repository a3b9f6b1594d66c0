// StringOperation: the string conversions that callers construct for a
// moment and drop. It owns a StringConverter, refuses empty input to the
// UTF-8 to wide conversion (with a warning) and percent-decodes URLs.
#pragma once

#include <string>

#include "libs/platform-utils/string_converter.h"

class StringOperation : public LoggerUnit {
 public:
  explicit StringOperation(const char* name);
  StringOperation(LoggerUnit* parent, const char* name);

  // UTF-8 to wide, appended to `out`. Empty input: warning, false, `out`
  // untouched.
  bool ConvertStringToWString(const std::string& in, std::wstring& out) const;
  std::wstring ConvertStringToWString(const std::string& in) const;
  // Wide to UTF-8; `out` is replaced in every case.
  bool ConvertWStringToString(const std::wstring& in, std::string& out) const;
  std::string ConvertWStringToString(const std::wstring& in) const;
  // Decodes "%XY" (two hexadecimal digits) into one byte; anything else,
  // "+" included, is copied. A "%" in the last two positions stays. Empty
  // input: false, `out` untouched.
  bool UrlDecode(const std::string& in, std::string& out) const;
  // Erases trailing zero characters; false for an empty string.
  bool RemoveTrailingNulls(std::wstring& text) const;

 private:
  mutable StringConverter converter_;
};
