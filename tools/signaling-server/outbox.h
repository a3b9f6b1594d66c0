// What waits to be sent on one connection of the local signaling server:
// whole messages in the order given, of two kinds counted apart.
//
// The server's own messages (answers, notifications, pings) are bounded in
// number and in bytes, so that a party that sends requests and never reads
// the answers cannot make the server keep them without end. One that would
// pass either bound is refused, and the server then closes the connection
// (main.cpp): a party that does not take what it is sent cannot be served.
//
// Messages that other parties relay have room of their own, of the same
// bounds. A relayed message that does not fit now is refused and the sender
// told so; the receiver keeps its connection. One sender may hold at most
// half of the room that the other senders leave, in bytes and in number, so
// that a party that floods a receiver leaves room for everyone else's
// messages. A receiver is closed for relayed messages only when it stalls: a
// relayed message was refused and it has taken nothing for kStallLimit since
// (the server counts each write of its socket that moved bytes as taken).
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
#include <utility>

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
  bool Push(std::string text) {
    if (own_.messages >= kMaxMessages || text.size() > kMaxBytes - own_.bytes) return false;
    Add(std::move(text), kServer);
    return true;
  }

  // Appends `text` relayed by `sender` (never 0); false, nothing queued and
  // the refusal noted at `now` (see Stalled), when the relayed messages would
  // then pass kMaxMessages or kMaxBytes, or when the sender would hold more
  // than half of the room the other senders leave.
  bool PushRelayed(std::string text, Sender sender, Clock::time_point now) {
    if (!FitsRelayed(text.size(), sender)) {
      if (!refusedSince_) refusedSince_ = now;
      return false;
    }
    Add(std::move(text), sender);
    return true;
  }
  // Whether PushRelayed would take a message of `bytes` from `sender` now.
  bool FitsRelayed(std::size_t bytes, Sender sender) const {
    const Held mine = HeldBy(sender);
    const Held others{relayed_.messages - mine.messages, relayed_.bytes - mine.bytes};
    return bytes <= kMaxBytes && 2 * (mine.messages + 1) <= kMaxMessages - others.messages &&
           2 * (mine.bytes + bytes) <= kMaxBytes - others.bytes;
  }

  // The oldest message; it stays, and counts, until Pop (while it is being
  // written). Only when not empty.
  const std::string& Front() const { return messages_.front().text; }
  void Pop() {
    const Entry& entry = messages_.front();
    Held& held = entry.sender == kServer ? own_ : relayed_;
    held.messages -= 1;
    held.bytes -= entry.text.size();
    if (entry.sender != kServer) {
      auto it = senders_.find(entry.sender);
      it->second.messages -= 1;
      it->second.bytes -= entry.text.size();
      if (it->second.messages == 0) senders_.erase(it);
    }
    messages_.pop_front();
  }
  void Clear() {
    messages_.clear();
    senders_.clear();
    own_ = relayed_ = Held{};
    refusedSince_.reset();
  }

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

  bool empty() const { return messages_.empty(); }
  std::size_t size() const { return messages_.size(); }
  std::size_t bytes() const { return own_.bytes + relayed_.bytes; }
  std::size_t relayedBytes() const { return relayed_.bytes; }
  // Bytes of relayed messages waiting from `sender`.
  std::size_t BytesFrom(Sender sender) const { return HeldBy(sender).bytes; }

 private:
  static constexpr Sender kServer = 0;
  struct Held {
    std::size_t messages = 0;
    std::size_t bytes = 0;
  };
  struct Entry {
    std::string text;
    Sender sender;
  };

  void Add(std::string text, Sender sender) {
    Held& held = sender == kServer ? own_ : relayed_;
    held.messages += 1;
    held.bytes += text.size();
    if (sender != kServer) {
      Held& mine = senders_[sender];
      mine.messages += 1;
      mine.bytes += text.size();
    }
    messages_.push_back(Entry{std::move(text), sender});
  }
  Held HeldBy(Sender sender) const {
    const auto it = senders_.find(sender);
    return it == senders_.end() ? Held{} : it->second;
  }

  Clock::duration stallLimit_;
  std::deque<Entry> messages_;
  Held own_, relayed_;
  std::map<Sender, Held> senders_;
  // The first refusal of a relayed message since the last bytes taken.
  std::optional<Clock::time_point> refusedSince_;
};

}  // namespace signaling_server
