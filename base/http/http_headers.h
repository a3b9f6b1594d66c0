#pragma once

// vuri::HttpHeaders: the headers of an HTTP message in the order they were
// added; names compare without regard to ASCII case. A plain value: used by
// one thread at a time.
//
// Private headers (Authorization, Proxy-Authorization, Cookie, Set-Cookie
// and the session header) never reach a log in clear: the text form that
// logging uses (Stringify<HttpHeaders>, ToLogString) masks their values.
//
// Forms: the object form is an array of [name, value] pairs in order; the
// binary form is the pair count, then each name and value, all as LEB128
// lengths followed by UTF-8 bytes.

#include <string>
#include <utility>
#include <vector>

#include <boost/optional.hpp>

#include "base/export.h"
#include "base/serialization/binary_stream.h"
#include "base/serialization/object_reader.h"
#include "base/strings/allocator.h"
#include "base/strings/string_view.h"
#include "base/strings/stringify.h"

namespace vuri {

class VURI_EXPORT HttpHeaders {
 public:
  using Header = std::pair<std::wstring, std::wstring>;

  // The header that carries the session identifier of a call.
  static constexpr const wchar_t* kSessionHeader = L"X-SessionID";

  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<Header> headers) : headers_(headers) {}

  // Appends a header; an earlier header of the same name stays first.
  void Add(std::wstring name, std::wstring value) { headers_.emplace_back(std::move(name), std::move(value)); }

  // The value of the first header named `name`, or none. The view lives as
  // long as the headers are not changed.
  boost::optional<StringView> TryGet(const StringView& name) const;
  // TryGet of "Content-Type".
  boost::optional<StringView> ContentType() const { return TryGet(L"Content-Type"); }

  size_t Size() const noexcept { return headers_.size(); }
  const std::vector<Header>& Headers() const noexcept { return headers_; }
  bool operator==(const HttpHeaders& other) const { return headers_ == other.headers_; }
  bool operator!=(const HttpHeaders& other) const { return headers_ != other.headers_; }

  // "Name: value" lines joined by "\n", private values masked.
  std::wstring ToLogString() const;

  // Whether `name` is a private header.
  static bool IsPrivate(const StringView& name);
  // The form of a header's value that may be logged: the credentials of an
  // authorisation hidden after its scheme ("Bearer ***"), cookie values
  // hidden after their names ("a=***; b=***"), the secret part of a session
  // identifier hashed; values of other headers unchanged.
  static std::wstring MaskedValue(const StringView& name, const StringView& value);

  // The call-context keys (Session) that travel as headers, with their
  // header names, in a fixed order.
  static const std::vector<std::pair<StringView, StringView>>& ContextKeyTable();
  // The header name of a context key, or none (exact key match).
  static boost::optional<StringView> HeaderOfContextKey(const StringView& key);
  // The context key of a header name (ASCII case ignored), or none.
  static boost::optional<StringView> ContextKeyOfHeader(const StringView& name);
  // Appends a header for every key of the table that the calling context
  // holds a value for (Session::Get).
  void AddContextHeaders();

 private:
  std::vector<Header> headers_;
};

template <>
struct VURI_EXPORT Stringify<HttpHeaders> {
  static void ToString(const Allocator<wchar_t>& a, const HttpHeaders& headers);
  static void ToString(const Allocator<char>& a, const HttpHeaders& headers);
};

template <>
struct VURI_EXPORT Serialization<HttpHeaders> {
  static void Write(IObjectWriter& writer, const HttpHeaders& headers);
  // Appends the pairs; anything but an array of two-text arrays raises
  // RPCObjectParseException "Ошибка при разборе заголовков HTTP".
  static void Read(const IObjectReader& reader, HttpHeaders& headers);
};

namespace bs {
template <>
struct VURI_EXPORT BinarySerialization<HttpHeaders> {
  static AbstractOStream& ImplSerialize(AbstractOStream& s, const HttpHeaders& headers, bool = false);
  // Replaces the headers. Lengths beyond what the stream holds fail as the
  // stream's Read does; invalid UTF-8 throws.
  static AbstractIStream& ImplDeserialize(AbstractIStream& s, HttpHeaders& headers, bool = false);
};
}  // namespace bs

}  // namespace vuri
