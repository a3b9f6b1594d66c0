// An H.264 video track of a peer connection (RFC 6184, packetization mode 1),
// carried beside the data channels on the same ICE/DTLS transport (BUNDLE)
// and protected by SRTP keyed from the DTLS handshake. Either direction:
// - sending: added by this side (PeerConnection::addVideoTrack). It opens
//   once the handshake is done and the peer's answer accepted it; it sends an
//   RTCP sender report before its first frame and then at most once a
//   second. Nothing is received on it: its message callbacks are never
//   called.
// - receiving: the peer's offer sends video, and the connection surfaces the
//   track through PeerConnection::onTrack. It opens once the handshake is
//   done; each RTP packet of its payload type that passes SRTP
//   authentication reaches the binary message callback decrypted, whole
//   (header included). Packets that arrive before that callback is set are
//   dropped. sendFrame sends nothing on it. Back-pressure, as on a
//   WebSocket: with setMaxPendingReceive, while more than that many bytes of
//   received packets wait for acknowledge(), further packets are dropped
//   (as a full socket buffer would drop them) instead of queued for the
//   callback thread.
//
// Callbacks run on the library's callback thread like every other callback of
// the library; once the destructor has returned none of them runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "libs/rtc/common.h"

namespace rtc {

namespace detail {
struct TrackCore;
class PeerImpl;
}  // namespace detail

// What PeerConnection::addVideoTrack describes in the offer. For a track
// the peer sends: its media id, payload type and SSRC (0 when its offer
// names none).
struct VideoTrackInit {
  std::string mid = "video";   // media id of the m-line (not "0", which the data channels use)
  uint8_t payloadType = 102;   // RTP payload type of H.264
  uint32_t ssrc = 1;
  std::string cname = "video";  // a=ssrc cname
  std::string msid = "stream1";  // media stream id; the track id is the mid
};

class VideoTrack {
 public:
  static constexpr uint32_t kClockRate = 90000;

  ~VideoTrack();
  VideoTrack(const VideoTrack&) = delete;
  VideoTrack& operator=(const VideoTrack&) = delete;

  std::string mid() const;
  // True for a track that the peer sends on (surfaced by onTrack).
  bool isReceiving() const;
  bool isOpen() const;
  bool isClosed() const;

  // The track's first RTP timestamp (random, as RFC 3550 asks).
  uint32_t startTimestamp() const;

  // Back-pressure on a receiving track: while more than `bytes` of received
  // packets (each counted with kReceivedMessageOverhead) wait for
  // acknowledge(), arriving packets are dropped; once the acknowledgements
  // bring them back to `bytes`, packets pass again. 0 (the default): no
  // limit, and no acknowledge() is needed. Set it before onMessage.
  void setMaxPendingReceive(size_t bytes);
  // Acknowledges one received packet of `size` bytes as handled. Any thread.
  void acknowledge(size_t size);
  // Bytes of received packets not yet acknowledged (with their overhead),
  // and the packets dropped because too much waited.
  size_t pendingReceive() const;
  uint64_t receiveDropped() const;
  // `seconds` in units of the 90 kHz clock, wrapped to 32 bits.
  static uint32_t secondsToTimestamp(double seconds);

  // Sends one access unit given as an Annex-B byte stream (start codes
  // 00 00 01 or 00 00 00 01), stamped with the RTP timestamp `timestamp`.
  // Returns false, sending nothing, while the track is not open and on a
  // receiving track. Any thread, one caller at a time.
  bool sendFrame(const std::byte* annexB, size_t size, uint32_t timestamp);
  bool sendFrame(const binary& annexB, uint32_t timestamp) { return sendFrame(annexB.data(), annexB.size(), timestamp); }

  void onOpen(std::function<void()> callback);
  void onClosed(std::function<void()> callback);
  void onError(std::function<void(std::string error)> callback);
  void onMessage(std::function<void(binary data)> binaryCallback,
                 std::function<void(std::string data)> stringCallback);

 private:
  friend class detail::PeerImpl;
  explicit VideoTrack(std::shared_ptr<detail::TrackCore> core);

  std::shared_ptr<detail::TrackCore> core_;
};

}  // namespace rtc
