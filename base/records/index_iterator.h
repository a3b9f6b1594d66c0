// A bidirectional position {container, index} in a container that hands out
// its elements by index through operator[] (a record's fields, a format's
// field formats). The derived iterator adds what its container tells of a
// position. The end is the count at the time it was taken: a change of the
// container leaves iterators pointing at positions, not at elements.
#ifndef BASE_RECORDS_INDEX_ITERATOR_H_
#define BASE_RECORDS_INDEX_ITERATOR_H_

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace vuri {
namespace detail {

template <class Derived, class ContainerT, class ElementT>
class IndexIterator {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = std::remove_const_t<ElementT>;
  using difference_type = std::ptrdiff_t;
  using pointer = ElementT*;
  using reference = ElementT&;

  IndexIterator() = default;
  IndexIterator(ContainerT* container, size_t index) : container_(container), index_(index) {}

  ElementT& operator*() const { return (*container_)[index_]; }
  ElementT* operator->() const { return &(*container_)[index_]; }
  Derived& operator++() {
    ++index_;
    return Self();
  }
  Derived operator++(int) {
    Derived before = Self();
    ++index_;
    return before;
  }
  Derived& operator--() {
    --index_;
    return Self();
  }
  Derived operator--(int) {
    Derived before = Self();
    --index_;
    return before;
  }
  // Equal when both the containers and the indexes are.
  bool operator==(const Derived& other) const {
    return container_ == other.container_ && index_ == other.index_;
  }
  bool operator!=(const Derived& other) const { return !(*this == other); }
  size_t Index() const { return index_; }

 protected:
  ContainerT* Container() const { return container_; }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }

  ContainerT* container_ = nullptr;
  size_t index_ = 0;
};

}  // namespace detail
}  // namespace vuri

#endif  // BASE_RECORDS_INDEX_ITERATOR_H_
