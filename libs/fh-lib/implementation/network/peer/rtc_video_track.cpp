#include "libs/fh-lib/implementation/network/peer/rtc_video_track.h"

#include <stdexcept>
#include <utility>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/encoding.h"

namespace vuri {
namespace farhand {
namespace {

std::wstring Readable(const std::string& utf8) { return DecodeString(utf8, Encoding::Type::UTF8); }

}  // namespace

RtcVideoTrack::RtcVideoTrack(AppContext& context, std::shared_ptr<rtc::VideoTrack> track, Clock clock)
    : context_(context),
      subscriptions_(context.events),
      poster_(context.queue, context.events),
      track_(std::move(track)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      created_(clock_()) {
  FH_LOG(kInfo, L"\"%1%\" VIDEO TRACK CREATED", Readable(track_->mid()));
  // The callbacks hold only this address; the track's destructor (ours
  // releases it first) guarantees that none of them runs afterwards.
  track_->onOpen([this] { poster_.Emit<Open>(this); });
  track_->onClosed([this] { poster_.Emit<Closed>(this); });
  track_->onError([this](std::string text) {
    FH_LOG(kError, L"Error in video track: %1%", Readable(text));
    poster_.Emit<Error>(this, std::move(text));
  });
  if (track_->isReceiving()) {
    // A received packet counts as waiting until the logic thread has handled
    // its event: the acknowledgement is queued right behind the event, and
    // does nothing once the wrapper, and with it the track, is gone.
    track_->setMaxPendingReceive(kMaxPendingReceive);
    SafeQueue* queue = &context.queue;
    std::weak_ptr<rtc::VideoTrack> weak = track_;
    auto acknowledge = [queue, weak](std::size_t size) {
      queue->Emplace([weak, size] {
        if (auto track = weak.lock()) track->acknowledge(size);
      });
    };
    track_->onMessage(
        [this, acknowledge](rtc::binary data) {
          const std::size_t size = data.size();
          poster_.Emit<MessageBinary>(this, std::move(data));
          acknowledge(size);
        },
        [this, acknowledge](std::string data) {
          const std::size_t size = data.size();
          poster_.Emit<MessageString>(this, std::move(data));
          acknowledge(size);
        });
  } else {
    track_->onMessage([this](rtc::binary data) { poster_.Emit<MessageBinary>(this, std::move(data)); },
                      [this](std::string data) { poster_.Emit<MessageString>(this, std::move(data)); });
  }
  // A received track is made on a library thread, where the event system
  // must not be touched; RtcPeerConnection muted these types already.
  if (!track_->isReceiving()) {
    context_.events.DisableLog<MessageBinary>();
    context_.events.DisableLog<MessageString>();
  }
}

RtcVideoTrack::~RtcVideoTrack() { track_.reset(); }

std::uint32_t RtcVideoTrack::CurrentTimestamp() const {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(clock_() - created_).count();
  const double seconds = static_cast<double>(static_cast<float>(nanos) / 1e9f);
  return track_->startTimestamp() + rtc::VideoTrack::secondsToTimestamp(seconds);
}

void RtcVideoTrack::Send(std::vector<std::byte> frame) {
  if (!track_->sendFrame(frame, CurrentTimestamp())) throw std::runtime_error("video track is not open");
}

std::string RtcVideoTrack::GetMid() const { return track_->mid(); }

}  // namespace farhand
}  // namespace vuri
