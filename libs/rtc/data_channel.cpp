#include "libs/rtc/data_channel.h"

#include <stdexcept>

#include "libs/rtc/peer_impl.h"

namespace rtc {

using detail::ChannelCore;
using detail::ChannelState;

DataChannel::DataChannel(std::shared_ptr<ChannelCore> core, std::weak_ptr<detail::PeerImpl> peer)
    : core_(std::move(core)), peer_(std::move(peer)) {}

DataChannel::~DataChannel() {
  core_->guard.Kill();
  close();
}

void DataChannel::close() {
  if (auto peer = peer_.lock()) {
    peer->CloseChannel(core_);
  } else if (core_->state.exchange(ChannelState::Closed) != ChannelState::Closed) {
    core_->DispatchClosed(core_);
  }
}

bool DataChannel::send(message_variant data) {
  auto peer = peer_.lock();
  if (!peer) throw std::runtime_error("data channel \"" + core_->label + "\" is not open");
  return peer->Send(core_, std::move(data));
}

bool DataChannel::send(const std::byte* data, size_t size) { return send(binary(data, data + size)); }

bool DataChannel::isOpen() const { return core_->state == ChannelState::Open; }
bool DataChannel::isClosed() const { return core_->state == ChannelState::Closed; }
std::string DataChannel::label() const { return core_->label; }
std::string DataChannel::protocol() const { return core_->protocol; }
Reliability DataChannel::reliability() const { return core_->reliability; }

std::optional<uint16_t> DataChannel::id() const {
  int sid = core_->sid;
  if (sid < 0) return std::nullopt;
  return static_cast<uint16_t>(sid);
}

size_t DataChannel::maxMessageSize() const {
  auto peer = peer_.lock();
  return peer ? peer->remoteMaxMessageSize() : kDefaultRemoteMaxMessageSize;
}

size_t DataChannel::bufferedAmount() const { return core_->buffered; }

void DataChannel::setBufferedAmountLowThreshold(size_t amount) { core_->lowThreshold = amount; }

void DataChannel::onOpen(std::function<void()> callback) {
  std::lock_guard<std::recursive_mutex> lock(core_->guard.mutex);
  core_->onOpen = std::move(callback);
  if (core_->onOpen && core_->openMissed) {
    core_->openMissed = false;
    auto core = core_;
    detail::Dispatch([core] { detail::InvokeGuarded(core->guard, core->onOpen); });
  }
}

void DataChannel::onClosed(std::function<void()> callback) {
  std::lock_guard<std::recursive_mutex> lock(core_->guard.mutex);
  core_->onClosed = std::move(callback);
}

void DataChannel::onError(std::function<void(std::string)> callback) {
  std::lock_guard<std::recursive_mutex> lock(core_->guard.mutex);
  core_->onError = std::move(callback);
}

void DataChannel::onMessage(std::function<void(binary)> binaryCallback,
                            std::function<void(std::string)> stringCallback) {
  std::lock_guard<std::recursive_mutex> lock(core_->guard.mutex);
  core_->onBinary = std::move(binaryCallback);
  core_->onText = std::move(stringCallback);
  if (!core_->unread.empty()) {
    auto core = core_;
    detail::Dispatch([core] {
      std::lock_guard<std::recursive_mutex> inner(core->guard.mutex);
      core->DeliverUnread();
    });
  }
}

void DataChannel::onMessage(std::function<void(message_variant)> callback) {
  if (!callback) {
    onMessage(nullptr, nullptr);
    return;
  }
  auto shared = std::make_shared<std::function<void(message_variant)>>(std::move(callback));
  onMessage([shared](binary data) { (*shared)(std::move(data)); },
            [shared](std::string data) { (*shared)(std::move(data)); });
}

void DataChannel::onBufferedAmountLow(std::function<void()> callback) {
  std::lock_guard<std::recursive_mutex> lock(core_->guard.mutex);
  core_->onBufferedAmountLow = std::move(callback);
}

}  // namespace rtc
