#pragma once

// vuri::detail::FieldArray: the fields of a record's storage (Record::Data).
//
// A growable array of Field that starts in room its owner lends it (the tail
// of the owner's own allocation, so that a record's fields, values and
// bookkeeping take one allocation) and moves to the heap only when it has to
// grow past that room. Elements are moved, never copied; like a vector, a
// change of the element count may move them (references to them end).
// Used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <new>

#include "base/export.h"
#include "base/records/field_impl.h"

namespace vuri {
namespace detail {

struct ValueStep;

class VURI_EXPORT FieldArray {
 public:
  FieldArray() : capacity_(0), on_heap_(0) {}
  FieldArray(const FieldArray&) = delete;
  FieldArray& operator=(const FieldArray&) = delete;
  // Inline: the array of a record's storage has ended its fields already
  // and lies in lent room, so that its end takes a test.
  ~FieldArray() {
    if (size_ != 0 || on_heap_) EndSlow();
  }

  // Lends the array room for `capacity` fields at `room` (aligned for Field,
  // owned by the caller and outliving the array). Only for an empty array
  // that holds no room yet.
  void UseRoom(void* room, size_t capacity) noexcept {
    items_ = static_cast<Field*>(room);
    capacity_ = static_cast<uint32_t>(capacity) & 0x7FFFFFFFu;
    on_heap_ = 0;
  }

  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  size_t capacity() const noexcept { return capacity_; }
  Field& operator[](size_t i) noexcept { return items_[i]; }
  const Field& operator[](size_t i) const noexcept { return items_[i]; }
  Field* begin() noexcept { return items_; }
  Field* end() noexcept { return items_ + size_; }
  const Field* begin() const noexcept { return items_; }
  const Field* end() const noexcept { return items_ + size_; }
  Field& back() noexcept { return items_[size_ - 1]; }

  // Room for `n` fields (on the heap when the current room is smaller).
  void reserve(size_t n) {
    if (n > capacity_) Reserve(n);
  }
  // A new empty field at the end.
  Field& emplace_back() {
    if (size_ == capacity_) Grow();
    Field* field = new (items_ + size_) Field();
    ++size_;
    return *field;
  }
  // The same within the room reserved (size() < capacity()).
  template <class... Args>
  Field& emplace_back_in_room(Args&&... args) noexcept {
    Field* field = new (items_ + size_) Field(static_cast<Args&&>(args)...);
    ++size_;
    return *field;
  }
  void push_back(Field&& field);
  // Sets the count to `n` after the caller built the fields up to it at
  // end() within the room reserved (n <= capacity()).
  void set_size_in_room(size_t n) noexcept { size_ = static_cast<uint32_t>(n); }
  // Removes the field at `position`; later fields move down one place.
  // Returns the position of the field that followed it.
  Field* erase(Field* position) noexcept;
  // Ends every field; the room stays.
  void clear() noexcept;
  // The same for fields laid out by `steps` (one per field; Field::EndFields).
  void clear(const ValueStep* steps) noexcept {
    Field::EndFields(items_, size_, steps);
    size_ = 0;
  }

 private:
  void Grow();
  // The destructor for fields left or room on the heap.
  void EndSlow() noexcept;
  // reserve for more than the capacity.
  void Reserve(size_t n);

  // Sixteen bytes: a record's storage holds one per record.
  Field* items_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ : 31;
  uint32_t on_heap_ : 1;
};

}  // namespace detail
}  // namespace vuri
