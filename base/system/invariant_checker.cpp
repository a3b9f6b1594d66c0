#include "base/system/invariant_checker.h"

namespace vuri {

namespace {

// The default storage: keeps nothing.
class NullInvariantCheckerStorage : public InvariantCheckerStorage {
 public:
  void Register(InvariantChecker*) override {}
  void Unregister(InvariantChecker*) override {}
  size_t CheckerCount() const override { return 0; }
};

Factory::TemplateItem<InvariantCheckerStorage, NullInvariantCheckerStorage, true> null_storage_item(
    InvariantCheckerStorageFactory());

InvariantCheckerStorage* CurrentStorage() {
  return Factory::GetInstance<InvariantCheckerStorage>(InvariantCheckerStorageFactory());
}

}  // namespace

InvariantChecker::~InvariantChecker() = default;
InvariantCheckerStorage::~InvariantCheckerStorage() = default;

Factory::AbstractFactory& InvariantCheckerStorageFactory() {
  static Factory::AbstractFactory factory;
  return factory;
}

namespace detail {

InvariantCheckerRegistrarBase::InvariantCheckerRegistrarBase(
    std::unique_ptr<InvariantChecker> checker) {
  Reset(std::move(checker));
}

InvariantCheckerRegistrarBase::~InvariantCheckerRegistrarBase() { Reset(nullptr); }

void InvariantCheckerRegistrarBase::Reset(std::unique_ptr<InvariantChecker> checker) {
  if (checker_) {
    if (InvariantCheckerStorage* storage = CurrentStorage()) storage->Unregister(checker_.get());
  }
  checker_ = std::move(checker);
  if (checker_) {
    if (InvariantCheckerStorage* storage = CurrentStorage()) storage->Register(checker_.get());
  }
}

}  // namespace detail
}  // namespace vuri
