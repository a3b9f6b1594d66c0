#include "base/http/http_headers.h"

#include <string>

#include "base/codecs/encoding.h"
#include "base/codecs/masking.h"
#include "base/codecs/utf8_basic.h"
#include "base/http/session.h"

namespace vuri {
namespace {

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool SameName(const StringView& a, const StringView& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a.data()[i]) != AsciiLower(b.data()[i])) return false;
  }
  return true;
}

const wchar_t kHidden[] = L"***";

bool IsAuthorization(const StringView& name) {
  return SameName(name, L"Authorization") || SameName(name, L"Proxy-Authorization");
}

bool IsCookie(const StringView& name) { return SameName(name, L"Cookie") || SameName(name, L"Set-Cookie"); }

// "Bearer abc" -> "Bearer ***"; a value without a scheme -> "***".
std::wstring MaskAuthorization(const StringView& value) {
  const std::wstring text = value.to_string();
  const size_t blank = text.find(L' ');
  if (blank == std::wstring::npos || blank == 0) return kHidden;
  return text.substr(0, blank + 1) + kHidden;
}

// "a=1; b=2" -> "a=***; b=***". Attributes of Set-Cookie are names too and
// keep only their names, which is all a log needs. A value, a piece of a
// Cookie value or the cookie of a Set-Cookie value without the name=value
// form may be the secret itself and is hidden whole.
std::wstring MaskCookies(const StringView& value, bool requestCookie) {
  const std::wstring text = value.to_string();
  if (text.find(L'=') == std::wstring::npos) return kHidden;
  std::wstring out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L';', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring part = text.substr(start, end - start);
    const size_t eq = part.find(L'=');
    if (eq != std::wstring::npos) {
      part = part.substr(0, eq + 1) + kHidden;
    } else if ((requestCookie || start == 0) && part.find_first_not_of(L" \t") != std::wstring::npos) {
      part = part.substr(0, part.find_first_not_of(L" \t")) + kHidden;
    }
    if (!out.empty() || start > 0) out += L';';
    out += part;
    start = end + 1;
  }
  return out;
}

// A session identifier of the library's form has its secret part hashed;
// any other text in the session header is hidden whole.
std::wstring MaskSession(const StringView& value) {
  if (value.size() == 39) return HashSidSecretPart(value);
  return kHidden;
}

void AppendUtf8Strict(const std::wstring& text, std::string& out) {
  StlContainerAllocator<std::string> a(out);
  EncodeString<Encoding::UTF8>(a, text.data(), text.size(), ExceptionThrowPolicy{});
}

void WriteSizedText(bs::AbstractOStream& s, const std::wstring& text) {
  std::string bytes;
  AppendUtf8Strict(text, bytes);
  bs::BinarySerialization<bs::LEB128<unsigned long long>>::ImplSerialize(s, bs::LEB128<unsigned long long>(bytes.size()));
  s.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

std::wstring ReadSizedText(bs::AbstractIStream& s) {
  bs::LEB128<unsigned long long> size;
  bs::BinarySerialization<bs::LEB128<unsigned long long>>::ImplDeserialize(s, size);
  // Taken a piece at a time: memory grows with the bytes really there, not
  // with what a damaged length claims.
  std::string bytes;
  constexpr unsigned long long kPiece = 65536;
  while (bytes.size() < size.value) {
    const size_t done = bytes.size();
    const size_t piece = static_cast<size_t>(std::min<unsigned long long>(kPiece, size.value - done));
    bytes.resize(done + piece);
    s.Read(&bytes[done], static_cast<unsigned long>(piece));
  }
  std::wstring text;
  StlContainerAllocator<std::wstring> a(text);
  DecodeString<Encoding::UTF8>(a, bytes.data(), bytes.size(), ExceptionThrowPolicy{});
  return text;
}

}  // namespace

boost::optional<StringView> HttpHeaders::TryGet(const StringView& name) const {
  for (const auto& header : headers_) {
    if (SameName(StringView(header.first), name)) return StringView(header.second);
  }
  return boost::none;
}

bool HttpHeaders::IsPrivate(const StringView& name) {
  return IsAuthorization(name) || IsCookie(name) || SameName(name, kSessionHeader);
}

