#include "base/strings/allocator.h"

#include "base/codecs/exception.h"

namespace vuri {

BasicAllocator::~BasicAllocator() = default;

template <class CharT>
void Allocator<CharT>::Trim() const {
  if (end_ != capacity_) {
    data_ = ImplRealloc(end_);
    capacity_ = end_;
  }
}

template <class CharT>
StaticAllocator<CharT>::~StaticAllocator() = default;

template <class CharT>
CharT* StaticAllocator<CharT>::ImplRealloc(size_type n) const {
  if (n > length_) throw Exception(L"Превышение размера выделеного для статического алокатора");
  return buffer_;
}

template class Allocator<char>;
template class Allocator<wchar_t>;
template class StaticAllocator<char>;
template class StaticAllocator<wchar_t>;

}  // namespace vuri
