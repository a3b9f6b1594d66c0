#include "base/system/system_exception.h"

#include <cerrno>

#include "base/codecs/throw_helpers.h"

namespace vuri {
namespace detail {

void ThrowSystemError(const std::wstring& message) { ThrowError(-1, message); }

std::wstring FormatOne(const std::wstring& pattern, const std::wstring& argument) {
  std::wstring out;
  out.reserve(pattern.size() + argument.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == L'%') {
      if (pattern.compare(i, 3, L"%1%") == 0) {
        out += argument;
        i += 2;
        continue;
      }
      if (pattern.compare(i, 2, L"%%") == 0) {
        out += L'%';
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

std::wstring SysErrorText(int error_number) {
  errno = error_number;
  return GetSysErrorMsg();
}

void LogSystemError(const std::wstring& message) { LogErrorBeforeThrow(message); }

std::string WideToUtf8(StringView text, char replacement) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    const auto c = static_cast<unsigned long>(static_cast<unsigned int>(wc));
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c <= 0xDFFF) {
        out += replacement;
        continue;
      }
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += replacement;
    }
  }
  return out;
}

std::wstring Utf8ToWide(const std::string& bytes, wchar_t replacement) {
  std::wstring out;
  out.reserve(bytes.size());
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    size_t length = 0;
    unsigned long c = 0;
    unsigned long min = 0;
    if (b0 < 0x80) {
      out += static_cast<wchar_t>(b0);
      ++i;
      continue;
    } else if ((b0 & 0xE0) == 0xC0) {
      length = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      length = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      length = 4, c = b0 & 0x07, min = 0x10000;
    } else {
      out += replacement;
      ++i;
      continue;
    }
    size_t j = 1;
    for (; j < length && i + j < n; ++j) {
      const auto b = static_cast<unsigned char>(bytes[i + j]);
      if ((b & 0xC0) != 0x80) break;
      c = (c << 6) | (b & 0x3F);
    }
    if (j != length || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += replacement;
      i += j;  // skip the lead byte and the continuation bytes that belonged to it
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += length;
  }
  return out;
}

}  // namespace detail
}  // namespace vuri
