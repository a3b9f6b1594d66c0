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
  return value.ToString(Encoding::UTF8);
}

// Every byte left in the content stream, from its present position.
template <>
void WriteFieldBytes(std::ostream& out, const RpcFile& value) {
  out << value;
}

// The whole rest of the stream becomes the file's content, in memory.
template <>
void ReadFieldBytes(std::istream& in, RpcFile& value) {
  in >> value;
}

// The rest of the wide stream, as UTF-8, becomes the content.
template <>
void ReadFieldWide(std::wistream& in, RpcFile& value) {
  in >> value;
}

template <>
bool FieldValueEqual(const RpcFile& a, const RpcFile& b) {
  return a.Equal(b);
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
