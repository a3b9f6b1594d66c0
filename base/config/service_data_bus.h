// The service data bus: a dictionary private to one execution context in
// which service code leaves typed values under text keys for later code of
// the same context (the per-call context of the HTTP layer reads the caller's
// rights record from it). A bus must not be handed to another thread.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <boost/optional.hpp>

#include "base/codecs/regexp.h"
#include "base/export.h"
#include "base/methods/context_storage.h"
#include "base/methods/type_index.h"

namespace vuri {

// The tag of the service host's bus.
struct BL {};

template <class Tag, bool PerContext>
class ServiceDataBus;

template <>
class VURI_EXPORT ServiceDataBus<BL, true> {
 public:
  ServiceDataBus();
  ~ServiceDataBus();
  ServiceDataBus(const ServiceDataBus&) = delete;
  ServiceDataBus& operator=(const ServiceDataBus&) = delete;

  // The bus of the calling execution context, created on its first call
  // there; it is deleted when the context's storage is cleaned up.
  static ServiceDataBus& Instance();

  // Removes the entry of `key`; nothing happens when there is none.
  void Erase(const std::wstring& key);
  // Removes every entry whose whole key matches `pattern`.
  void Erase(const RegExp& pattern);
  // Removes all entries.
  void Clear();

  // Stores `value` under `key`, replacing the entry there (of any type).
  template <class T>
  void Put(const std::wstring& key, T&& value) {
    using Value = std::decay_t<T>;
    Guard guard(lock_);
    Entry& entry = entries_[key];
    entry.type = TypeIndex::Of<Value>();
    entry.holder.reset(new TypedHolder<Value>(std::forward<T>(value)));
  }

  // The value stored under `key`, or null when there is none. A value of
  // another type than T writes "Ошибка приведения типов!" to the error log
  // and throws vuri::Exception (code -1) with that message.
  template <class T>
  T* Find(const std::wstring& key) {
    Guard guard(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      return nullptr;
    }
    if (it->second.type != TypeIndex::Of<T>()) {
      ThrowTypeMismatch();
    }
    return &static_cast<TypedHolder<T>*>(it->second.holder.get())->value;
  }
  template <class T>
  const T* Find(const std::wstring& key) const {
    return const_cast<ServiceDataBus*>(this)->Find<T>(key);
  }

  // A copy of the value stored under `key`, empty when there is none; a
  // value of another type is reported as Find does.
  template <class T>
  boost::optional<T> Get(const std::wstring& key) const {
    const T* value = Find<T>(key);
    return value ? boost::optional<T>(*value) : boost::none;
  }

  // The per-context slot that holds each context's bus.
  static ContextSpecificPtr<ServiceDataBus> mInstance;

 private:
  struct Holder {
    virtual ~Holder() = default;
  };
  template <class T>
  struct TypedHolder final : Holder {
    template <class U>
    explicit TypedHolder(U&& v) : value(std::forward<U>(v)) {}
    T value;
  };
  struct Entry {
    TypeIndex type = TypeIndex::Of<void>();
    std::unique_ptr<Holder> holder;
  };
  // Each context has a bus of its own, so the guard has nothing to exclude.
  struct NullLock {
    void lock() {}
    void unlock() {}
  };
  struct Guard {
    explicit Guard(NullLock& lock) : lock_(lock) { lock_.lock(); }
    ~Guard() { lock_.unlock(); }
    NullLock& lock_;
  };

  [[noreturn]] static void ThrowTypeMismatch();

  std::unordered_map<std::wstring, Entry> entries_;
  NullLock lock_;
};

}  // namespace vuri
