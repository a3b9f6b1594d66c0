#pragma once

// vuri::SmallIndexArray: the composite key of one row: references to the
// row's key fields in key order, compared field by field with IField::Less
// (values before null fields). Keys of up to five fields are held inline;
// longer keys make one allocation. A key holds no values: it is valid while
// its row lives and the row's field list is unchanged.

#include <cstddef>
#include <memory>
#include <vector>

#include "base/export.h"
#include "base/records/record.h"

namespace vuri {

class VURI_EXPORT SmallIndexArray {
 public:
  static constexpr size_t kInline = 5;

  // Element i is the row's field at indexes[i] (checked as Record's const
  // field access checks it).
  SmallIndexArray(const Record& row, const std::vector<size_t>& indexes);
  SmallIndexArray(const SmallIndexArray& other) noexcept;
  SmallIndexArray& operator=(const SmallIndexArray&) = delete;
  ~SmallIndexArray();

  size_t Count() const noexcept { return count_; }
  bool IsInline() const noexcept { return heap_ == nullptr; }
  const IField& operator[](size_t i) const noexcept { return *Items()[i]; }
  // Keys of one grouping have one count; the loop runs over this key's.
  bool operator<(const SmallIndexArray& other) const;

 private:
  const IField* const* Items() const noexcept { return heap_ ? heap_.get() : inline_; }

  size_t count_;
  const IField* inline_[kInline] = {};
  std::unique_ptr<const IField*[]> heap_;
  size_t heap_capacity_ = 0;
};

}  // namespace vuri
