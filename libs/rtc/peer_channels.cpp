// The data channels of a peer connection: their user callbacks, the
// streams they take, the DCEP handshake and the messages they receive.
#include <algorithm>
#include <stdexcept>

#include "libs/rtc/data_channel.h"
#include "libs/rtc/dcep.h"
#include "libs/rtc/peer_impl.h"
#include "libs/rtc/sctp_stack.h"

namespace rtc::detail {

void ChannelCore::DispatchOpen(std::shared_ptr<ChannelCore> self) {
  Dispatch([self] {
    std::lock_guard<std::recursive_mutex> lock(self->guard.mutex);
    if (!InvokeGuarded(self->guard, self->onOpen)) self->openMissed = true;
  });
}

void ChannelCore::DispatchClosed(std::shared_ptr<ChannelCore> self) {
  Dispatch([self] { InvokeGuarded(self->guard, self->onClosed); });
}

void ChannelCore::DispatchError(std::shared_ptr<ChannelCore> self, std::string error) {
  Dispatch([self, error = std::move(error)]() mutable { InvokeGuarded(self->guard, self->onError, std::move(error)); });
}

void ChannelCore::DispatchBufferedAmountLow(std::shared_ptr<ChannelCore> self) {
  Dispatch([self] { InvokeGuarded(self->guard, self->onBufferedAmountLow); });
}

void ChannelCore::DispatchMessage(std::shared_ptr<ChannelCore> self, message_variant message) {
  Dispatch([self, message = std::move(message)]() mutable {
    std::lock_guard<std::recursive_mutex> lock(self->guard.mutex);
    if (!self->guard.alive) return;
    self->unread.push_back(std::move(message));
    self->DeliverUnread();
  });
}

void ChannelCore::DeliverUnread() {
  while (guard.alive && !unread.empty()) {
    message_variant& front = unread.front();
    if (std::holds_alternative<binary>(front) ? !onBinary : !onText) return;
    message_variant message = std::move(front);
    unread.pop_front();
    if (auto* b = std::get_if<binary>(&message)) {
      auto fn = onBinary;
      fn(std::move(*b));
    } else {
      auto fn = onText;
      fn(std::move(std::get<std::string>(message)));
    }
  }
}

std::shared_ptr<DataChannel> PeerImpl::CreateDataChannel(std::string label, DataChannelInit init) {
  if (label.size() > 65535 || init.protocol.size() > 65535)
    throw std::invalid_argument("data channel label or protocol longer than 65535 bytes");
  if (state() == State::Closed) throw std::logic_error("peer connection is closed");
  auto core = std::make_shared<ChannelCore>();
  core->label = std::move(label);
  core->protocol = std::move(init.protocol);
  core->reliability = init.reliability;
  core->createdLocally = true;
  std::shared_ptr<DataChannel> channel(new DataChannel(core, weak_from_this()));
  Post([this, core] {
    unassigned_.push_back(core);
    bool haveLocal;
    {
      std::lock_guard<std::mutex> lock(infoMutex_);
      haveLocal = local_.has_value();
    }
    if (!haveLocal) {
      EnsureAgent(true);
      if (!agent_) return;
      EmitLocalDescription(Description::Type::Offer);
      Gather();
    } else if (sctpUp_) {
      AssignStreams();
    }
  });
  return channel;
}

void PeerImpl::AssignStreams() {
  // The DTLS client takes even streams, the server odd ones.
  uint16_t next = dtlsClient_ ? 0 : 1;
  for (auto& core : unassigned_) {
    if (core->state == ChannelState::Closed) continue;
    while (channels_.count(next)) next += 2;
    if (next >= kStreams) {
      core->state = ChannelState::Closed;
      core->DispatchError(core, "no SCTP stream left for the channel");
      core->DispatchClosed(core);
      continue;
    }
    core->sid = next;
    channels_[next] = core;
    dcep::OpenMessage open{core->reliability, 0, core->label, core->protocol};
    Outgoing item;
    item.sid = next;
    item.ppid = dcep::kPpidControl;
    item.data = dcep::EncodeOpen(open);
    Enqueue(std::move(item));
  }
  unassigned_.clear();
}

void PeerImpl::HandleData(InboxItem& item) {
  auto it = channels_.find(item.sid);
  std::shared_ptr<ChannelCore> core = it == channels_.end() ? nullptr : it->second;
  if (item.ppid == dcep::kPpidControl) {
    const std::byte* bytes = item.piece.data.get();
    HandleControl(core, item.sid, binary(bytes, bytes + item.piece.size));
    return;
  }
  if (!core || core->state == ChannelState::Closed) return;
  if (core->state == ChannelState::Connecting) {
    // Data before the ACK means the peer has the channel open.
    core->state = ChannelState::Open;
    core->DispatchOpen(core);
  }
  bool text = item.ppid == dcep::kPpidString || item.ppid == dcep::kPpidStringEmpty || item.ppid == 52;
  bool empty = item.ppid == dcep::kPpidStringEmpty || item.ppid == dcep::kPpidBinaryEmpty;
  if (!core->discarding) {
    if (core->assembledSize + item.piece.size > localMaxMessageSize_) {
      core->discarding = true;
      core->pieces.clear();
      core->assembledSize = 0;
      core->DispatchError(core, "incoming message larger than " + std::to_string(localMaxMessageSize_) +
                                    " bytes dropped");
    } else if (item.piece.size) {
      core->assembledSize += item.piece.size;
      core->pieces.push_back(std::move(item.piece));
    }
  }
  if (!item.endOfRecord) return;
  if (core->discarding) {
    core->discarding = false;
    return;
  }
  // One copy of every byte, into a buffer of the exact size.
  binary message;
  message.reserve(core->assembledSize);
  for (const SctpBuffer& piece : core->pieces)
    message.insert(message.end(), piece.data.get(), piece.data.get() + piece.size);
  core->pieces.clear();
  core->assembledSize = 0;
  if (empty) message.clear();
  if (text) {
    core->DispatchMessage(core, std::string(reinterpret_cast<const char*>(message.data()), message.size()));
  } else {
    core->DispatchMessage(core, std::move(message));
  }
}

void PeerImpl::HandleControl(const std::shared_ptr<ChannelCore>& existing, uint16_t sid, const binary& bytes) {
  if (bytes.empty()) return;
  uint8_t kind = uint8_t(bytes[0]);
  if (kind == dcep::kMessageAck) {
    if (existing && existing->state == ChannelState::Connecting) {
      existing->state = ChannelState::Open;
      existing->DispatchOpen(existing);
    }
    return;
  }
  if (kind != dcep::kMessageOpen) return;
  auto open = dcep::ParseOpen(bytes.data(), bytes.size());
  if (!open) {
    LogLine(LogLevel::Warning, "malformed data channel open message on stream " + std::to_string(sid));
    return;
  }
  if (existing) {
    LogLine(LogLevel::Warning, "data channel open for a stream in use: " + std::to_string(sid));
    return;
  }
  auto core = std::make_shared<ChannelCore>();
  core->label = std::move(open->label);
  core->protocol = std::move(open->protocol);
  core->reliability = open->reliability;
  core->sid = sid;
  core->state = ChannelState::Open;
  channels_[sid] = core;
  Outgoing ack;
  ack.sid = sid;
  ack.ppid = dcep::kPpidControl;
  ack.data = dcep::EncodeAck();
  Enqueue(std::move(ack));

  auto callbacks = callbacks_;
  std::weak_ptr<PeerImpl> weak = weak_from_this();
  Dispatch([callbacks, core, weak] {
    std::shared_ptr<DataChannel> channel(new DataChannel(core, weak));
    InvokeGuarded(callbacks->guard, callbacks->onDataChannel, channel);
    // The channel's own callbacks set in onDataChannel see the open event.
  });
  core->DispatchOpen(core);
}

void PeerImpl::ChannelRemotelyClosed(uint16_t sid) {
  auto it = channels_.find(sid);
  if (it == channels_.end()) return;
  std::shared_ptr<ChannelCore> core = it->second;
  channels_.erase(it);
  {
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (!core->resetQueued) {
      core->resetQueued = true;
      Outgoing reset;
      reset.sid = sid;
      reset.reset = true;
      queue_.push_back(std::move(reset));
    }
  }
  // Either the peer closed the channel or it confirms our own close.
  core->state = ChannelState::Closed;
  core->DispatchClosed(core);
}

void PeerImpl::CloseAllChannels() {
  for (auto& core : unassigned_) {
    if (core->state.exchange(ChannelState::Closed) != ChannelState::Closed) core->DispatchClosed(core);
  }
  unassigned_.clear();
  for (auto& entry : channels_) {
    auto& core = entry.second;
    if (core->state.exchange(ChannelState::Closed) != ChannelState::Closed || core->resetQueued)
      core->DispatchClosed(core);
  }
  channels_.clear();
}

void PeerImpl::CloseChannel(const std::shared_ptr<ChannelCore>& core) {
  if (core->state.exchange(ChannelState::Closed) == ChannelState::Closed) return;
  Post([this, core] {
    int sid = core->sid;
    if (sid < 0) {
      // Never opened: forget it.
      auto it = std::find(unassigned_.begin(), unassigned_.end(), core);
      if (it != unassigned_.end()) unassigned_.erase(it);
      core->DispatchClosed(core);
      return;
    }
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (!core->resetQueued) {
      core->resetQueued = true;
      Outgoing reset;
      reset.sid = static_cast<uint16_t>(sid);
      reset.reset = true;
      queue_.push_back(std::move(reset));
    }
    FlushLocked();
  });
}

}  // namespace rtc::detail
