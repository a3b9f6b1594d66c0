#pragma once

// vuri::IEnumerator<T>: a forward enumerator. The first MoveNext() positions
// on the first element; MoveNext() returns false at the end. GetCurrent()
// gives the current element, valid until the next MoveNext().
//
// Implementations over containers and ranges live in vuri::detail; they
// refer to what they enumerate without copying it, and the enumerated data
// must outlive them.

#include <iterator>
#include <utility>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

template <class T>
class IEnumerator {
 public:
  virtual ~IEnumerator() = default;
  virtual const T& GetCurrent() const = 0;
  virtual bool MoveNext() = 0;
};

namespace detail {

// Throws vuri::Exception "No current value in container".
[[noreturn]] VURI_EXPORT void ThrowNoCurrentValue();

// Enumerates the elements of a container as they are.
template <class Container, class T = typename Container::value_type>
class GenericContainerEnumeratorImpl : public IEnumerator<T> {
 public:
  explicit GenericContainerEnumeratorImpl(const Container& container) noexcept : container_(&container) {}

  // Throws before the first step and after the end.
  const T& GetCurrent() const override {
    if (!started_ || it_ == std::end(*container_)) ThrowNoCurrentValue();
    return *it_;
  }
  bool MoveNext() override {
    if (!started_) {
      started_ = true;
      it_ = std::begin(*container_);
    } else if (it_ != std::end(*container_)) {
      ++it_;
    }
    return it_ != std::end(*container_);
  }

 private:
  const Container* container_;
  typename Container::const_iterator it_{};
  bool started_ = false;
};

// Enumerates the strings of a container as views.
template <class Container, class CharT = wchar_t>
class StringContainerEnumeratorImpl : public IEnumerator<BasicStringView<CharT>> {
 public:
  explicit StringContainerEnumeratorImpl(const Container& container) noexcept : container_(&container) {}

  // Throws until a step has found a string; after the end gives the last
  // string.
  const BasicStringView<CharT>& GetCurrent() const override {
    if (!has_current_) ThrowNoCurrentValue();
    return current_;
  }
  bool MoveNext() override {
    if (!started_) {
      started_ = true;
      it_ = std::begin(*container_);
    } else if (it_ != std::end(*container_)) {
      ++it_;
    }
    if (it_ == std::end(*container_)) return false;
    current_ = BasicStringView<CharT>(*it_);
    has_current_ = true;
    return true;
  }

 private:
  const Container* container_;
  typename Container::const_iterator it_{};
  BasicStringView<CharT> current_;
  bool started_ = false;
  bool has_current_ = false;
};

// Enumerates transform(element) over [first, last).
template <class T, class Iterator, class Transform>
class TransformRangeEnumeratorImpl : public IEnumerator<T> {
 public:
  TransformRangeEnumeratorImpl(Iterator first, Iterator last, Transform transform)
      : it_(std::move(first)), last_(std::move(last)), transform_(std::move(transform)) {}

  // Throws before the first successful step.
  const T& GetCurrent() const override {
    if (!has_current_) ThrowNoCurrentValue();
    return current_;
  }
  bool MoveNext() override {
    if (it_ == last_) return false;
    current_ = transform_(*it_);
    has_current_ = true;
    ++it_;
    return true;
  }

 private:
  Iterator it_;
  Iterator last_;
  Transform transform_;
  T current_{};
  bool has_current_ = false;
};

template <class T, class Iterator, class Transform>
TransformRangeEnumeratorImpl<T, Iterator, Transform> MakeTransformRangeEnumerator(Iterator first, Iterator last,
                                                                                 Transform transform) {
  return TransformRangeEnumeratorImpl<T, Iterator, Transform>(std::move(first), std::move(last),
                                                              std::move(transform));
}

}  // namespace detail
}  // namespace vuri
