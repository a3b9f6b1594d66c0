#pragma once

// The typed publish-and-subscribe mechanism of the client.
//
// One handler list per event type, made on first use and kept until the
// event system goes. Emit<E>(args...) builds one E from the arguments, writes
// the receipt trace "RECEIVED EVENT: <type>" (unless E is muted) and calls the
// handlers in subscription order before it returns. A handler's exception is
// logged and the next handler runs.
//
// Handlers may subscribe and unsubscribe while an emission walks their list,
// also nested: entries added during an emission are not called by it, and a
// removed entry is only marked while any emission of its list runs and is
// erased once the outermost emission ends, so no handler's storage goes away
// while it (or an emission walking past it) is in use.
//
// Threads: not locked. It is used on the logic thread, and on the main thread
// only before the logic thread starts, after it ends, or under the
// application mutex. Other threads raise events through EventQueuer.

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/far-hand-client/implementation/events/event_type_index.h"
#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {

// The readable, fully qualified name of a type ("vuri::farhand::Events::System::Exit").
std::wstring ReadableTypeName(const std::type_info& type);
// Text of the exception being handled, for log lines.
std::wstring ExceptionText(const std::exception& e);

class EventSystem {
 public:
  // The type-independent face of one handler list.
  class IConnectionList {
   public:
    virtual ~IConnectionList() = default;
    // Removes the entry with `id`; an unknown id is ignored.
    virtual void Disconnect(std::uint64_t id) = 0;
    virtual bool IsConnected(std::uint64_t id) const = 0;
  };

  template <class E>
  class ConnectionList final : public IConnectionList {
   public:
    using Handler = std::function<void(const E&)>;

    struct Connection {
      const void* owner;
      Handler handler;
      std::uint64_t id;
      bool removed;
    };

    // Subscribes a member of `owner`. Empty when `owner` is already
    // subscribed to E (whatever member it named then).
    template <class C>
    std::optional<std::uint64_t> Connect(void (C::*member)(const E&), C* owner) {
      for (const auto& entry : entries_) {
        if (!entry.removed && entry.owner == owner) return std::nullopt;
      }
      const std::uint64_t id = next_id_++;
      entries_.push_back(Connection{owner, [member, owner](const E& e) { (owner->*member)(e); }, id, false});
      return id;
    }

    // Subscribes a bare handler; never refused.
    std::uint64_t Connect(Handler handler) {
      const std::uint64_t id = next_id_++;
      entries_.push_back(Connection{nullptr, std::move(handler), id, false});
      return id;
    }

    void Disconnect(std::uint64_t id) override {
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->removed || it->id != id) continue;
        if (depth_ > 0) {
          it->removed = true;
          has_removed_ = true;
        } else {
          entries_.erase(it);
        }
        return;
      }
    }

    bool IsConnected(std::uint64_t id) const override {
      for (const auto& entry : entries_) {
        if (!entry.removed && entry.id == id) return true;
      }
      return false;
    }

    // Number of live entries.
    std::size_t Size() const {
      std::size_t n = 0;
      for (const auto& entry : entries_) n += entry.removed ? 0 : 1;
      return n;
    }

    // Builds one E and calls the handlers present now, in order.
    template <class... Args>
    void Emit(Args&&... args) const {
      const E event{std::forward<Args>(args)...};
      Call(event);
    }

    void Call(const E& event) const {
      ++depth_;
      const std::size_t last = entries_.size();
      for (std::size_t i = 0; i < last && i < entries_.size(); ++i) {
        const Connection& entry = entries_[i];
        if (entry.removed) continue;
        try {
          entry.handler(event);
        } catch (const std::exception& e) {
          FH_LOG(kError, L"EVENT HANDLE EXCEPTION %1%: %2%", ReadableTypeName(typeid(E)), ExceptionText(e));
        } catch (...) {
          FH_LOG(kError, L"EVENT HANDLE UNKNOWN EXCEPTION %1%", ReadableTypeName(typeid(E)));
        }
      }
      if (--depth_ == 0 && has_removed_) {
        has_removed_ = false;
        for (auto it = entries_.begin(); it != entries_.end();) {
          it = it->removed ? entries_.erase(it) : it + 1;
        }
      }
    }

   private:
    // Mutable so that a const emission can finish deferred removals.
    mutable std::deque<Connection> entries_;
    std::uint64_t next_id_ = 0;
    mutable int depth_ = 0;
    mutable bool has_removed_ = false;
  };

  EventSystem() = default;
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // The list of E, made on first use.
  template <class E>
  ConnectionList<E>& GetList() {
    const std::uint32_t index = EventTypeIndex<E>();
    if (index >= lists_.size()) lists_.resize(index + 1);
    if (!lists_[index]) lists_[index] = std::make_unique<ConnectionList<E>>();
    return static_cast<ConnectionList<E>&>(*lists_[index]);
  }

  // The receipt trace of E, unless E is muted.
  template <class E>
  void Log() const {
    const std::uint32_t index = EventTypeIndex<E>();
    if (index < muted_by_index_.size() && muted_by_index_[index]) return;
    FH_LOG(kTrace, L"RECEIVED EVENT: %1%", ReadableTypeName(typeid(E)));
  }

  // Raises E on the calling thread.
  template <class E, class... Args>
  void Emit(Args&&... args) {
    Log<E>();
    GetList<E>().Emit(std::forward<Args>(args)...);
  }

  // Forwarding member: subscribed for a source event S with the event system
  // as owner, it raises E (which has no payload) and ignores S.
  template <class E, class S>
  void Forward(const S&) {
    Emit<E>();
  }

  // Mutes the receipt trace of E for good.
  template <class E>
  void DisableLog() {
    muted_.insert(typeid(E).name());
    const std::uint32_t index = EventTypeIndex<E>();
    if (index >= muted_by_index_.size()) muted_by_index_.resize(index + 1, false);
    muted_by_index_[index] = true;
  }

  // The list at a type index, or null when none was made (for subscription
  // lists, which know indexes but not types).
  IConnectionList* ListAt(std::uint32_t index) const {
    return index < lists_.size() ? lists_[index].get() : nullptr;
  }
  std::size_t TableSize() const { return lists_.size(); }

 private:
  std::vector<std::unique_ptr<IConnectionList>> lists_;
  // The muted type names, and the same set by type index for the check
  // made at every emission.
  std::set<std::string> muted_;
  std::vector<bool> muted_by_index_;
};

}  // namespace farhand
}  // namespace vuri
