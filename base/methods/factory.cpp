#include "base/methods/factory.h"

namespace vuri {
namespace Factory {

void AbstractFactory::Register(FactoryItem* item) noexcept {
  if (item == nullptr || item->factory_ != nullptr) {
    return;
  }
  FactoryItem* current = current_.load(std::memory_order_relaxed);
  item->factory_ = this;
  item->previous_ = current;
  item->next_ = nullptr;
  if (current != nullptr) {
    current->next_ = item;
  }
  current_.store(item, std::memory_order_release);
}

void AbstractFactory::Unregister(FactoryItem* item) noexcept {
  if (item == nullptr || item->factory_ != this) {
    return;
  }
  if (item->previous_ != nullptr) {
    item->previous_->next_ = item->next_;
  }
  if (item->next_ != nullptr) {
    item->next_->previous_ = item->previous_;
  } else {
    // The item was the newest one.
    current_.store(item->previous_, std::memory_order_release);
  }
  item->factory_ = nullptr;
  item->previous_ = nullptr;
  item->next_ = nullptr;
}

FactoryItem::FactoryItem(AbstractFactory& factory) noexcept {
  factory.Register(this);
}

FactoryItem::~FactoryItem() {
  if (factory_ != nullptr) {
    factory_->Unregister(this);
  }
}

}  // namespace Factory
}  // namespace vuri
