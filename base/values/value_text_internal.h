#pragma once

// Helpers of the value text form shared inside the library (not exported).

#include <cstdint>
#include <string>

#include "base/strings/string_view.h"
#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"

namespace vuri {

// Direct access to the blocks for the readers, which fill a container aside
// and swap it in.
struct ValueAccess {
  static MixedArray::Elements& Items(MixedArray& a) { return a.OwnBlock().items; }
  static HashTable::Map& Entries(HashTable& t) { return t.OwnBlock().entries; }
};

namespace values_detail {

// Error reports quote at most this many characters on either side of the
// position: the texts read carry settings such as passwords.
constexpr uint64_t kExcerptRadius = 8;

// The characters around `pos`, with "…" where the text goes on.
std::wstring Excerpt(StringView text, uint64_t pos);
// The complete report: the excerpt, the position, `kind` and the detail.
std::wstring ErrorMessage(const wchar_t* kind, StringView text, uint64_t pos, const wchar_t* detail);

}  // namespace values_detail
}  // namespace vuri
