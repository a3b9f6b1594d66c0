#include "libs/platform-utils/string_converter.h"

#include <cstdint>
#include <exception>
#include <iterator>

#include <utf8.h>

#include "libs/platform-utils/log.h"
#include "libs/platform-utils/platform_wrapper.h"
#include "libs/platform-utils/string_convert.h"

namespace {

// Appends the UTF-16 units of the UTF-8 bytes in [begin, end); throws
// utf8::exception at the first invalid sequence.
template <class It>
void AppendUtf16Units(It begin, It end, std::wstring& out) {
  while (begin != end) {
    const std::uint32_t c = utf8::next(begin, end);
    if (c < 0x10000) {
      out.push_back(static_cast<wchar_t>(c));
    } else {
      out.push_back(static_cast<wchar_t>(0xD7C0 + (c >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 | (c & 0x3FF)));
    }
  }
}

// Appends the UTF-8 form of the wide characters taken as UTF-16 units; throws
// utf8::exception at an unpaired surrogate.
template <class Out>
void AppendUtf8(const std::wstring& text, Out out) {
  std::u16string units;
  units.reserve(text.size());
  for (wchar_t c : text) units.push_back(static_cast<char16_t>(static_cast<std::uint32_t>(c) & 0xFFFF));
  utf8::utf16to8(units.begin(), units.end(), out);
}

}  // namespace

StringConverterMinGW::StringConverterMinGW(LoggerUnit* parent, const char* name) : LoggerUnit(parent, name) {}

std::wstring StringConverterMinGW::StringToWString(const std::string& text) {
  std::wstring result;
  try {
    AppendUtf16Units(text.begin(), text.end(), result);
  } catch (const utf8::exception&) {
    PU_LOG(kWarning, L"Cant convert utf8 into utf16");
    result.clear();
    for (char c : text) result.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
  }
  return result;
}

bool StringConverterMinGW::ConvertCharPtrToWString(const std::vector<unsigned char>& bytes, std::wstring& out) {
  if (bytes.empty()) return true;
  try {
    AppendUtf16Units(bytes.begin(), bytes.end(), out);
  } catch (const utf8::exception&) {
    PU_LOG(kWarning, L"Cant convert utf8 into utf16");
    out.assign(bytes.begin(), bytes.end());
  }
  return true;
}

std::string StringConverterMinGW::WStringToString(const std::wstring& text) {
  std::string result;
  try {
    AppendUtf8(text, std::back_inserter(result));
  } catch (const utf8::exception&) {
    PU_LOG(kWarning, L"Cant convert utf16 into utf8");
    result.clear();
    for (wchar_t c : text) result.push_back(static_cast<char>(static_cast<std::uint32_t>(c) & 0xFF));
  }
  return result;
}

bool StringConverterMinGW::ConvertWStringToCharPtr(const std::wstring& text, std::vector<unsigned char>& out) {
  if (text.empty()) return true;
  try {
    std::string bytes;
    AppendUtf8(text, std::back_inserter(bytes));
    out.insert(out.end(), bytes.begin(), bytes.end());
  } catch (const utf8::exception&) {
    PU_LOG(kWarning, L"Cant convert utf16 into utf8");
    out.clear();
    for (wchar_t c : text) out.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(c) & 0xFF));
  }
  return true;
}

StringConverter::StringConverter(LoggerUnit* parent, const char* name) : LoggerUnit(parent, name) {
  impl_ = platform_utils::CreateImplementation<std::shared_ptr<IStringConverter>>(
      "StringConverter", "StringConverterMinGW", __PRETTY_FUNCTION__,
      [this] { return std::make_shared<StringConverterMinGW>(this, "StringConverterMinGW"); });
  if (impl_) StringConvert::SetConverter(impl_);
}

std::wstring StringConverter::StringToWString(const std::string& text) {
  return impl_ ? impl_->StringToWString(text) : std::wstring();
}

std::string StringConverter::WStringToString(const std::wstring& text) {
  return impl_ ? impl_->WStringToString(text) : std::string();
}

bool StringConverter::ConvertCharPtrToWString(const std::vector<unsigned char>& bytes, std::wstring& out) {
  return impl_ ? impl_->ConvertCharPtrToWString(bytes, out) : false;
}

bool StringConverter::ConvertWStringToCharPtr(const std::wstring& text, std::vector<unsigned char>& out) {
  return impl_ ? impl_->ConvertWStringToCharPtr(text, out) : false;
}
