#pragma once

#include <memory>
#include <stdexcept>

#include "base/export.h"
#include "base/methods/factory.h"

namespace vuri {

// The process-wide store of values per execution context, found through its
// factory. The default storage, installed when the factory is first used,
// keeps one set of values per thread; values still stored when a thread ends
// are handed to their cleanup objects on that thread.
//
// Keys are addresses (usually of a ContextSpecificPtr). Every operation acts on
// the calling context only, so callers need no lock of their own.
class VURI_EXPORT ContextSpecificStorage
    : public Factory::BaseFactoryObject<ContextSpecificStorage> {
 public:
  // Frees one stored value. The storage owns the cleanup object stored with a
  // value and calls it at most once, on the thread of the value's context.
  class VURI_EXPORT Cleanup {
   public:
    virtual ~Cleanup();
    virtual void operator()(void* value) = 0;
  };

  ~ContextSpecificStorage() override;

  // The installed storage: the object of the factory's current item, or null
  // when none is installed.
  static ContextSpecificStorage* Instance();

  // The calling context's value for |key|, or null.
  virtual void* Get(const void* key) = 0;

  // Stores |value| for |key| in the calling context and takes |cleanup| over
  // (it may be empty: the value is then never freed by the storage). With
  // |cleanup_old| set, the value stored before is handed to its own cleanup;
  // without it, the old value is dropped untouched (its cleanup object is
  // destroyed without being called). A null |value| removes the key.
  virtual void Set(const void* key, void* value, std::unique_ptr<Cleanup> cleanup,
                   bool cleanup_old) = 0;
};

// The factory of the per-context storage. Its first use registers the default
// per-thread storage, which stays registered for the life of the process.
VURI_EXPORT Factory::AbstractFactory& GetContextSpecificStorageFactory();

// A per-context pointer to a T: a key object (usually static) through which
// each execution context reaches its own instance of T, kept in the installed
// ContextSpecificStorage under the key object's address. Reading gives null
// while the calling context has no value. A context's value is destroyed by
// Deleter when the context ends, when it is reset from that context, and, for
// the exiting thread, when the key object itself is destroyed.
template <class T>
class ContextSpecificPtr {
 public:
  // Deletes a context's T.
  class Deleter : public ContextSpecificStorage::Cleanup {
   public:
    void operator()(void* value) override { delete static_cast<T*>(value); }
  };

  // Makes sure that the storage exists before the key does, so that it is
  // still there when the key is destroyed.
  ContextSpecificPtr() { ContextSpecificStorage::Instance(); }

  ~ContextSpecificPtr() {
    if (ContextSpecificStorage* storage = ContextSpecificStorage::Instance()) {
      storage->Set(this, nullptr, nullptr, true);
    }
  }

  ContextSpecificPtr(const ContextSpecificPtr&) = delete;
  ContextSpecificPtr& operator=(const ContextSpecificPtr&) = delete;

  // The calling context's value, or null.
  T* get() const {
    ContextSpecificStorage* storage = ContextSpecificStorage::Instance();
    return storage ? static_cast<T*>(storage->Get(this)) : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  // Replaces the calling context's value with |value| (taking ownership),
  // destroying the old one. reset() with no value leaves the context without.
  void reset(T* value = nullptr) {
    std::unique_ptr<T> owned(value);
    ContextSpecificStorage* storage = ContextSpecificStorage::Instance();
    if (storage == nullptr) {
      throw std::logic_error("ContextSpecificPtr: no context-specific storage is installed");
    }
    std::unique_ptr<ContextSpecificStorage::Cleanup> cleanup;
    if (owned) {
      cleanup.reset(new Deleter());
    }
    storage->Set(this, owned.get(), std::move(cleanup), true);
    owned.release();
  }

  // The calling context's value, created with T() when the context has none.
  T& GetOrCreate() {
    if (T* value = get()) {
      return *value;
    }
    T* value = new T();
    reset(value);
    return *value;
  }
};

}  // namespace vuri
