#include "tools/signaling-server/relay_rooms.h"

#include <utility>

namespace signaling_server {

RelayRooms::~RelayRooms() {
  for (const auto& [number, receiver] : receivers_) receiver->WatchSenders(nullptr);
}

void RelayRooms::Add(Number number, std::shared_ptr<Receiver> receiver) {
  receiver->WatchSenders([this, number](Number sender, bool remembered) { Remembered(sender, number, remembered); });
  receivers_[number] = std::move(receiver);
}

void RelayRooms::Remove(Number number) {
  const auto found = receivers_.find(number);
  if (found == receivers_.end()) return;
  // As a receiver: it tells nothing more, and what it remembered goes.
  found->second->WatchSenders(nullptr);
  receivers_.erase(found);
  if (const auto senders = sendersOf_.find(number); senders != sendersOf_.end()) {
    for (const Number sender : std::vector<Number>(senders->second.begin(), senders->second.end())) {
      Remembered(sender, number, false);
    }
  }
  // As a sender: each receiver that remembers it forgets it, which it tells
  // back (Remembered), emptying the entry.
  const auto receivers = receiversOf_.find(number);
  if (receivers == receiversOf_.end()) return;
  const std::vector<Number> told(receivers->second.begin(), receivers->second.end());
  for (const Number receiver : told) {
    if (const auto open = receivers_.find(receiver); open != receivers_.end()) open->second->SenderClosed(number);
  }
}

std::vector<RelayRooms::Number> RelayRooms::ReceiversOf(Number sender) const {
  const auto found = receiversOf_.find(sender);
  if (found == receiversOf_.end()) return {};
  return {found->second.begin(), found->second.end()};
}

void RelayRooms::Remembered(Number sender, Number receiver, bool remembered) {
  if (remembered) {
    if (receiversOf_[sender].insert(receiver).second) ++pairs_;
    sendersOf_[receiver].insert(sender);
    return;
  }
  const auto receivers = receiversOf_.find(sender);
  if (receivers == receiversOf_.end() || receivers->second.erase(receiver) == 0) return;
  --pairs_;
  if (receivers->second.empty()) receiversOf_.erase(receivers);
  const auto senders = sendersOf_.find(receiver);
  senders->second.erase(sender);
  if (senders->second.empty()) sendersOf_.erase(senders);
}

}  // namespace signaling_server
