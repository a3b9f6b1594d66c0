#pragma once

// The raw endpoint of a data channel: every binary message of its channel
// becomes one TPacket event built from the bytes alone, and Send puts a
// packet's bytes on the channel as one binary message, with no type index,
// length or trailing byte. Text messages are not looked at. TPacket is a
// message whose only content is `mData`, the packet's bytes.
//
// Keeps a plain pointer to its channel, which must outlive it. Threads: the
// logic thread only.

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/fh-lib/implementation/network/peer/rtc_data_channel.h"

namespace vuri {
namespace farhand {

template <class TPacket>
class FhDataChannelRaw {
 public:
  FhDataChannelRaw(AppContext& context, RtcDataChannel& channel)
      : context_(context), subscriptions_(context.events), channel_(&channel) {
    subscriptions_.Connect(std::function<void(const RtcDataChannel::MessageBinary&)>(
        [this](const RtcDataChannel::MessageBinary& event) { OnMessage(event); }));
  }
  FhDataChannelRaw(const FhDataChannelRaw&) = delete;
  FhDataChannelRaw& operator=(const FhDataChannelRaw&) = delete;

  void Send(const TPacket& packet) {
    std::vector<std::byte> bytes(packet.mData.size());
    if (!bytes.empty()) std::memcpy(bytes.data(), packet.mData.data(), bytes.size());
    channel_->Send(std::move(bytes));
  }
  // The same for bytes that are already a packet.
  void Send(const std::vector<std::byte>& packet) { channel_->Send(std::vector<std::byte>(packet)); }

 private:
  void OnMessage(const RtcDataChannel::MessageBinary& event) {
    if (event.source != channel_) return;
    TPacket packet;
    packet.mData.resize(event.data.size());
    if (!event.data.empty()) std::memcpy(packet.mData.data(), event.data.data(), event.data.size());
    context_.events.template Log<TPacket>();
    context_.events.template GetList<TPacket>().Emit(packet);
  }

  AppContext& context_;
  EventSubscriptionList subscriptions_;
  RtcDataChannel* channel_;
};

}  // namespace farhand
}  // namespace vuri
