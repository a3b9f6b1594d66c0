#include "libs/fh-lib/implementation/network/peer/rtc_data_channel.h"

#include <utility>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/encoding.h"

namespace vuri {
namespace farhand {

RtcDataChannel::RtcDataChannel(AppContext& context, std::shared_ptr<rtc::DataChannel> channel)
    : poster_(context.queue, context.events), channel_(std::move(channel)) {
  sender_ = std::thread([this] { SenderLoop(); });
  FH_LOG(kInfo, L"\"%1%\" DATA CHANNEL CREATED!", DecodeString(channel_->label(), Encoding::UTF8));
  const RtcDataChannel* self = this;
  EventQueuerLocal* poster = &poster_;
  channel_->onOpen([poster, self] { poster->Emit<Open>(self); });
  channel_->onClosed([poster, self] { poster->Emit<Closed>(self); });
  channel_->onError([poster, self](std::string text) { poster->Emit<Error>(self, std::move(text)); });
  channel_->onMessage([poster, self](rtc::binary data) { poster->Emit<MessageBinary>(self, std::move(data)); },
                      [poster, self](std::string data) { poster->Emit<MessageString>(self, std::move(data)); });
}

RtcDataChannel::~RtcDataChannel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  wake_.notify_one();
  sender_.join();
  // Releasing the only handle closes the channel; no callback runs after.
  channel_.reset();
}

std::string RtcDataChannel::GetLabel() const { return channel_->label(); }

void RtcDataChannel::Send(std::vector<std::byte>&& bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outgoing_.push_back(std::move(bytes));
  }
  wake_.notify_one();
}

void RtcDataChannel::Close() { channel_->close(); }

std::wstring RtcDataChannel::GetInfo() const {
  const rtc::Reliability reliability = channel_->reliability();
  const wchar_t* type = reliability.type == rtc::Reliability::Type::Rexmit  ? L"Rexmit"
                        : reliability.type == rtc::Reliability::Type::Timed ? L"Timed"
                                                                             : L"Reliable";
  return Format(L"Name: \"%1%\", Type: \"%2%\", Protocol: \"%3%\", MaxMessageSize: %4%",
                DecodeString(channel_->label(), Encoding::UTF8), std::wstring(type),
                DecodeString(channel_->protocol(), Encoding::UTF8),
                static_cast<std::uint64_t>(channel_->maxMessageSize()));
}

void RtcDataChannel::SenderLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return closing_ || !outgoing_.empty(); });
    if (outgoing_.empty()) return;  // closing and drained
    std::vector<std::byte> bytes = std::move(outgoing_.front());
    outgoing_.pop_front();
    lock.unlock();
    try {
      channel_->send(rtc::message_variant(std::move(bytes)));
    } catch (...) {
      // A message the library refuses is dropped; the next one still goes.
    }
    lock.lock();
  }
}

}  // namespace farhand
}  // namespace vuri
