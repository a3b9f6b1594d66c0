#pragma once

// Owning, always terminated strings whose text stays in an inline buffer of
// N characters until it outgrows it; then it lives in a heap block of exactly
// the needed size (no geometric growth: every growing operation allocates
// once). Bad positions throw vuri::Exception "StackString: out of range" and
// change nothing; an allocation failure leaves the string as it was.
//
//   vuri::StackString<N>            wide (wchar_t)
//   vuri::BinaryStackString<N>      8-bit (char)
//   vuri::BasicStackString<C, N>    either

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "base/export.h"

namespace vuri {
namespace detail {

template <class CharT>
class VURI_EXPORT BasicString {
 public:
  using value_type = CharT;
  using size_type = uint64_t;
  using difference_type = std::ptrdiff_t;
  using reference = CharT&;
  using const_reference = const CharT&;
  using pointer = CharT*;
  using const_pointer = const CharT*;
  using iterator = CharT*;
  using const_iterator = const CharT*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  static constexpr size_type npos = static_cast<size_type>(-1);

  BasicString(const BasicString&) = delete;
  BasicString& operator=(const BasicString&) = delete;
  BasicString& operator=(BasicString&& other) { return assign(static_cast<BasicString&&>(other)); }
  ~BasicString();

  // Assignment. A moved-from source is left empty with capacity 0.
  BasicString& assign(BasicString&& other);
  BasicString& assign(size_type count, CharT ch);
  BasicString& assign(const CharT* s, size_type n);
  BasicString& assign(const CharT* s);

  // Access.
  CharT& at(size_type i);
  const CharT& at(size_type i) const;
  CharT& operator[](size_type i) noexcept { return text_[i]; }
  const CharT& operator[](size_type i) const noexcept { return text_[i]; }
  CharT& front() noexcept { return text_[0]; }
  const CharT& front() const noexcept { return text_[0]; }
  CharT& back() noexcept { return text_[size_ - 1]; }
  const CharT& back() const noexcept { return text_[size_ - 1]; }
  CharT* data() noexcept { return text_; }
  const CharT* data() const noexcept { return text_; }
  const CharT* c_str() const noexcept { return text_; }
  iterator begin() noexcept { return text_; }
  iterator end() noexcept { return text_ + size_; }
  const_iterator begin() const noexcept { return text_; }
  const_iterator end() const noexcept { return text_ + size_; }
  const_iterator cbegin() const noexcept { return text_; }
  const_iterator cend() const noexcept { return text_ + size_; }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  size_type size() const noexcept { return size_; }
  size_type length() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  size_type capacity() const noexcept { return capacity_; }
  size_type max_size() const noexcept { return npos - 1; }
  // Address of the inline buffer supplied by the derived template.
  CharT* StackBufferPtr() noexcept {
    return reinterpret_cast<CharT*>(reinterpret_cast<char*>(this) + sizeof(BasicString));
  }
  const CharT* StackBufferPtr() const noexcept {
    return reinterpret_cast<const CharT*>(reinterpret_cast<const char*>(this) + sizeof(BasicString));
  }
  bool IsOnHeap() const noexcept { return heap_ != nullptr; }

  // Growth and shrinking.
  void reserve(size_type n);
  void Reallocate(size_type n);
  // Sets the size to n; new characters are left for the caller to fill.
  void uninitialized_resize(size_type n);
  void resize(size_type n, CharT ch = CharT());
  void shrink_to_fit();
  // Called with the inline capacity: a heap text shorter than n moves back
  // into the inline buffer.
  void ImplShrinkToFit(size_type n);
  void clear() noexcept;

