// The order in which one connection of the local signaling server sends what
// waits for it: whole messages of several senders, taken in turns by bytes
// (deficit round-robin), so that a sender of small messages waits behind
// about a quantum of each other sender's bytes, never behind whole large
// messages of each.
//
// Each sender with something waiting is in one of two lists:
//  - fresh: it had nothing waiting when its message came. Fresh senders go
//    first, in the order they came, each with a quantum of bytes: it sends
//    its messages while the next one fits in what is left of its quantum,
//    then joins the busy senders with what is left;
//  - busy: round-robin; a sender sends while it has bytes left of its
//    quantums (a message may take it below zero), and gets another quantum
//    each time its turn finds it with none.
// A sender that has sent all it had leaves its list, unless it is in debt (a
// large message took it below zero): then it stays among the busy senders
// until the quantums of its turns have paid the debt, and what it queues
// meanwhile waits there. So a sender that sends one small message now and
// then (an operator's offer, answer or candidates) always finds itself fresh
// and goes next, and a sender cannot win a fresh turn for a message larger
// than a quantum, nor escape the debt of a large one by pausing.
//
// The message to send next is chosen when the last one was sent (Pop), or
// when one comes to an empty queue, and stays chosen until it is sent: it is
// the one being written. Each sender's messages keep their order.
//
// Used on the server's one I/O thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>

namespace signaling_server {

template <class T>
class ByteTurns {
 public:
  using Sender = std::uint64_t;

  // About four of the project's signaling messages (an offer or answer is
  // under 1 KiB, a candidate 250 bytes): a party's messages of a session's
  // set-up go out in one fresh turn.
  static constexpr std::size_t kQuantum = 4 * 1024;

  explicit ByteTurns(std::size_t quantum = kQuantum) : quantum_(static_cast<long long>(quantum)) {}

  // Queues `item`, of `bytes`, after what `sender` has queued.
  void Push(Sender sender, T item, std::size_t bytes) {
    auto [queue, added] = queues_.try_emplace(sender);
    queue->second.items.push_back({std::move(item), bytes});
    if (added) {
      queue->second.deficit = quantum_;
      fresh_.push_back(sender);
    }
    if (!current_) Choose();
  }

  bool empty() const { return !current_; }
  // The item to send now; only when not empty.
  const T& Front() const { return queues_.at(*current_).items.front().item; }
  // Which sender queued Front's item.
  Sender FrontSender() const { return *current_; }
  // Removes Front's item (it was sent) and chooses the next.
  T Pop() {
    const Sender sender = *current_;
    current_.reset();
    auto queue = queues_.find(sender);
    T item = std::move(queue->second.items.front().item);
    queue->second.items.pop_front();
    // The sender stands first in its list (nothing but Push, which appends,
    // ran since Choose took it from there).
    if (queue->second.items.empty() && queue->second.deficit >= 0) {
      std::deque<Sender>& list = queue->second.busy ? busy_ : fresh_;
      list.pop_front();
      queues_.erase(queue);
    }
    Choose();
    return item;
  }
  void Clear() {
    queues_.clear();
    fresh_.clear();
    busy_.clear();
    current_.reset();
  }

 private:
  struct Queued {
    T item;
    std::size_t bytes;
  };
  struct Queue {
    std::deque<Queued> items;
    // Bytes left of its quantums; below zero: in debt.
    long long deficit = 0;
    bool busy = false;
  };

  void Choose() {
    for (;;) {
      if (!fresh_.empty()) {
        Queue& queue = queues_.at(fresh_.front());
        const long long bytes = static_cast<long long>(queue.items.front().bytes);
        if (bytes <= queue.deficit) {
          queue.deficit -= bytes;
          current_ = fresh_.front();
          return;
        }
        queue.busy = true;
        busy_.push_back(fresh_.front());
        fresh_.pop_front();
        continue;
      }
      if (busy_.empty()) return;
      const Sender sender = busy_.front();
      auto queue = queues_.find(sender);
      busy_.pop_front();
      if (queue->second.deficit <= 0) {
        queue->second.deficit += quantum_;
        busy_.push_back(sender);
      } else if (queue->second.items.empty()) {
        queues_.erase(queue);  // its debt is paid
      } else {
        busy_.push_front(sender);
        queue->second.deficit -= static_cast<long long>(queue->second.items.front().bytes);
        current_ = sender;
        return;
      }
    }
  }

  long long quantum_;
  std::map<Sender, Queue> queues_;
  std::deque<Sender> fresh_, busy_;
  std::optional<Sender> current_;
};

}  // namespace signaling_server
