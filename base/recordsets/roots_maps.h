#pragma once

// The roots record sets of multi-root navigation requests and results, and
// the maps they are built from and read into. A roots set has one row per
// root: "id" (text, 64-bit integer or object identifier; NULL for an empty
// key) and a column holding that root's own value (a Navigation in "nav", a
// NavigationResult in "nav_result"). Internal to the library.

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/fields/object_id.h"
#include "base/records/record_set.h"

namespace vuri {
namespace dbi {
namespace root_sets {

// "id" set from a key: text, integer or object identifier; an empty
// optional leaves the field NULL.
void SetId(IField& id, const std::optional<std::wstring>& key);
void SetId(IField& id, const std::optional<long long>& key);
void SetId(IField& id, const ObjectId& key);

// "id" read as text: empty when NULL; a dynamic value's string when it holds
// one, otherwise its text; any other field by its text.
std::optional<std::wstring> TextId(const IField& id);

// A roots set of "id" (of `id_type`) and the value column `value_name` (of
// `value_type`), one row per entry in map order.
template <class Key, class Value>
RecordSet OfMap(const std::map<Key, Value>& map, FieldType id_type, const wchar_t* value_name,
                FieldType value_type) {
  auto format = CreateRecordFormat();
  format->Add(L"id", id_type, 0);
  format->Add(value_name, value_type, 0);
  RecordSet set(format, std::wstring());
  for (const auto& entry : map) {
    Record& row = set.AddRow();
    SetId(row[size_t{0}], entry.first);
    row[size_t{1}].As<Value>().Set(entry.second);
  }
  return set;
}

// The map of a roots set: keys read from "id" by `key_of`, values from the
// column `value_name` (the field errors of a NULL or mistyped cell pass on);
// the first row of a repeated key wins.
template <class Key, class Value, class KeyOf>
std::map<Key, Value> ToMap(const RecordSet& roots, const wchar_t* value_name, KeyOf key_of) {
  std::map<Key, Value> map;
  const RecordFormat& format = *roots.Format();
  const size_t id = format.TestName(L"id");
  const size_t value = format.TestName(value_name);
  for (size_t i = 0; i < roots.Size(); ++i) {
    const Record& row = roots.Row(i);
    Key key = key_of(row[id]);
    if (map.count(key) == 0) map.emplace(std::move(key), row[value].template Ref<Value>());
  }
  return map;
}

}  // namespace root_sets
}  // namespace dbi
}  // namespace vuri
