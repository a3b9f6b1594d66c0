// The converters between UTF-8 bytes and the client's wide strings, which
// here hold UTF-16 code units: a character above U+FFFF becomes a surrogate
// pair on the way in, and every wide character is taken as one 16-bit unit
// on the way out. Invalid input is logged and copied one unit per byte (or
// one byte per unit) instead of converted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "libs/platform-utils/logger_unit.h"

class IStringConverter : public virtual LoggerUnit {
 public:
  IStringConverter() : LoggerUnit(nullptr, nullptr) {}
  ~IStringConverter() override = default;
  virtual std::wstring StringToWString(const std::string& text) = 0;
  virtual std::string WStringToString(const std::wstring& text) = 0;
  // Appends the conversion of `bytes` to `out`.
  virtual bool ConvertCharPtrToWString(const std::vector<unsigned char>& bytes, std::wstring& out) = 0;
  // Appends the conversion of `text` to `out`.
  virtual bool ConvertWStringToCharPtr(const std::wstring& text, std::vector<unsigned char>& out) = 0;
};

// The one implementation. Stateless; usable from any thread.
class StringConverterMinGW : public IStringConverter {
 public:
  StringConverterMinGW(LoggerUnit* parent, const char* name);
  // Invalid UTF-8: a warning, and each byte becomes one character read as a
  // signed 8-bit value.
  std::wstring StringToWString(const std::string& text) override;
  // Unpaired surrogate: a warning, and each character is cut to 8 bits.
  std::string WStringToString(const std::wstring& text) override;
  // Invalid UTF-8: a warning, and `out` is replaced by the bytes read as
  // unsigned values. Always true.
  bool ConvertCharPtrToWString(const std::vector<unsigned char>& bytes, std::wstring& out) override;
  // Unpaired surrogate: a warning, and `out` is replaced by the characters
  // cut to 8 bits. Always true.
  bool ConvertWStringToCharPtr(const std::wstring& text, std::vector<unsigned char>& out) override;
};

// Creates a StringConverterMinGW, registers it as the process-wide converter
// of StringConvert and forwards to it. When creation fails it logs, holds no
// implementation and answers empty strings and false. The implementation is
// shared with the registration, so it lives as long as either needs it.
class StringConverter : public IStringConverter {
 public:
  StringConverter(LoggerUnit* parent, const char* name);
  std::wstring StringToWString(const std::string& text) override;
  std::string WStringToString(const std::wstring& text) override;
  bool ConvertCharPtrToWString(const std::vector<unsigned char>& bytes, std::wstring& out) override;
  bool ConvertWStringToCharPtr(const std::wstring& text, std::vector<unsigned char>& out) override;

  bool HasImplementation() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<IStringConverter> impl_;
};
