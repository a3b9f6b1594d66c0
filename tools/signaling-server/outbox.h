// What waits to be sent on one connection of the local signaling server:
// whole messages, of two kinds counted apart.
//
// The server's own messages (answers, notifications, pings) are bounded in
// number and in bytes, so that a party that sends requests and never reads
// the answers cannot make the server keep them without end. One that would
// pass either bound is refused, and the server then closes the connection
// (main.cpp): a party that does not take what it is sent cannot be served.
//
// Messages that other parties relay have a room of their own, of the same
// bounds. A relayed message that does not fit now is refused and the sender
// told so; the receiver keeps its connection. The room is split evenly among
// the senders that hold something in it, the one offering a message counted
// among them, and one share more: with n such senders each may hold at most
// 1/(n+1) of the room, in bytes and in number, and a sender that holds
// something already may fill the room only up to the last share. So N senders
// that flood a receiver hold at most N/(N+1) of it between them and leave a
// sender that holds nothing yet (an operator's next message) 1/(N+1). Senders
// that came while the room had fewer may hold more than their share for a
// while; they take nothing more until they are below it.
//
// Messages go out one sender at a time, round-robin: the server's own
// messages count as one sender, and a sender's next message goes after one of
// every other sender that has something waiting, so that one with little to
// send does not wait behind another's megabytes. Each sender's messages keep
// their order.
//
// A notification of who holds a name (a join that moved it) counts against
// the share of the one who joined, as a relayed message, and goes out in
// the server's own turn, in the order of the joins; one that does not fit is
// kept, the latest for each name only, and queued as soon as room allows.
//
// A receiver is closed for relayed messages only when it stalls: a relayed
// message was refused and it has taken nothing for kStallLimit since (the
// server counts each write of its socket that moved bytes as taken).
//
// Used on the server's one I/O thread; time is given by the caller.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace signaling_server {

class Outbox {
 public:
  using Clock = std::chrono::steady_clock;
  // Who relayed a message: a number that no other open connection has.
  using Sender = std::uint64_t;

  // Far more than a party that reads ever has waiting: the server answers
  // each message with at most one, and sends a ping every few seconds.
  static constexpr std::size_t kMaxMessages = 4096;
  // Twice the largest message the server reads (kMaxMessageBytes), which it
  // may relay verbatim, so that an empty outbox always takes one, and one
  // sender alone one at a time.
  static constexpr std::size_t kMaxMessageBytes = 4 * 1024 * 1024;
  static constexpr std::size_t kMaxBytes = 2 * kMaxMessageBytes;
  // How long a receiver whose relayed messages are refused may take nothing
  // before it is closed: the client's rule for a write that makes no progress.
  static constexpr Clock::duration kStallLimit = std::chrono::seconds(30);

  explicit Outbox(Clock::duration stallLimit = kStallLimit) : stallLimit_(stallLimit) {}

  // Appends the server's own `text`; false, and nothing changes, when the
  // server's messages would then pass kMaxMessages or kMaxBytes.
  bool Push(std::string text);

  // Appends `text` relayed by `sender` (never 0); false, nothing queued and
  // the refusal noted at `now` (see Stalled), when it does not fit (FitsRelayed).
  bool PushRelayed(std::string text, Sender sender, Clock::time_point now);
  // Whether PushRelayed would take a message of `bytes` from `sender` now:
  // the room's bounds, the sender's share and, for a sender that holds
  // something, the share left for a newcomer.
  bool FitsRelayed(std::size_t bytes, Sender sender) const;

  // Appends the notification `text` that `name` has a new holder, counted
  // as relayed by `sender` (who joined it). What was kept for `name` is
  // dropped: `text` is newer. When it does not fit, it is kept (replacing
  // what was) and the refusal noted at `now`; it is queued by the Pop that
  // leaves room for it. True when queued now.
  bool PushNotification(const std::string& name, std::string text, Sender sender, Clock::time_point now);
  // Drops every kept notification (the watcher is told the holder anew).
  void ForgetKept() { kept_.clear(); }
  // Whether a notification about `name` is kept.
  bool Keeps(const std::string& name) const { return kept_.count(name) != 0; }

  // The message to write next; it stays, and counts, until Pop (while it is
  // being written). Only when not empty.
  const std::string& Front() const;
  // Drops the message Front gave, and queues what was kept and fits now.
  void Pop();
  void Clear();

  // The connection took some of what waited (its socket took bytes): a
  // refusal before does not count towards a stall any more.
  void Took() { refusedSince_.reset(); }
  // Whether the receiver has stalled by `now`: a relayed message was refused
  // and nothing was taken for the stall limit since the first such refusal.
  bool Stalled(Clock::time_point now) const { return refusedSince_ && now - *refusedSince_ >= stallLimit_; }
  // When the receiver stalls if it takes nothing until then; nullopt when no
  // refusal waits.
  std::optional<Clock::time_point> StallDeadline() const {
    if (!refusedSince_) return std::nullopt;
    return *refusedSince_ + stallLimit_;
  }

  bool empty() const { return turns_.empty(); }
  std::size_t size() const { return own_.messages + relayed_.messages; }
  std::size_t bytes() const { return own_.bytes + relayed_.bytes; }
  std::size_t relayedBytes() const { return relayed_.bytes; }
  // Bytes of relayed messages waiting from `sender`.
  std::size_t BytesFrom(Sender sender) const;

 private:
  static constexpr Sender kServer = 0;
  struct Held {
    std::size_t messages = 0;
    std::size_t bytes = 0;
  };
  // A message waiting, and whose share it counts against (kServer: the
  // server's own room).
  struct Entry {
    std::string text;
    Sender countedAs;
  };
  struct Kept {
    std::string text;
    Sender sender;
  };

  void Add(std::string text, Sender turn, Sender countedAs);
  void QueueKept();

  Clock::duration stallLimit_;
  Held own_, relayed_;
  // What each sender holds of the room for relayed messages.
  std::map<Sender, Held> holders_;
  // Each sender's waiting messages (the server's own and notifications
  // under kServer), and the senders that have some in the order of their
  // turns.
  std::map<Sender, std::deque<Entry>> queues_;
  std::deque<Sender> turns_;
  // Notifications that did not fit, by name.
  std::map<std::string, Kept> kept_;
  // The first refusal of a relayed message since the last bytes taken.
  std::optional<Clock::time_point> refusedSince_;
};

}  // namespace signaling_server
