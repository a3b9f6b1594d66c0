#include "tools/signaling-server/outbox.h"

#include <iterator>
#include <utility>

namespace signaling_server {

bool Outbox::Push(std::string text) {
  if (own_.messages >= kMaxMessages || text.size() > kMaxBytes - own_.bytes) return false;
  Add(std::move(text), kServer, kServer);
  return true;
}

bool Outbox::PushRelayed(std::string text, Sender sender, Clock::time_point now) {
  // A message past the bound says nothing of the receiver, nor of a sender
  // that relays to it.
  if (text.size() > kMaxRelayedBytes) return false;
  const bool fits = FitsRelayed(text.size(), sender, now);
  Offered(sender, now);
  if (!fits) {
    if (!refusedSince_) refusedSince_ = now;
    return false;
  }
  Add(std::move(text), sender, sender);
  return true;
}

bool Outbox::FitsRelayed(std::size_t bytes, Sender sender, Clock::time_point now) const {
  if (bytes > kMaxRelayedBytes) return false;
  std::size_t others = 0;
  for (const auto& [other, holder] : holders_) others += other != sender && Counts(holder, now);
  // The room's senders, this one among them, and one more.
  const Held share{kMaxMessages / (others + 2), kMaxBytes / (others + 2)};
  const auto mine = holders_.find(sender);
  const bool known = mine != holders_.end() && Counts(mine->second, now);
  const Held held = mine != holders_.end() ? mine->second.held : Held{};
  // What this sender would hold.
  const Held level{held.messages + 1, held.bytes + bytes};
  if (level.bytes > share.bytes || level.messages > share.messages) return false;
  // The room left must let each other sender that holds less come up to that
  // level and, unless this one is a newcomer or would hold little, leave a
  // newcomer its share.
  const bool little = level.bytes <= kLittle.bytes && level.messages <= kLittle.messages;
  Held reserve = known && !little ? share : Held{};
  for (const auto& [other, holder] : holders_) {
    if (other == sender || !Counts(holder, now)) continue;
    const Held& theirs = holder.held;
    if (theirs.bytes < level.bytes) reserve.bytes += level.bytes - theirs.bytes;
    if (theirs.messages < level.messages) reserve.messages += level.messages - theirs.messages;
  }
  return relayed_.bytes + bytes + reserve.bytes <= kMaxBytes &&
         relayed_.messages + 1 + reserve.messages <= kMaxMessages;
}

bool Outbox::PushNotification(const std::string& name, std::string text, Sender sender, Clock::time_point now) {
  const bool fits = FitsRelayed(text.size(), sender, now);
  Offered(sender, now);
  if (!fits) {
    if (!refusedSince_) refusedSince_ = now;
    kept_[name] = Kept{std::move(text), sender};
    return false;
  }
  kept_.erase(name);
  Add(std::move(text), kServer, sender);
  return true;
}

const std::string& Outbox::Front() const { return turns_.Front().text; }

void Outbox::Pop(Clock::time_point now) {
  const Entry entry = turns_.Pop();
  const std::size_t size = entry.text.size();
  if (entry.countedAs == kServer) {
    own_.messages -= 1;
    own_.bytes -= size;
  } else {
    relayed_.messages -= 1;
    relayed_.bytes -= size;
    const auto holder = holders_.find(entry.countedAs);
    if (holder != holders_.end()) {
      holder->second.held.messages -= 1;
      holder->second.held.bytes -= size;
    }
  }
  QueueKept(now);
}

void Outbox::SenderClosed(Sender sender) {
  const auto it = holders_.find(sender);
  if (it != holders_.end()) Drop(it);
}

void Outbox::Clear() {
  for (auto it = holders_.begin(); it != holders_.end();) it = Drop(it);
  turns_.Clear();
  kept_.clear();
  own_ = relayed_ = Held{};
  refusedSince_.reset();
}

std::size_t Outbox::BytesFrom(Sender sender) const {
  const auto it = holders_.find(sender);
  return it == holders_.end() ? 0 : it->second.held.bytes;
}

void Outbox::Add(std::string text, Sender turn, Sender countedAs) {
  Held& held = countedAs == kServer ? own_ : relayed_;
  held.messages += 1;
  held.bytes += text.size();
  if (countedAs != kServer) {
    Held& mine = Hold(countedAs).held;
    mine.messages += 1;
    mine.bytes += text.size();
  }
  const std::size_t size = text.size();
  turns_.Push(turn, Entry{std::move(text), countedAs}, size);
}

void Outbox::Offered(Sender sender, Clock::time_point now) {
  for (auto it = holders_.begin(); it != holders_.end();) {
    it = it->first != sender && !Counts(it->second, now) ? Drop(it) : std::next(it);
  }
  Hold(sender).offered = now;
}

Outbox::Holder& Outbox::Hold(Sender sender) {
  const auto [it, added] = holders_.try_emplace(sender);
  if (added && remembering_) remembering_(sender, true);
  return it->second;
}

std::map<Outbox::Sender, Outbox::Holder>::iterator Outbox::Drop(std::map<Sender, Holder>::iterator it) {
  const Sender sender = it->first;
  it = holders_.erase(it);
  if (remembering_) remembering_(sender, false);
  return it;
}

void Outbox::QueueKept(Clock::time_point now) {
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (FitsRelayed(it->second.text.size(), it->second.sender, now)) {
      Add(std::move(it->second.text), kServer, it->second.sender);
      it = kept_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace signaling_server
