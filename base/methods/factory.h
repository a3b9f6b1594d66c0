#pragma once

#include <atomic>
#include <type_traits>
#include <utility>

#include "base/export.h"

namespace vuri {
namespace Factory {

class FactoryItem;

// The registration point of one service interface. It holds the most recently
// registered item; the items form a doubly linked list from newest to oldest,
// so that removing the newest brings the one before it back.
//
// Registration takes no lock and is not synchronised with lookups: a
// replacing item is registered before other threads use the service and stays
// registered while they may use it. Factories are usually function-local
// statics; the type is trivially destructible so that it outlives every item.
class VURI_EXPORT AbstractFactory {
 public:
  constexpr AbstractFactory() noexcept : current_(nullptr) {}
  AbstractFactory(const AbstractFactory&) = delete;
  AbstractFactory& operator=(const AbstractFactory&) = delete;

  // The most recently registered item still registered, or null.
  FactoryItem* Current() const noexcept { return current_.load(std::memory_order_acquire); }

  // Puts |item| in front: it becomes the current item and remembers the
  // previous one. An item already registered somewhere is left as it is.
  void Register(FactoryItem* item) noexcept;

  // Takes |item| out wherever it stands; when it was the current item, the
  // previous one becomes current again. Unknown items are ignored.
  void Unregister(FactoryItem* item) noexcept;

 private:
  std::atomic<FactoryItem*> current_;
};

// Base of registered items. Constructing an item registers it with its
// factory; destroying it unregisters it.
class VURI_EXPORT FactoryItem {
 public:
  explicit FactoryItem(AbstractFactory& factory) noexcept;
  virtual ~FactoryItem();
  FactoryItem(const FactoryItem&) = delete;
  FactoryItem& operator=(const FactoryItem&) = delete;

  // The provided object as a pointer to the factory's interface (type-erased),
  // or null when the item provides none.
  virtual void* ImplObject() = 0;

  AbstractFactory* GetFactory() const noexcept { return factory_; }
  FactoryItem* Previous() const noexcept { return previous_; }
  FactoryItem* Next() const noexcept { return next_; }

 private:
  friend class AbstractFactory;

  AbstractFactory* factory_ = nullptr;  // null while not registered
  FactoryItem* previous_ = nullptr;     // the older item
  FactoryItem* next_ = nullptr;         // the newer item
};

// Base class of the interfaces provided through a factory. A product made by
// a TemplateItem knows the item it belongs to.
template <class I>
class BaseFactoryObject {
 public:
  virtual ~BaseFactoryObject() = default;

  FactoryItem* GetFactoryItem() const noexcept { return factory_item_; }

 private:
  template <class, class, bool>
  friend class TemplateItem;

  FactoryItem* factory_item_ = nullptr;
};

// An item that provides an object of interface I.
template <class I>
class BaseTemplateItem : public FactoryItem {
 public:
  explicit BaseTemplateItem(AbstractFactory& factory) noexcept : FactoryItem(factory) {}

  // The provided object, or null.
  virtual I* Instance() = 0;

  void* ImplObject() final { return Instance(); }
};

namespace detail {
// Holds the object of a TemplateItem. It is a base placed before the item's
// FactoryItem base, so the object exists before the item is registered and is
// destroyed only after the item has been unregistered.
template <class T>
struct ObjectHolder {
  T object_;
};
}  // namespace detail

// TemplateItem<I, T, true>: a registration object that holds one
// default-constructed T and provides it as I for as long as it lives. A static
// object of it installs a default implementation of I in a factory; an item
// registered later takes precedence while it lives.
template <class I, class T, bool Static>
class TemplateItem;

template <class I, class T>
class TemplateItem<I, T, true> final : private detail::ObjectHolder<T>, public BaseTemplateItem<I> {
 public:
  explicit TemplateItem(AbstractFactory& factory)
      : detail::ObjectHolder<T>(), BaseTemplateItem<I>(factory) {
    if constexpr (std::is_base_of<BaseFactoryObject<I>, T>::value) {
      static_cast<BaseFactoryObject<I>&>(this->object_).factory_item_ = this;
    }
  }

  I* Instance() override { return &this->object_; }
  T& Object() noexcept { return this->object_; }
};

// The object of |factory|'s current item as an I, or null when no item is
// registered or the item provides none. Every item registered in |factory|
// must provide an I.
template <class I>
I* GetInstance(const AbstractFactory& factory) {
  FactoryItem* item = factory.Current();
  return item ? static_cast<I*>(item->ImplObject()) : nullptr;
}

}  // namespace Factory
}  // namespace vuri
