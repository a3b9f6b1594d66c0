#pragma once

// The process-wide registry of dynamic converters. A factory is filed under
// the type a method expects (the target); given a parameter holder that
// cannot give that type directly, the registry asks the target's factories in
// registration order and installs the first converter made into the holder.
// The converter then hands out a value of the target type and, on restore,
// writes the method's changes back into the holder's own value.
//
// The library files its built-in factories while it loads; the registry stays
// open for code that links against it. Factories are never removed.
//
// Threads: registrations and applications run one at a time under one
// non-recursive mutex; TryCreate runs under it and must not call back into
// the registry. GetConverted and WriteBack run on the caller's thread,
// outside the lock.

#include <memory>

#include "base/export.h"
#include "base/methods/param.h"
#include "base/methods/type_index.h"

namespace vuri {
namespace detail {

// Adapts one holder to the target type. Each converter keeps its own storage
// for the converted value and lives in the holder it was installed in.
class VURI_EXPORT AbstractDynamicConverter {
 public:
  virtual ~AbstractDynamicConverter();
  // Writes the converter's value back into the holder's own value; does
  // nothing when the holder no longer gives its source value.
  virtual void WriteBack(IParam& param) = 0;
  // The address of a value of exactly the target type, or null when the
  // holder does not give its source value. `forResult` is true for the
  // holder of the method's result.
  virtual void* GetConverted(IParam& param, bool forResult) = 0;
  virtual void _VtblAnchor() const;
};

// Makes converters for one target type out of holders of one source type.
class VURI_EXPORT DynamicConverterFactory {
 public:
  virtual ~DynamicConverterFactory();
  // A new converter when the holder gives the factory's source type,
  // otherwise an empty pointer.
  virtual std::unique_ptr<AbstractDynamicConverter> TryCreate(IParam& param) = 0;
  virtual void _VtblAnchor() const;
};

class VURI_EXPORT DynamicConverterRegistry {
 public:
  // The singleton, created on first use.
  static DynamicConverterRegistry& Instance();

  // Takes the factory over and files it under `target`, behind the factories
  // already filed there. No check for duplicates.
  void RegisterConverter(const TypeIndex& target, std::unique_ptr<DynamicConverterFactory> factory);

  // True when a factory of `target` accepted the holder and its converter is
  // now installed there (replacing the one before); false, with the holder
  // untouched, when none exists or none accepted. Exceptions of a factory
  // pass through with the holder untouched.
  bool TryApplyConverter(const TypeIndex& target, IParam& param) const;

 private:
  DynamicConverterRegistry() = default;
};

}  // namespace detail
}  // namespace vuri
