#include "base/strings/stack_string.h"

#include <cstring>
#include <limits>
#include <new>

#include "base/strings/array_view.h"

namespace vuri {
namespace detail {
namespace {

[[noreturn]] void ThrowOutOfRange() { ThrowViewError(L"StackString: out of range"); }

template <class CharT>
CharT* NewBlock(uint64_t chars) {
  // A request whose byte count would overflow asks for the largest block,
  // so that it fails as any allocation failure does.
  const uint64_t limit = std::numeric_limits<std::size_t>::max() / sizeof(CharT) - 1;
  const std::size_t count = chars >= limit ? std::numeric_limits<std::size_t>::max() / sizeof(CharT)
                                           : static_cast<std::size_t>(chars + 1);
  return new CharT[count];
}

template <class CharT>
void CopyChars(CharT* dst, const CharT* src, uint64_t n) {
  if (n != 0) std::char_traits<CharT>::move(dst, src, n);
}

}  // namespace

template <class CharT>
BasicString<CharT>::BasicString(size_type inline_capacity) noexcept
    : capacity_(inline_capacity), size_(0), text_(StackBufferPtr()), heap_(nullptr) {
  text_[0] = CharT();
}

template <class CharT>
BasicString<CharT>::BasicString(size_type inline_capacity, BasicString&& other) : BasicString(inline_capacity) {
  assign(static_cast<BasicString&&>(other));
}

template <class CharT>
BasicString<CharT>::BasicString(size_type inline_capacity, size_type count, CharT ch)
    : BasicString(inline_capacity) {
  assign(count, ch);
}

template <class CharT>
BasicString<CharT>::BasicString(size_type inline_capacity, const CharT* s, size_type n)
    : BasicString(inline_capacity) {
  assign(s, n);
}

template <class CharT>
BasicString<CharT>::BasicString(size_type inline_capacity, const CharT* s) : BasicString(inline_capacity) {
  assign(s);
}

template <class CharT>
BasicString<CharT>::~BasicString() {
  delete[] heap_;
}

template <class CharT>
bool BasicString<CharT>::Equals(const CharT* s, size_type n) const noexcept {
  return size_ == n && (n == 0 || std::char_traits<CharT>::compare(text_, s, n) == 0);
}

template <class CharT>
void BasicString<CharT>::MoveToBlock(size_type n) {
  CharT* block = NewBlock<CharT>(n);
  const size_type keep = size_ < n ? size_ : n;
  CopyChars(block, text_, keep);
  block[keep] = CharT();
  delete[] heap_;
  heap_ = block;
  text_ = block;
  capacity_ = n;
  size_ = keep;
}

template <class CharT>
CharT* BasicString<CharT>::Splice(size_type pos, size_type removed, size_type inserted) {
  const size_type tail = size_ - pos - removed;
  const size_type new_size = size_ - removed + inserted;
  if (inserted > removed && inserted - removed > max_size() - size_) {
    // Cannot be represented; fail as an allocation failure would.
    throw std::bad_alloc();
  }
  if (new_size > capacity_) {
    CharT* block = NewBlock<CharT>(new_size);
    CopyChars(block, text_, pos);
    CopyChars(block + pos + inserted, text_ + pos + removed, tail);
    delete[] heap_;
    heap_ = block;
    text_ = block;
    capacity_ = new_size;
  } else if (inserted != removed) {
    CopyChars(text_ + pos + inserted, text_ + pos + removed, tail);
  }
  size_ = new_size;
  text_[size_] = CharT();
  return text_ + pos;
}

template <class CharT>
void BasicString<CharT>::CheckInsertPos(size_type pos) const {
  if (pos > size_) ThrowOutOfRange();
}

template <class CharT>
void BasicString<CharT>::CheckReplacePos(size_type pos) const {
  if (pos >= size_) ThrowOutOfRange();
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::assign(BasicString&& other) {
  if (&other == this) return *this;
  if (other.heap_ != nullptr) {
    delete[] heap_;
    heap_ = other.heap_;
    text_ = other.heap_;
    capacity_ = other.capacity_;
    size_ = other.size_;
  } else {
    if (other.size_ > capacity_) MoveToBlock(other.size_);
    CopyChars(text_, other.text_, other.size_);
    size_ = other.size_;
    text_[size_] = CharT();
  }
  other.heap_ = nullptr;
  other.text_ = other.StackBufferPtr();
  other.text_[0] = CharT();
  other.size_ = 0;
  other.capacity_ = 0;
  return *this;
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::assign(size_type count, CharT ch) {
  CharT* p = Splice(0, size_, count);
  std::char_traits<CharT>::assign(p, count, ch);
  return *this;
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::assign(const CharT* s, size_type n) {
  if (n != 0 && Aliases(s)) {
    const std::basic_string<CharT> copy(s, n);
    return assign(copy.data(), n);
  }
  CharT* p = Splice(0, size_, n);
  CopyChars(p, s, n);
  return *this;
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::assign(const CharT* s) {
  return assign(s, s ? std::char_traits<CharT>::length(s) : 0);
}

template <class CharT>
CharT& BasicString<CharT>::at(size_type i) {
  if (i >= size_) ThrowOutOfRange();
  return text_[i];
}

template <class CharT>
const CharT& BasicString<CharT>::at(size_type i) const {
  if (i >= size_) ThrowOutOfRange();
  return text_[i];
}

template <class CharT>
void BasicString<CharT>::reserve(size_type n) {
  if (n > capacity_) MoveToBlock(n);
}

template <class CharT>
void BasicString<CharT>::Reallocate(size_type n) {
  MoveToBlock(n);
}

template <class CharT>
void BasicString<CharT>::uninitialized_resize(size_type n) {
  if (n > capacity_) {
    Splice(size_, 0, n - size_);
  } else {
    size_ = n;
    text_[size_] = CharT();
  }
}

template <class CharT>
void BasicString<CharT>::resize(size_type n, CharT ch) {
  const size_type old = size_;
  uninitialized_resize(n);
  if (n > old) std::char_traits<CharT>::assign(text_ + old, n - old, ch);
}

template <class CharT>
void BasicString<CharT>::shrink_to_fit() {
  if (heap_ == nullptr) return;
  if (size_ == 0) {
    delete[] heap_;
    heap_ = nullptr;
    text_ = StackBufferPtr();
    text_[0] = CharT();
    capacity_ = 1;
  } else if (size_ < capacity_) {
    MoveToBlock(size_);
  }
}

template <class CharT>
void BasicString<CharT>::ImplShrinkToFit(size_type n) {
  if (heap_ != nullptr && size_ < n) {
    CharT* inline_buffer = StackBufferPtr();
    CopyChars(inline_buffer, text_, size_);
    inline_buffer[size_] = CharT();
    delete[] heap_;
    heap_ = nullptr;
    text_ = inline_buffer;
    capacity_ = n;
    return;
  }
  shrink_to_fit();
}

template <class CharT>
void BasicString<CharT>::clear() noexcept {
  size_ = 0;
  text_[0] = CharT();
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::insert(size_type pos, size_type count, CharT ch) {
  CheckInsertPos(pos);
  CharT* p = Splice(pos, 0, count);
  std::char_traits<CharT>::assign(p, count, ch);
  return *this;
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::insert(size_type pos, const CharT* s) {
  return insert(pos, s, s ? std::char_traits<CharT>::length(s) : 0);
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::insert(size_type pos, const CharT* s, size_type n) {
  CheckInsertPos(pos);
  if (n != 0 && Aliases(s)) {
    const std::basic_string<CharT> copy(s, n);
    return insert(pos, copy.data(), n);
  }
  CharT* p = Splice(pos, 0, n);
  CopyChars(p, s, n);
  return *this;
}

template <class CharT>
typename BasicString<CharT>::iterator BasicString<CharT>::insert(const_iterator it, CharT ch) {
  const size_type pos = static_cast<size_type>(it - text_);
  insert(pos, 1, ch);
  return text_ + pos;
}

template <class CharT>
typename BasicString<CharT>::iterator BasicString<CharT>::insert(const_iterator it, size_type count, CharT ch) {
  const size_type pos = static_cast<size_type>(it - text_);
  insert(pos, count, ch);
  return text_ + pos;
}

template <class CharT>
CharT* BasicString<CharT>::InsertUninitialized(size_type pos, size_type n) {
  CheckInsertPos(pos);
  return Splice(pos, 0, n);
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::erase(size_type pos, size_type n) {
  CheckInsertPos(pos);
  const size_type rest = size_ - pos;
  Splice(pos, n < rest ? n : rest, 0);
  return *this;
}

template <class CharT>
typename BasicString<CharT>::iterator BasicString<CharT>::erase(const_iterator first, const_iterator last) {
  const size_type pos = static_cast<size_type>(first - text_);
  Splice(pos, static_cast<size_type>(last - first), 0);
  return text_ + pos;
}

template <class CharT>
typename BasicString<CharT>::iterator BasicString<CharT>::erase(const_iterator it) {
  return erase(it, it + 1);
}

template <class CharT>
void BasicString<CharT>::push_back(CharT ch) {
  *Splice(size_, 0, 1) = ch;
}

template <class CharT>
void BasicString<CharT>::pop_back() noexcept {
  --size_;
  text_[size_] = CharT();
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::append(size_type count, CharT ch) {
  CharT* p = Splice(size_, 0, count);
  std::char_traits<CharT>::assign(p, count, ch);
  return *this;
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::append(const CharT* s, size_type n) {
  return insert(size_, s, n);
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::append(const CharT* s) {
  return append(s, s ? std::char_traits<CharT>::length(s) : 0);
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::replace(size_type pos, size_type len, const CharT* s, size_type n) {
  CheckReplacePos(pos);
  if (n != 0 && Aliases(s)) {
    const std::basic_string<CharT> copy(s, n);
    return replace(pos, len, copy.data(), n);
  }
  const size_type rest = size_ - pos;
  CharT* p = Splice(pos, len < rest ? len : rest, n);
  CopyChars(p, s, n);
  return *this;
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::replace(size_type pos, size_type len, const CharT* s) {
  return replace(pos, len, s, s ? std::char_traits<CharT>::length(s) : 0);
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::replace(size_type pos, size_type len, size_type count, CharT ch) {
  CharT* p = ReplaceUninitialized(pos, len, count);
  std::char_traits<CharT>::assign(p, count, ch);
  return *this;
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::replace(const_iterator first, const_iterator last, const CharT* s,
                                                size_type n) {
  return replace(static_cast<size_type>(first - text_), static_cast<size_type>(last - first), s, n);
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::replace(const_iterator first, const_iterator last, const CharT* s) {
  return replace(static_cast<size_type>(first - text_), static_cast<size_type>(last - first), s);
}

template <class CharT>
BasicString<CharT>& BasicString<CharT>::replace(const_iterator first, const_iterator last, size_type count,
                                                CharT ch) {
  return replace(static_cast<size_type>(first - text_), static_cast<size_type>(last - first), count, ch);
}

template <class CharT>
CharT* BasicString<CharT>::ReplaceUninitialized(size_type pos, size_type len, size_type n) {
  CheckReplacePos(pos);
  const size_type rest = size_ - pos;
  return Splice(pos, len < rest ? len : rest, n);
}

template <class CharT>
typename BasicString<CharT>::size_type BasicString<CharT>::copy(CharT* dst, size_type n, size_type pos) const {
  if (pos > size_) ThrowOutOfRange();
  const size_type rest = size_ - pos;
  const size_type count = n < rest ? n : rest;
  CopyChars(dst, text_ + pos, count);
  return count;
}

template <class CharT>
void BasicString<CharT>::swap(BasicString& other) {
  if (&other == this) return;
  BasicStackString<CharT, 1024> temp(static_cast<BasicString&&>(*this));
  assign(static_cast<BasicString&&>(other));
  other.assign(static_cast<BasicString&&>(temp));
}

template class BasicString<char>;
template class BasicString<wchar_t>;

}  // namespace detail
}  // namespace vuri
