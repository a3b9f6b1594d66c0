#include "base/http/http_headers.h"

namespace vuri {
namespace {

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool SameName(const std::wstring& a, const StringView& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b.data()[i])) return false;
  }
  return true;
}

}  // namespace

boost::optional<StringView> HttpHeaders::TryGet(const StringView& name) const {
  for (const auto& header : headers_) {
    if (SameName(header.first, name)) return StringView(header.second);
  }
  return boost::none;
}

}  // namespace vuri
