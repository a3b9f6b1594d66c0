// The state of a video track shared by its VideoTrack object, the queued
// callbacks and the peer connection. Not part of the library's interface.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "libs/rtc/dispatcher.h"
#include "libs/rtc/rtp_packetizer.h"
#include "libs/rtc/srtp_sender.h"
#include "libs/rtc/video_track.h"

namespace rtc::detail {

struct TrackCore {
  using SendFn = std::function<void(const uint8_t* data, size_t size)>;

  explicit TrackCore(VideoTrackInit init);

  const VideoTrackInit init;
  const uint32_t startTimestamp;

  // Opens the track with this side's SRTP key and the datagram path of the
  // connection (the peer connection calls it on its loop thread). On a key
  // libsrtp refuses, reports an error and stays closed.
  void Open(std::shared_ptr<TrackCore> self, const std::vector<uint8_t>& key, SendFn send);
  // Closes the track for good; the path is dropped before this returns, so
  // no datagram goes out afterwards. Idempotent.
  void Close(std::shared_ptr<TrackCore> self);
  bool SendFrame(const uint8_t* data, size_t size, uint32_t timestamp);

  bool IsOpen();
  bool IsClosed();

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
  std::unique_ptr<SrtpSender> srtp_;
  SendFn send_;
  H264Packetizer packetizer_;
  uint32_t packets_ = 0;
  uint32_t octets_ = 0;
  std::optional<std::chrono::steady_clock::time_point> lastReport_;
};

}  // namespace rtc::detail
