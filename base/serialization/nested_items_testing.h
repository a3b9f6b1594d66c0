#pragma once
// Test data shared by the nested record and record-set form tests: small sets
// of items over formats that are equal field by field but never one object.

#include <memory>
#include <string>

#include "base/records/record.h"
#include "base/records/record_set.h"

namespace vuri {
namespace testing {

// A fresh format object each call: equal field by field, never the same
// object.
inline std::shared_ptr<const RecordFormat> ItemFormat() {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"Код", ftInt64, 0);
  format->Add(L"Имя", ftString, 0);
  return format;
}

// `rows` items numbered from `first`, each named after its number.
inline std::shared_ptr<RecordSet> Items(long long first, size_t rows) {
  auto set = std::make_shared<RecordSet>(ItemFormat(), L"");
  for (size_t i = 0; i < rows; ++i) {
    Record& row = set->AddRow();
    row[size_t{0}].Assign(first + static_cast<long long>(i));
    row[size_t{1}].Assign(StringView(L"имя " + std::to_wstring(first + static_cast<long long>(i))));
  }
  return set;
}

// One item with a null name.
inline std::shared_ptr<Record> Item(long long code) {
  auto record = std::make_shared<Record>(ItemFormat());
  (*record)[size_t{0}].Assign(code);
  (*record)[size_t{1}].SetNull();
  return record;
}

}  // namespace testing
}  // namespace vuri
