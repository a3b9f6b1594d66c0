#pragma once

// The bookkeeping member through which a subscriber subscribes. It records
// each subscription as (connection id, event type index) in a fixed array
// inside the subscriber (no allocation) and removes all of them, newest
// first, when it is destroyed. A subscription past the capacity is refused
// with an error line and not made at all, so that no handler outlives its
// owner.
//
// Threads: used by the thread that constructs and destroys its subscriber.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "app/far-hand-client/implementation/events/event_system.h"

namespace vuri {
namespace farhand {

class EventSubscriptionList {
 public:
  static constexpr std::size_t kCapacity = 512;

  explicit EventSubscriptionList(EventSystem& events) : events_(events) {}
  EventSubscriptionList(const EventSubscriptionList&) = delete;
  EventSubscriptionList& operator=(const EventSubscriptionList&) = delete;
  ~EventSubscriptionList() { DisconnectAll(); }

  // Subscribes `member` of `owner` to E; records it when the list accepts it
  // (it refuses a second subscription of one owner to one type).
  template <class E, class C>
  EventSubscriptionList& Connect(void (C::*member)(const E&), C* owner) {
    if (!HasRoom(EventTypeIndex<E>())) return *this;
    if (auto id = events_.GetList<E>().Connect(member, owner)) Record(*id, EventTypeIndex<E>());
    return *this;
  }

  // Subscribes a bare handler to E.
  template <class E>
  EventSubscriptionList& Connect(std::function<void(const E&)> handler) {
    if (!HasRoom(EventTypeIndex<E>())) return *this;
    Record(events_.GetList<E>().Connect(std::move(handler)), EventTypeIndex<E>());
    return *this;
  }

  // Removes every recorded subscription that is still connected, newest
  // first. The records stay; the list is not used again afterwards.
  void DisconnectAll() {
    for (std::size_t i = count_; i-- > 0;) {
      EventSystem::IConnectionList* list = events_.ListAt(records_[i].type_index);
      if (list && list->IsConnected(records_[i].id)) list->Disconnect(records_[i].id);
    }
  }

  std::size_t Count() const { return count_; }

 private:
  struct Record_ {
    std::uint64_t id;
    std::uint32_t type_index;
  };

  bool HasRoom(std::uint32_t type_index) const {
    if (count_ < kCapacity) return true;
    FH_LOG(kError, L"Subscription list is full (%1% records): subscription to event type %2% refused",
           static_cast<std::uint64_t>(kCapacity), static_cast<std::uint64_t>(type_index));
    return false;
  }
  void Record(std::uint64_t id, std::uint32_t type_index) { records_[count_++] = Record_{id, type_index}; }

  EventSystem& events_;
  std::array<Record_, kCapacity> records_;
  std::size_t count_ = 0;
};

}  // namespace farhand
}  // namespace vuri
