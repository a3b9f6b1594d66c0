#include "base/fields/value_types.h"

#include "base/recordsets/roots_maps.h"

#include "base/strings/allocator.h"
#include "base/values/any_value.h"

namespace vuri {
namespace dbi {
namespace root_sets {

void SetId(IField& id, const std::optional<std::wstring>& key) {
  if (key) id.Assign(StringView(*key));
}

void SetId(IField& id, const std::optional<long long>& key) {
  if (key) id.Assign(*key);
}

void SetId(IField& id, const ObjectId& key) { id.As<ObjectId>().Set(key); }

std::optional<std::wstring> TextId(const IField& id) {
  if (id.IsNull()) return std::nullopt;
  if (id.Type() == ftAnyValue) {
    const AnyValue& value = id.Ref<AnyValue>();
    if (value.Type() == AnyValue::ValueType::Text) return value.TextRef();
    std::wstring text;
    StlContainerAllocator<std::wstring> sink(text);
    value.ToStringWithIndent(sink, 0, 0);
    return text;
  }
  return id.To<std::wstring>();
}

}  // namespace root_sets
}  // namespace dbi
}  // namespace vuri
