#pragma once

// vuri::XmlInfo: the value of the XML field type (code 35), an XML document
// held as wide text. Every operation that sets the text afterwards makes
// sure the document has an XML declaration naming its encoding
// (AppendHeader). A plain value: used by one thread at a time.

#include <iosfwd>
#include <string>
#include <utility>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/destringify.h"
#include "base/strings/stringify.h"

namespace vuri {

class VURI_EXPORT XmlInfo {
 public:
  XmlInfo() = default;
  explicit XmlInfo(std::wstring text) : text_(std::move(text)) { AppendHeader(); }
  explicit XmlInfo(const wchar_t* text) : text_(text) { AppendHeader(); }

  XmlInfo& operator=(const std::wstring& text);
  XmlInfo& operator=(const wchar_t* text);

  bool operator==(const XmlInfo& o) const { return text_ == o.text_; }
  bool operator!=(const XmlInfo& o) const { return text_ != o.text_; }

  operator const std::wstring&() const noexcept { return text_; }  // NOLINT
  // A change made through this reference is not followed by AppendHeader.
  operator std::wstring&() noexcept { return text_; }  // NOLINT
  const std::wstring& Text() const noexcept { return text_; }

  // Without a declaration, inserts <?xml version="1.0"
  // encoding="windows-1251"?> in front; with one that names no encoding,
  // adds the encoding attribute (utf-8 after a byte-order mark read as
  // three characters, windows-1251 otherwise). Empty text stays empty.
  void AppendHeader();

 private:
  std::wstring text_;
};

template <>
struct Stringify<XmlInfo> {
  static void ToString(const Allocator<wchar_t>& a, const XmlInfo& x) { a.Write(x.Text()); }
};

template <>
struct DeStringify<XmlInfo> {
  static XmlInfo FromString(const StringView& text) { return XmlInfo(text.to_string()); }
};

// The byte forms are CP1251 (strict); the inputs take the whole rest of
// the stream.
VURI_EXPORT std::wostream& operator<<(std::wostream& out, const XmlInfo& x);
VURI_EXPORT std::ostream& operator<<(std::ostream& out, const XmlInfo& x);
VURI_EXPORT std::wistream& operator>>(std::wistream& in, XmlInfo& x);
VURI_EXPORT std::istream& operator>>(std::istream& in, XmlInfo& x);

}  // namespace vuri
