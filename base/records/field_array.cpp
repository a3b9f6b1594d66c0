#include "base/fields/value_types.h"

#include "base/records/field_array.h"

#include <new>
#include <stdexcept>
#include <utility>

namespace vuri {
namespace detail {
namespace {

constexpr uint32_t kMaxCapacity = 0x7FFFFFFFu;

}  // namespace

void FieldArray::EndSlow() noexcept {
  if (size_ != 0) clear();
  if (on_heap_) ::operator delete(items_);
}

void FieldArray::Reserve(size_t n) {
  if (n > kMaxCapacity) throw std::length_error("too many fields in a record");
  Field* moved = static_cast<Field*>(::operator new(n * sizeof(Field)));
  for (size_t i = 0; i < size_; ++i) {
    new (moved + i) Field(std::move(items_[i]));
    items_[i].~Field();
  }
  if (on_heap_) ::operator delete(items_);
  items_ = moved;
  capacity_ = static_cast<uint32_t>(n);
  on_heap_ = 1;
}

void FieldArray::Grow() { Reserve(capacity_ == 0 ? 4 : capacity_ * 2); }

void FieldArray::push_back(Field&& field) {
  if (size_ == capacity_) Grow();
  new (items_ + size_) Field(std::move(field));
  ++size_;
}

Field* FieldArray::erase(Field* position) noexcept {
  Field* last = items_ + size_ - 1;
  for (Field* p = position; p != last; ++p) *p = std::move(*(p + 1));
  last->~Field();
  --size_;
  return position;
}

// Out of line: the destructor of an emptied array stays a few instructions.
[[gnu::noinline]] void FieldArray::clear() noexcept {
  // In order, as a vector ends its elements.
  for (size_t i = 0; i < size_; ++i) items_[i].~Field();
  size_ = 0;
}

}  // namespace detail
}  // namespace vuri
