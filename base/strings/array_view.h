#pragma once

// vuri::ArrayView: a read-only window onto a contiguous run of elements
// (pointer and count) with checked element access. It owns nothing and is
// valid only while the storage it looks at lives.

#include <cstddef>
#include <cstdint>

#include "base/export.h"

namespace vuri {
namespace detail {
// Throws vuri::Exception with `message`; kept out of line so that the view
// headers need not include the exception family.
[[noreturn]] VURI_EXPORT void ThrowViewError(const wchar_t* message);
}  // namespace detail

template <class T>
class ArrayView {
 public:
  using value_type = T;
  using size_type = uint64_t;
  using const_iterator = T*;
  using iterator = T*;

  constexpr ArrayView() noexcept = default;
  constexpr ArrayView(T* data, size_type size) noexcept : data_(data), size_(size) {}

  constexpr T* data() const noexcept { return data_; }
  constexpr size_type size() const noexcept { return size_; }
  constexpr size_type length() const noexcept { return size_; }
  constexpr bool empty() const noexcept { return size_ == 0; }
  constexpr T* begin() const noexcept { return data_; }
  constexpr T* end() const noexcept { return data_ + size_; }

  // Checked access: an index not below the size throws vuri::Exception.
  T& operator[](size_type i) const {
    if (i >= size_) detail::ThrowViewError(L"ArrayView::operator[]: Index out of range");
    return data_[i];
  }
  T& front() const {
    if (size_ == 0) detail::ThrowViewError(L"ArrayView::front: data is empty");
    return data_[0];
  }
  T& back() const {
    if (size_ == 0) detail::ThrowViewError(L"ArrayView::back: data is empty");
    return data_[size_ - 1];
  }

 protected:
  T* data_ = nullptr;
  size_type size_ = 0;
};

}  // namespace vuri
