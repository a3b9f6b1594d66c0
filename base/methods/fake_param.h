#pragma once

// A parameter holder for tests: it holds one value of T and gives it only as
// T. Clearing `gives_value` makes TryCastTo answer null while CanBeCastedTo
// still answers true (a holder that no longer gives its value). Counts the
// calls of DoRestore.

#include <utility>

#include "base/methods/param.h"

namespace vuri {
namespace detail {

template <class T>
class FakeParam : public IParam {
 public:
  FakeParam() = default;
  explicit FakeParam(T value) : value(std::move(value)) {}

  TypeIndex Type() const override { return TypeIndex::Of<T>(); }
  bool CanBeCastedTo(const TypeIndex& type) const override { return type == TypeIndex::Of<T>(); }
  void* TryCastTo(const TypeIndex& type) override {
    return gives_value && type == TypeIndex::Of<T>() ? &value : nullptr;
  }
  void DoRestore() override { ++restores; }

  T value{};
  bool gives_value = true;
  int restores = 0;
};

}  // namespace detail
}  // namespace vuri
