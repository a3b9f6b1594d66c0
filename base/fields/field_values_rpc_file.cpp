// Field values of files passed to and from remote calls: the file is held
// as is (its content stream shared with every copy); the text names its
// size only, the byte stream carries the content.

#include "base/fields/value_types.h"  // first: see the header

#include <istream>
#include <iterator>
#include <ostream>

#include "base/fields/field_value_impl.h"
#include "base/fields/field_values.h"
#include "base/fields/text_codec.h"
#include "base/http/rpc_file.h"
#include "base/strings/stream_read.h"

namespace vuri {
namespace detail {

template <>
std::wstring FieldText(const RpcFile& value) {
  return L"Файл размером " + std::to_wstring(value.GetSize()) + L" байт";
}

// Every byte left in the content stream, from its present position; a file
// without a stream writes nothing.
template <>
void WriteFieldBytes(std::ostream& out, const RpcFile& value) {
  const std::shared_ptr<std::istream>& content = value.GetStream();
  if (!content) return;
  char block[4096];
  while (content->read(block, sizeof block), content->gcount() > 0) {
    out.write(block, content->gcount());
  }
}

// The whole rest of the stream becomes the file's content, in memory.
template <>
void ReadFieldBytes(std::istream& in, RpcFile& value) {
  std::string bytes;
  ReadAllFromStreamIntoString(in, bytes);
  value.FromBytes(bytes);
}

// The rest of the wide stream, as UTF-8, becomes the content.
template <>
void ReadFieldWide(std::wistream& in, RpcFile& value) {
  const std::wstring text{std::istreambuf_iterator<wchar_t>(in), std::istreambuf_iterator<wchar_t>()};
  value.FromBytes(EncodeStrict(text, Encoding::UTF8));
}

// Same descriptive texts, size and content stream object; the bytes
// themselves are not compared.
template <>
bool FieldValueEqual(const RpcFile& a, const RpcFile& b) {
  return a.GetName() == b.GetName() && a.GetSize() == b.GetSize() && a.GetStream() == b.GetStream() &&
         a.GetContentType() == b.GetContentType() && a.GetContentDisposition() == b.GetContentDisposition() &&
         a.GetEtag() == b.GetEtag();
}

template <>
bool FieldValueLess(const RpcFile&, const RpcFile&) {
  ThrowNoComparison();
}

}  // namespace detail

template <>
void FieldValue<RpcFile>::FromString(const StringView&) {
  detail::ThrowFromStringRefused(L"RpcFile");
}

template class FieldValue<RpcFile>;

}  // namespace vuri
