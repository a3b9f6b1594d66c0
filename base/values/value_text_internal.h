#pragma once

// Helpers of the value text form shared inside the library (not exported).

#include <cstdint>
#include <memory>
#include <string>

#include "base/strings/string_view.h"
#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"

namespace vuri {

// Direct access to the blocks for the readers, which fill a container aside
// and swap it in.
struct ValueAccess {
  // AnyValue::Type without a call: the writers ask it of every value.
  static AnyValue::ValueType Kind(const AnyValue& v) noexcept {
    return v.value_.valueless_by_exception() ? AnyValue::ValueType::Unknown
                                             : static_cast<AnyValue::ValueType>(v.value_.index());
  }
  static MixedArray::Elements& Items(MixedArray& a) { return a.OwnBlock().items; }
  static HashTable::Map& Entries(HashTable& t) { return t.OwnBlock().entries; }
  // Makes `v` an array or object holding the elements or entries, which are
  // taken over, without copying a handle on the way.
  static void SetArray(AnyValue& v, MixedArray::Elements& items) {
    auto array = std::make_shared<MixedArray>();
    Items(*array).swap(items);
    v.value_ = std::move(array);
  }
  static void SetObject(AnyValue& v, HashTable::Map& entries) {
    auto table = std::make_shared<HashTable>();
    Entries(*table).swap(entries);
    v.value_ = std::move(table);
  }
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
