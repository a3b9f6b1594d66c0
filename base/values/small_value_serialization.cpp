#include "base/values/small_value_serialization.h"

#include <cstdint>

#include "base/values/string_serialization.h"

namespace vuri {
namespace bs {

AbstractOStream& BinarySerialization<TriFlags>::ImplSerialize(AbstractOStream& out, const TriFlags& flags, bool) {
  WriteLE<uint64_t>(out, flags.Word());
  return out;
}

AbstractIStream& BinarySerialization<TriFlags>::ImplDeserialize(AbstractIStream& in, TriFlags& flags, bool) {
  flags.SetWord(ReadLE<uint64_t>(in));
  return in;
}

AbstractOStream& BinarySerialization<dbi::ColumnSortParameters>::ImplSerialize(
    AbstractOStream& out, const dbi::ColumnSortParameters& entry, bool narrow) {
  BinarySerialization<std::wstring>::ImplSerialize(out, entry.n, narrow);
  WriteLE<int32_t>(out, entry.o);
  WriteLE<int32_t>(out, entry.l);
  return out;
}

AbstractIStream& BinarySerialization<dbi::ColumnSortParameters>::ImplDeserialize(
    AbstractIStream& in, dbi::ColumnSortParameters& entry, bool narrow) {
  BinarySerialization<std::wstring>::ImplDeserialize(in, entry.n, narrow);
  entry.o = ReadLE<int32_t>(in);
  entry.l = ReadLE<int32_t>(in);
  return in;
}

}  // namespace bs
}  // namespace vuri