  // Editing. Positions above the size (for replace: not below it) throw.
  BasicString& insert(size_type pos, size_type count, CharT ch);
  BasicString& insert(size_type pos, const CharT* s);
  BasicString& insert(size_type pos, const CharT* s, size_type n);
  iterator insert(const_iterator it, CharT ch);
  iterator insert(const_iterator it, size_type count, CharT ch);
  // Opens a gap of n unset characters at pos; returns its address.
  CharT* InsertUninitialized(size_type pos, size_type n);
  BasicString& erase(size_type pos = 0, size_type n = npos);
  iterator erase(const_iterator first, const_iterator last);
  iterator erase(const_iterator it);
  void push_back(CharT ch);
  void pop_back() noexcept;
  BasicString& append(size_type count, CharT ch);
  BasicString& append(const CharT* s, size_type n);
  BasicString& append(const CharT* s);
  BasicString& operator+=(CharT ch) {
    push_back(ch);
    return *this;
  }
  BasicString& operator+=(const CharT* s) { return append(s); }
  BasicString& replace(size_type pos, size_type len, const CharT* s, size_type n);
  BasicString& replace(size_type pos, size_type len, const CharT* s);
  BasicString& replace(size_type pos, size_type len, size_type count, CharT ch);
  BasicString& replace(const_iterator first, const_iterator last, const CharT* s, size_type n);
  BasicString& replace(const_iterator first, const_iterator last, const CharT* s);
  BasicString& replace(const_iterator first, const_iterator last, size_type count, CharT ch);
  // Replaces [pos, pos + len) by a gap of n unset characters; returns its address.
  CharT* ReplaceUninitialized(size_type pos, size_type len, size_type n);
  // Copies up to n characters from pos into dst (no terminator); returns the count.
  size_type copy(CharT* dst, size_type n, size_type pos = 0) const;
  void swap(BasicString& other);

  bool operator==(const BasicString& other) const noexcept { return Equals(other.text_, other.size_); }
  bool operator!=(const BasicString& other) const noexcept { return !(*this == other); }
  bool operator==(const CharT* s) const noexcept { return Equals(s, s ? std::char_traits<CharT>::length(s) : 0); }
  bool operator!=(const CharT* s) const noexcept { return !(*this == s); }
  bool operator==(const std::basic_string<CharT>& s) const noexcept { return Equals(s.data(), s.size()); }
  bool operator!=(const std::basic_string<CharT>& s) const noexcept { return !(*this == s); }

 protected:
  explicit BasicString(size_type inline_capacity) noexcept;
  BasicString(size_type inline_capacity, BasicString&& other);
  BasicString(size_type inline_capacity, size_type count, CharT ch);
  BasicString(size_type inline_capacity, const CharT* s, size_type n);
  BasicString(size_type inline_capacity, const CharT* s);

 private:
  bool Equals(const CharT* s, size_type n) const noexcept;
  // Makes [pos, pos + removed) into a gap of `inserted` characters, growing
  // into an exact block when needed; returns the gap's address.
  CharT* Splice(size_type pos, size_type removed, size_type inserted);
  void MoveToBlock(size_type n);
  bool Aliases(const CharT* s) const noexcept { return s >= text_ && s <= text_ + capacity_; }
  void CheckInsertPos(size_type pos) const;
  void CheckReplacePos(size_type pos) const;

  size_type capacity_;
  size_type size_;
  CharT* text_;
  CharT* heap_;
};

extern template class BasicString<char>;
extern template class BasicString<wchar_t>;

}  // namespace detail

template <class CharT, std::size_t N>
class BasicStackString : public detail::BasicString<CharT> {
  using Base = detail::BasicString<CharT>;

 public:
  using typename Base::size_type;

  BasicStackString() noexcept : Base(N) {}
  BasicStackString(BasicStackString&& other) : Base(N, static_cast<Base&&>(other)) {}
  BasicStackString(Base&& other) : Base(N, static_cast<Base&&>(other)) {}  // NOLINT
  BasicStackString(size_type count, CharT ch) : Base(N, count, ch) {}
  BasicStackString(const CharT* s, size_type n) : Base(N, s, n) {}
  BasicStackString(const CharT* s) : Base(N, s) {}  // NOLINT
  BasicStackString& operator=(BasicStackString&& other) {
    Base::assign(static_cast<Base&&>(other));
    return *this;
  }
  BasicStackString& operator=(Base&& other) {
    Base::assign(static_cast<Base&&>(other));
    return *this;
  }

 private:
  CharT buffer_[N + 1];
};

template <std::size_t N>
using StackString = BasicStackString<wchar_t, N>;
template <std::size_t N>
using BinaryStackString = BasicStackString<char, N>;

}  // namespace vuri
