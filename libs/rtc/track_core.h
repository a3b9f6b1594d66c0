// The state of a video track shared by its VideoTrack object, the queued
// callbacks and the peer connection: a track this side sends, or one that
// the peer's offer sends to it. Not part of the library's interface.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "libs/rtc/dispatcher.h"
#include "libs/rtc/receive_window.h"
#include "libs/rtc/rtp_packetizer.h"
#include "libs/rtc/srtp_session.h"
#include "libs/rtc/video_track.h"

namespace rtc::detail {

struct TrackCore {
  using SendFn = std::function<void(const uint8_t* data, size_t size)>;

  // `receiving`: the peer sends on the track (`init` then holds its media
  // id, payload type and SSRC), this side only receives.
  explicit TrackCore(VideoTrackInit init, bool receiving = false);

  const VideoTrackInit init;
  const bool receiving;
  const uint32_t startTimestamp;

  // Opens the track with the SRTP key of its direction (this side's for a
  // sending track, the peer's for a receiving one) and the datagram path of
  // the connection (the peer connection calls it on its loop thread). On a
  // key libsrtp refuses, reports an error and stays closed.
  void Open(std::shared_ptr<TrackCore> self, const std::vector<uint8_t>& key, SendFn send);
  // Takes one SRTP or SRTCP datagram of the connection (loop thread). A
  // receiving track that is open hands each RTP packet of its payload type
  // that passes authentication, decrypted, to the binary message callback,
  // unless more than its window's limit waits for acknowledgements (the
  // packet then counts in `dropped`); everything else is dropped.
  void Receive(std::shared_ptr<TrackCore> self, const uint8_t* data, size_t size);
  // Closes the track for good; the path is dropped before this returns, so
  // no datagram goes out afterwards. Idempotent.
  void Close(std::shared_ptr<TrackCore> self);
  bool SendFrame(const uint8_t* data, size_t size, uint32_t timestamp);

  bool IsOpen();
  bool IsClosed();

  // Received packets handed to the user and not yet acknowledged.
  ReceiveWindow window;
  // Packets dropped because the window was full.
  std::atomic<uint64_t> dropped{0};

  // User callbacks, under guard.mutex.
  CallbackGuard guard;
  std::function<void()> onOpen, onClosed;
  std::function<void(std::string)> onError;
  std::function<void(binary)> onBinary;
  std::function<void(std::string)> onText;

 private:
  void SendReportLocked(uint32_t timestamp);  // mutex_ held

  std::mutex mutex_;
  bool closed_ = false;
  std::unique_ptr<SrtpSender> srtp_;      // a sending track, once open
  std::unique_ptr<SrtpReceiver> srtpIn_;  // a receiving track, once open
  SendFn send_;
  H264Packetizer packetizer_;
  uint32_t packets_ = 0;
  uint32_t octets_ = 0;
  std::optional<std::chrono::steady_clock::time_point> lastReport_;
};

}  // namespace rtc::detail
