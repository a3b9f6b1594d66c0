#include "libs/platform-utils/string_operation.h"

#include <vector>

#include "libs/platform-utils/log.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

StringOperation::StringOperation(const char* name) : StringOperation(nullptr, name) {}

StringOperation::StringOperation(LoggerUnit* parent, const char* name)
    : LoggerUnit(parent, name), converter_(this, "StringConverter") {}

bool StringOperation::ConvertStringToWString(const std::string& in, std::wstring& out) const {
  if (in.empty()) {
    PU_LOG(kWarning, L"Cant convert string to wstring");
    return false;
  }
  const std::vector<unsigned char> bytes(in.begin(), in.end());
  return converter_.ConvertCharPtrToWString(bytes, out);
}

std::wstring StringOperation::ConvertStringToWString(const std::string& in) const {
  if (in.empty()) {
    PU_LOG(kWarning, L"Cant convert string to wstring");
    return std::wstring();
  }
  std::wstring out;
  const std::vector<unsigned char> bytes(in.begin(), in.end());
  if (!converter_.ConvertCharPtrToWString(bytes, out)) {
    PU_LOG(kError, L"Ошибка конвертирования ConvertStringToWString().");
  }
  return out;
}

bool StringOperation::ConvertWStringToString(const std::wstring& in, std::string& out) const {
  std::vector<unsigned char> bytes;
  const bool ok = converter_.ConvertWStringToCharPtr(in, bytes);
  out.assign(bytes.begin(), bytes.end());
  return ok;
}

std::string StringOperation::ConvertWStringToString(const std::wstring& in) const {
  std::vector<unsigned char> bytes;
  if (!converter_.ConvertWStringToCharPtr(in, bytes)) {
    PU_LOG(kError, L"Ошибка конвертирования ConvertWStringToString().");
  }
  return std::string(bytes.begin(), bytes.end());
}

bool StringOperation::UrlDecode(const std::string& in, std::string& out) const {
  if (in.empty()) return false;
  std::string decoded;
  decoded.reserve(in.size());
  std::size_t r = 0;
  while (r + 2 < in.size()) {
    const int high = HexValue(in[r + 1]);
    const int low = HexValue(in[r + 2]);
    if (in[r] == '%' && high >= 0 && low >= 0) {
      decoded.push_back(static_cast<char>(high * 16 + low));
      r += 3;
    } else {
      decoded.push_back(in[r]);
      r += 1;
    }
  }
  decoded.append(in, r, std::string::npos);
  out = std::move(decoded);
  return true;
}

bool StringOperation::RemoveTrailingNulls(std::wstring& text) const {
  if (text.empty()) return false;
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return true;
}
