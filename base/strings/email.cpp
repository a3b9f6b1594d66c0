#include "base/strings/email.h"

namespace vuri {

namespace {

bool IsAddressChar(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
         c == L'.' || c == L'_' || (c >= 0x410 && c <= 0x44F);
}

bool CheckPart(const wchar_t* p, size_t n) {
  for (size_t i = 0; i < n && p[i] != 0; ++i)
    if (!IsAddressChar(p[i])) return false;
  return true;
}

}  // namespace

bool email_validate(const std::wstring& text) {
  constexpr size_t kMaxPart = 255;
  if (text.empty()) return false;
  size_t at = std::wstring::npos;
  size_t part_length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'@') {
      if (at != std::wstring::npos || i == 0) return false;
      at = i;
      part_length = 0;
      continue;
    }
    if (++part_length > kMaxPart) return false;
  }
  if (at == std::wstring::npos) return false;
  return CheckPart(text.data(), at) && CheckPart(text.data() + at + 1, text.size() - at - 1);
}

}  // namespace vuri