std::wstring HttpHeaders::MaskedValue(const StringView& name, const StringView& value) {
  if (IsAuthorization(name)) return MaskAuthorization(value);
  if (IsCookie(name)) return MaskCookies(value, SameName(name, L"Cookie"));
  if (SameName(name, kSessionHeader)) return MaskSession(value);
  return value.to_string();
}

std::wstring HttpHeaders::ToLogString() const {
  std::wstring out;
  for (const auto& header : headers_) {
    if (!out.empty()) out += L'\n';
    out += header.first;
    out += L": ";
    out += MaskedValue(StringView(header.first), StringView(header.second));
  }
  return out;
}

const std::vector<std::pair<StringView, StringView>>& HttpHeaders::ContextKeyTable() {
  static const std::vector<std::pair<StringView, StringView>> table = {
      {StringView(L"SessionId"), StringView(kSessionHeader)},
      {StringView(L"Language"), StringView(L"Accept-Language")},
  };
  return table;
}

boost::optional<StringView> HttpHeaders::HeaderOfContextKey(const StringView& key) {
  for (const auto& entry : ContextKeyTable()) {
    if (entry.first == key) return entry.second;
  }
  return boost::none;
}

boost::optional<StringView> HttpHeaders::ContextKeyOfHeader(const StringView& name) {
  for (const auto& entry : ContextKeyTable()) {
    if (SameName(entry.second, name)) return entry.first;
  }
  return boost::none;
}

void HttpHeaders::AddContextHeaders() {
  for (const auto& entry : ContextKeyTable()) {
    const std::wstring key = entry.first.to_string();
    if (const wchar_t* value = Session::Get(key.c_str())) Add(entry.second.to_string(), value);
  }
}

void Stringify<HttpHeaders>::ToString(const Allocator<wchar_t>& a, const HttpHeaders& headers) {
  a.Write(headers.ToLogString());
}

void Stringify<HttpHeaders>::ToString(const Allocator<char>& a, const HttpHeaders& headers) {
  std::string bytes;
  detail::AppendUtf8Replacing(StringView(headers.ToLogString()), bytes);
  a.Write(bytes);
}

void Serialization<HttpHeaders>::Write(IObjectWriter& writer, const HttpHeaders& headers) {
  writer.BeginArray();
  for (const auto& header : headers.Headers()) {
    writer.BeginArray();
    writer.WriteString(StringView(header.first));
    writer.WriteString(StringView(header.second));
    writer.EndArray();
  }
  writer.EndArray();
}

void Serialization<HttpHeaders>::Read(const IObjectReader& reader, HttpHeaders& headers) {
  auto fail = [] { detail::ThrowParseError(L"Ошибка при разборе заголовков HTTP"); };
  if (reader.GetNodeKind() != IObjectReader::nkARRAY) fail();
  reader.DoIterateArray([&](const IObjectReader& pair) {
    if (pair.GetNodeKind() != IObjectReader::nkARRAY || pair.NumberOfChildItems() != 2) fail();
    std::wstring parts[2];
    for (unsigned long i = 0; i < 2; ++i) {
      pair.DoApplyTo(i, [&](const IObjectReader& text) {
        if (text.GetNodeKind() != IObjectReader::nkSCALAR || text.GetScalarKind() != IObjectReader::skSTRING) fail();
        text.Read(parts[i]);
      });
    }
    headers.Add(std::move(parts[0]), std::move(parts[1]));
  });
}

namespace bs {

AbstractOStream& BinarySerialization<HttpHeaders>::ImplSerialize(AbstractOStream& s, const HttpHeaders& headers,
                                                                 bool) {
  BinarySerialization<LEB128<unsigned long long>>::ImplSerialize(s, LEB128<unsigned long long>(headers.Size()));
  for (const auto& header : headers.Headers()) {
    WriteSizedText(s, header.first);
    WriteSizedText(s, header.second);
  }
  return s;
}

AbstractIStream& BinarySerialization<HttpHeaders>::ImplDeserialize(AbstractIStream& s, HttpHeaders& headers, bool) {
  LEB128<unsigned long long> count;
  BinarySerialization<LEB128<unsigned long long>>::ImplDeserialize(s, count);
  HttpHeaders read;
  for (unsigned long long i = 0; i < count.value; ++i) {
    std::wstring name = ReadSizedText(s);
    std::wstring value = ReadSizedText(s);
    read.Add(std::move(name), std::move(value));
  }
  headers = std::move(read);
  return s;
}

}  // namespace bs
}  // namespace vuri
