#pragma once

// Binary forms of the small value types on the library's binary streams:
// three-state flags as their 64-bit word (8 bytes, little-endian), and a sort
// list entry as its column name (a wide text, string_serialization.h; the
// `narrow` flag goes to it) followed by its two flags as 32-bit little-endian
// integers. A short stream throws the stream's error; a sort entry keeps the
// fields read before the failure.

#include "base/export.h"
#include "base/fields/sort_list.h"
#include "base/fields/tri_flags.h"
#include "base/serialization/binary_stream.h"

namespace vuri {
namespace bs {

template <>
struct VURI_EXPORT BinarySerialization<TriFlags> {
  static AbstractOStream& ImplSerialize(AbstractOStream& out, const TriFlags& flags, bool narrow = false);
  static AbstractIStream& ImplDeserialize(AbstractIStream& in, TriFlags& flags, bool narrow = false);
};

template <>
struct VURI_EXPORT BinarySerialization<dbi::ColumnSortParameters> {
  static AbstractOStream& ImplSerialize(AbstractOStream& out, const dbi::ColumnSortParameters& entry,
                                        bool narrow = false);
  static AbstractIStream& ImplDeserialize(AbstractIStream& in, dbi::ColumnSortParameters& entry,
                                          bool narrow = false);
};

}  // namespace bs
}  // namespace vuri
