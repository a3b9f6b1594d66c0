#include "tools/signaling-server/outbox.h"

#include <utility>

namespace signaling_server {

bool Outbox::Push(std::string text) {
  if (own_.messages >= kMaxMessages || text.size() > kMaxBytes - own_.bytes) return false;
  Add(std::move(text), kServer, kServer);
  return true;
}

bool Outbox::PushRelayed(std::string text, Sender sender, Clock::time_point now) {
  if (!FitsRelayed(text.size(), sender)) {
    if (!refusedSince_) refusedSince_ = now;
    return false;
  }
  Add(std::move(text), sender, sender);
  return true;
}

bool Outbox::FitsRelayed(std::size_t bytes, Sender sender) const {
  const auto mine = holders_.find(sender);
  const bool holds = mine != holders_.end();
  // The senders that hold relayed messages, this one among them, and one more.
  const std::size_t shares = holders_.size() + (holds ? 1 : 2);
  const std::size_t shareBytes = kMaxBytes / shares;
  const std::size_t shareMessages = kMaxMessages / shares;
  const Held held = holds ? mine->second : Held{};
  if (held.bytes > shareBytes || bytes > shareBytes - held.bytes || held.messages >= shareMessages) return false;
  // What the room may hold with this message: all of it for a sender that
  // holds nothing yet, all but the last share for the others.
  const std::size_t roomBytes = holds ? kMaxBytes - shareBytes : kMaxBytes;
  const std::size_t roomMessages = holds ? kMaxMessages - shareMessages : kMaxMessages;
  return relayed_.bytes <= roomBytes && bytes <= roomBytes - relayed_.bytes && relayed_.messages < roomMessages;
}

bool Outbox::PushNotification(const std::string& name, std::string text, Sender sender, Clock::time_point now) {
  if (!FitsRelayed(text.size(), sender)) {
    if (!refusedSince_) refusedSince_ = now;
    kept_[name] = Kept{std::move(text), sender};
    return false;
  }
  kept_.erase(name);
  Add(std::move(text), kServer, sender);
  return true;
}

const std::string& Outbox::Front() const { return queues_.at(turns_.front()).front().text; }

void Outbox::Pop() {
  const Sender turn = turns_.front();
  turns_.pop_front();
  auto queue = queues_.find(turn);
  const Entry& entry = queue->second.front();
  const std::size_t size = entry.text.size();
  if (entry.countedAs == kServer) {
    own_.messages -= 1;
    own_.bytes -= size;
  } else {
    relayed_.messages -= 1;
    relayed_.bytes -= size;
    auto holder = holders_.find(entry.countedAs);
    holder->second.messages -= 1;
    holder->second.bytes -= size;
    if (holder->second.messages == 0) holders_.erase(holder);
  }
  queue->second.pop_front();
  if (queue->second.empty()) {
    queues_.erase(queue);
  } else {
    turns_.push_back(turn);
  }
  QueueKept();
}

void Outbox::Clear() {
  holders_.clear();
  queues_.clear();
  turns_.clear();
  kept_.clear();
  own_ = relayed_ = Held{};
  refusedSince_.reset();
}

std::size_t Outbox::BytesFrom(Sender sender) const {
  const auto it = holders_.find(sender);
  return it == holders_.end() ? 0 : it->second.bytes;
}

void Outbox::Add(std::string text, Sender turn, Sender countedAs) {
  Held& held = countedAs == kServer ? own_ : relayed_;
  held.messages += 1;
  held.bytes += text.size();
  if (countedAs != kServer) {
    Held& mine = holders_[countedAs];
    mine.messages += 1;
    mine.bytes += text.size();
  }
  auto [queue, added] = queues_.try_emplace(turn);
  if (added) turns_.push_back(turn);
  queue->second.push_back(Entry{std::move(text), countedAs});
}

void Outbox::QueueKept() {
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (FitsRelayed(it->second.text.size(), it->second.sender)) {
      Add(std::move(it->second.text), kServer, it->second.sender);
      it = kept_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace signaling_server
