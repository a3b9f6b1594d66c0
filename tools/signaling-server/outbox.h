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
// bounds, and none of them may be larger than kMaxRelayedBytes. A relayed
// message that does not fit now is refused and the sender told so; the
// receiver keeps its connection. The room is split evenly among its senders
// (those that hold something in it or offered a message within kRemembered,
// while their connections live), the one offering a message counted among
// them, and one share more: with n
// senders each may hold at most 1/(n+1) of the room, in bytes and in number.
// A sender's message is taken only when the room left after it would still
// let every other sender that holds less come up to what this one would then
// hold, and leave a newcomer its share (a newcomer's own message may take
// that share): each message taken leaves room for those that hold less, so a
// sender that holds little (an operator whose messages go out as they come)
// finds room for its next message however fast others refill their shares,
// and N senders that flood a receiver leave a newcomer (an operator's first
// message) a share. Senders that came while the room had fewer may hold more
// than their share for a while; they take nothing more until they are below
// it.
//
// Messages go out in turns by bytes (ByteTurns): the server's own messages
// count as one sender, and a sender that had nothing waiting goes next with a
// quantum of bytes, so that one with little to send waits behind the message
// being written and at most a quantum of each other such sender, never behind
// whole large messages of every flooding sender. Each sender's messages keep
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
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tools/signaling-server/byte_turns.h"

namespace signaling_server {

class Outbox {
 public:
  using Clock = std::chrono::steady_clock;
  // Who relayed a message: a number that no other open connection has.
  using Sender = std::uint64_t;

  // Far more than a party that reads ever has waiting: the server answers
  // each message with at most one, and sends a ping every few seconds.
  static constexpr std::size_t kMaxMessages = 4096;
  // The largest message the server reads, and twice that for what waits, so
  // that an empty outbox always takes one of the server's own answers (which
  // may quote what it read).
  static constexpr std::size_t kMaxMessageBytes = 4 * 1024 * 1024;
  static constexpr std::size_t kMaxBytes = 2 * kMaxMessageBytes;
  // The largest message relayed. The project's signaling messages are small:
  // offers and answers under 1 KiB, a candidate 240 bytes, the connection
  // data with the operator's profile about 500 bytes (the picture comes by
  // its address). A message being written to a receiver that takes 160 KiB
  // a second (a slow link) holds the others up for 0.4 s at most.
  static constexpr std::size_t kMaxRelayedBytes = 64 * 1024;
  // How long a receiver whose relayed messages are refused may take nothing
  // before it is closed: the client's rule for a write that makes no progress.
  static constexpr Clock::duration kStallLimit = std::chrono::seconds(30);
  // How long a sender that holds nothing stays among the room's senders
  // after its last offer, while its connection lives (SenderClosed): one
  // that relays a message now and then keeps its claim on room beside a
  // flood's connections that hold nothing a moment.
  static constexpr Clock::duration kRemembered = std::chrono::seconds(10);

  // Told `sender` and true when the outbox starts remembering `sender`
  // (what it holds and when it last offered, by which it counts among the
  // room's senders), and false when it forgets it (an offer found it no
  // longer counts, SenderClosed, Clear): each start is followed by one stop,
  // unless the outbox goes or stops telling first. Called within the
  // outbox's own calls, so it must not call the outbox.
  using Remembering = std::function<void(Sender sender, bool remembered)>;

  explicit Outbox(Clock::duration stallLimit = kStallLimit) : stallLimit_(stallLimit) {}

  // Tells `remembering` from now on what the outbox starts and stops
  // remembering (nullptr: no one); it is not told the senders remembered
  // already. A copy of the outbox tells the same.
  void WatchSenders(Remembering remembering) { remembering_ = std::move(remembering); }

  // Appends the server's own `text`; false, and nothing changes, when the
  // server's messages would then pass kMaxMessages or kMaxBytes.
  bool Push(std::string text);

  // Appends `text` relayed by `sender` (never 0) at `now`; false and nothing
  // queued when it does not fit (FitsRelayed), the refusal noted (see
  // Stalled) unless the message is larger than kMaxRelayedBytes.
  bool PushRelayed(std::string text, Sender sender, Clock::time_point now);
  // Whether PushRelayed would take a message of `bytes` from `sender` at
  // `now`: the message's bound, the sender's share, and the room left for the
  // senders that would then hold less and for a newcomer (see above).
  bool FitsRelayed(std::size_t bytes, Sender sender, Clock::time_point now) const;

  // Appends the notification `text` that `name` has a new holder, counted
  // as relayed by `sender` (who joined it). What was kept for `name` is
  // dropped: `text` is newer. When it does not fit, it is kept (replacing
  // what was) and the refusal noted at `now`; it is queued by the Pop that
  // leaves room for it. True when queued now.
  bool PushNotification(const std::string& name, std::string text, Sender sender, Clock::time_point now);
  // The connection of `sender` closed: it no longer counts among the room's
  // senders, at once. What it holds still goes out, and its room comes back
  // as it is written.
  void SenderClosed(Sender sender);

  // Drops every kept notification (the watcher is told the holder anew).
  void ForgetKept() { kept_.clear(); }
  // Whether a notification about `name` is kept.
  bool Keeps(const std::string& name) const { return kept_.count(name) != 0; }

  // The message to write next; it stays, and counts, until Pop (while it is
  // being written). Only when not empty.
  const std::string& Front() const;
  // Drops the message Front gave, written at `now`, and queues what was
  // kept and fits now.
  void Pop(Clock::time_point now);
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
  // What a sender that holds little holds at most: an operator's messages
  // of a session's set-up, which may wait for a slow receiver.
  static constexpr Held kLittle{8, 8 * 1024};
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

  // What a sender holds, and when it last offered a message.
  struct Holder {
    Held held;
    Clock::time_point offered;
  };

  // Whether `holder` still counts among the room's senders at `now`.
  static bool Counts(const Holder& holder, Clock::time_point now) {
    return holder.held.messages > 0 || now - holder.offered < kRemembered;
  }
  // The holder of `sender`, added (and told, see Remembering) when there
  // was none.
  Holder& Hold(Sender sender);
  // Forgets the holder at `it` and tells so; the next holder.
  std::map<Sender, Holder>::iterator Drop(std::map<Sender, Holder>::iterator it);
  void Add(std::string text, Sender turn, Sender countedAs);
  // Notes an offer of `sender` at `now`, and forgets the senders that no
  // longer count.
  void Offered(Sender sender, Clock::time_point now);
  void QueueKept(Clock::time_point now);

  Clock::duration stallLimit_;
  Held own_, relayed_;
  // The room's senders.
  std::map<Sender, Holder> holders_;
  // Each sender's waiting messages, the server's own and notifications
  // under kServer.
  ByteTurns<Entry> turns_;
  // Notifications that did not fit, by name.
  std::map<std::string, Kept> kept_;
  // The first refusal of a relayed message since the last bytes taken.
  std::optional<Clock::time_point> refusedSince_;
  Remembering remembering_;
};

}  // namespace signaling_server
