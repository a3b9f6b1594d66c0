#pragma once

// The orders of array elements (vuri::OptArray<E>) used by the array field
// values:
//  - ElementLess: the sort order. Absent elements first, then present ones
//    ascending. For float and double it is a total order: NaNs come after
//    every number, grouped together, so sorting stays in bounds and gives
//    the same result for the same input (NaNs with the sign bit set come
//    first among the NaNs).
//  - ElementEqual: by which a sort drops duplicates. Two absent elements are
//    equal; NaN equals nothing; -0.0 equals 0.0.
//  - ArrayLess: whole arrays, lexicographic over the plain element order (a
//    NaN position ties and passes on); a proper prefix first.

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "base/fields/wide_order.h"
#include "base/values/opt_array.h"

namespace vuri {
namespace detail {

template <class E>
bool PlainValueLess(const E& a, const E& b) {
  return a < b;
}
inline bool PlainValueLess(const std::wstring& a, const std::wstring& b) { return WideLess(a, b); }

template <class E>
bool SortValueLess(const E& a, const E& b) {
  if constexpr (std::is_floating_point<E>::value) {
    if (std::isnan(a) || std::isnan(b)) {
      if (!std::isnan(a)) return true;
      if (!std::isnan(b)) return false;
      return std::signbit(a) && !std::signbit(b);
    }
  }
  return PlainValueLess(a, b);
}

template <class E>
struct ElementLess {
  bool operator()(const typename OptArray<E>::Element& a, const typename OptArray<E>::Element& b) const {
    if (!b) return false;
    if (!a) return true;
    return SortValueLess(*a, *b);
  }
};

template <class E>
struct ElementEqual {
  bool operator()(const typename OptArray<E>::Element& a, const typename OptArray<E>::Element& b) const {
    if (!a || !b) return !a && !b;
    return *a == *b;
  }
};

// Sorts in place; with `unique` keeps the first of every run of equal
// elements and shortens the array.
template <class E>
void SortArray(OptArray<E>& array, bool unique) {
  auto& items = array.Items();
  std::sort(items.begin(), items.end(), ElementLess<E>());
  if (unique) items.erase(std::unique(items.begin(), items.end(), ElementEqual<E>()), items.end());
}

template <class E>
bool ArrayLess(const OptArray<E>& a, const OptArray<E>& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto& x = a[i];
    const auto& y = b[i];
    if (!x || !y) {
      if (!x && !y) continue;
      return !x;
    }
    if (PlainValueLess(*x, *y)) return true;
    if (PlainValueLess(*y, *x)) return false;
  }
  return a.size() < b.size();
}

}  // namespace detail
}  // namespace vuri
