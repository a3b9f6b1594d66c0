#pragma once

#include <cstddef>
#include <memory>

#include "base/export.h"
#include "base/methods/factory.h"

namespace vuri {

// An object that checks a program invariant.
class VURI_EXPORT InvariantChecker {
 public:
  // How the checker wants to be run.
  enum PolicyKind : int { kSync = 0, kAsync = 1 };

  virtual ~InvariantChecker();
  virtual int Policy() const = 0;
  // Checks the invariant; true when it holds.
  virtual bool Check() = 0;
};

// A checker to be run synchronously.
class VURI_EXPORT SyncInvariantChecker : public InvariantChecker {
 public:
  int Policy() const override { return kSync; }
};

// A checker to be run asynchronously.
class VURI_EXPORT AsyncInvariantChecker : public InvariantChecker {
 public:
  int Policy() const override { return kAsync; }
};

// The process-wide place where checkers are registered; a replaceable
// service found through InvariantCheckerStorageFactory().
class VURI_EXPORT InvariantCheckerStorage
    : public Factory::BaseFactoryObject<InvariantCheckerStorage> {
 public:
  ~InvariantCheckerStorage() override;
  virtual void Register(InvariantChecker* checker) = 0;
  virtual void Unregister(InvariantChecker* checker) = 0;
  // The number of checkers the storage keeps.
  virtual size_t CheckerCount() const = 0;
};

// The registration point of the storage. The library installs a storage
// that ignores every registration; an item registered later takes
// precedence while it lives.
VURI_EXPORT Factory::AbstractFactory& InvariantCheckerStorageFactory();

namespace detail {

// Owns one checker and keeps it registered with the storage that is current
// at each registration and unregistration.
class VURI_EXPORT InvariantCheckerRegistrarBase {
 public:
  InvariantCheckerRegistrarBase() = default;
  explicit InvariantCheckerRegistrarBase(std::unique_ptr<InvariantChecker> checker);
  ~InvariantCheckerRegistrarBase();
  InvariantCheckerRegistrarBase(const InvariantCheckerRegistrarBase&) = delete;
  InvariantCheckerRegistrarBase& operator=(const InvariantCheckerRegistrarBase&) = delete;

  // Unregisters and deletes the held checker, then takes and registers
  // |checker| (nothing for null).
  void Reset(std::unique_ptr<InvariantChecker> checker);
  InvariantChecker* Get() const { return checker_.get(); }

 private:
  std::unique_ptr<InvariantChecker> checker_;
};

}  // namespace detail
}  // namespace vuri
