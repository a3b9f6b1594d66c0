#pragma once

// RtcVideoTrack: one video track of the peer connection (rtc::VideoTrack)
// seen from the logic thread. The track's callbacks, which run on the rtc
// library's callback thread, become events of this wrapper raised on the
// logic thread; Send stamps each encoded frame with the RTP timestamp of the
// time elapsed since the wrapper was made and hands it to the track.
//
// Create it as a shared object: for a track this side sends, on the logic
// thread (the constructor mutes the receipt trace of the message events
// there); for a track the remote side sends, the peer connection wrapper
// makes it on a library thread, having muted those types itself on the
// logic thread. A received track's messages are its RTP packets, decrypted;
// Send is not for it. Back-pressure on a received track, as on the signaling
// socket: a packet counts as waiting until the logic thread has handled its
// event; while more than kMaxPendingReceive waits, the track drops arriving
// packets instead of queueing them (RTP tolerates loss; the operator's
// sending cannot be held back). Events still queued when
// the wrapper goes are dropped with a warning, never handed out with a
// pointer to a destroyed wrapper. Send runs on the caller's thread, one
// caller at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/rtc/video_track.h"

namespace vuri {
namespace farhand {

class RtcVideoTrack {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  struct Open {
    RtcVideoTrack* source;
  };
  struct Closed {
    RtcVideoTrack* source;
  };
  struct Error {
    RtcVideoTrack* source;
    std::string text;
  };
  struct MessageBinary {
    RtcVideoTrack* source;
    std::vector<std::byte> data;
  };
  struct MessageString {
    RtcVideoTrack* source;
    std::string data;
  };

  // Received packets that may wait for the logic thread before arriving ones
  // are dropped: about 180 packets of the usual 1200 bytes, a quarter of a
  // second of video at 8 Mbit/s.
  static constexpr std::size_t kMaxPendingReceive = 256 * 1024;

  // Takes over `track`; `clock` (the steady clock unless a test gives one)
  // fixes the creation time, the origin of every RTP timestamp.
  RtcVideoTrack(AppContext& context, std::shared_ptr<rtc::VideoTrack> track, Clock clock = {});
  ~RtcVideoTrack();
  RtcVideoTrack(const RtcVideoTrack&) = delete;
  RtcVideoTrack& operator=(const RtcVideoTrack&) = delete;

  // Sends one encoded frame (Annex-B) stamped with the current RTP
  // timestamp. Throws std::runtime_error when the track cannot take it (not
  // open, or closed).
  void Send(std::vector<std::byte> frame);

  // The track's media id.
  std::string GetMid() const;

  // Received packets not yet handled on the logic thread (with their
  // overhead) and the packets dropped because too much waited; for
  // diagnostics and tests, from any thread.
  std::size_t PendingReceive() const { return track_->pendingReceive(); }
  std::uint64_t ReceiveDropped() const { return track_->receiveDropped(); }

  // The track's start timestamp plus the seconds since creation on the
  // 90 kHz clock, in 32-bit wrapping arithmetic: what Send stamps now.
  std::uint32_t CurrentTimestamp() const;

 private:
  AppContext& context_;
  EventSubscriptionList subscriptions_;
  EventQueuerLocal poster_;
  std::shared_ptr<rtc::VideoTrack> track_;
  Clock clock_;
  std::chrono::steady_clock::time_point created_;
};

}  // namespace farhand
}  // namespace vuri
