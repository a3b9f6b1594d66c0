#include "base/fields/value_types.h"

#include "base/records/small_index_array.h"

#include <algorithm>

namespace vuri {

SmallIndexArray::SmallIndexArray(const Record& row, const std::vector<size_t>& indexes) : count_(indexes.size()) {
  const IField** items = inline_;
  if (count_ > kInline) {
    heap_.reset(new const IField*[count_]);
    heap_capacity_ = count_;
    items = heap_.get();
  }
  for (size_t i = 0; i < count_; ++i) items[i] = &row[indexes[i]];
}

SmallIndexArray::SmallIndexArray(const SmallIndexArray& other) noexcept : count_(other.count_) {
  if (other.heap_) {
    heap_.reset(new const IField*[count_]);
    heap_capacity_ = count_;
    std::copy(other.heap_.get(), other.heap_.get() + count_, heap_.get());
  } else {
    std::copy(other.inline_, other.inline_ + kInline, inline_);
  }
}

SmallIndexArray::~SmallIndexArray() = default;

bool SmallIndexArray::operator<(const SmallIndexArray& other) const {
  const IField* const* a = Items();
  const IField* const* b = other.Items();
  for (size_t i = 0; i < count_; ++i) {
    if (a[i]->Less(*b[i])) return true;
    if (b[i]->Less(*a[i])) return false;
  }
  return false;
}

}  // namespace vuri
