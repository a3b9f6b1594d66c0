// RTP for the send-only H.264 track: Annex-B splitting, packetization per
// RFC 6184 in non-interleaved mode (packetization-mode=1) and the RTCP
// sender report. Pure functions and one small stateful packetizer; no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtc::detail {

// The largest RTP payload the packetizer writes: a NAL unit up to this size
// goes as a single NAL unit packet, a larger one as FU-A fragments of at most
// this many bytes each (FU indicator and header included).
inline constexpr size_t kMaxRtpPayload = 1220;
inline constexpr size_t kRtpHeaderSize = 12;

// One NAL unit inside a caller's buffer.
struct NalUnit {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The NAL units of an Annex-B byte stream: split at the start codes
// 00 00 01 and 00 00 00 01, trailing zero bytes dropped. Bytes before the
// first start code and empty units are skipped.
std::vector<NalUnit> SplitAnnexB(const uint8_t* data, size_t size);

// Cuts access units into RTP packets (header and payload, not yet
// protected) of one stream: one SSRC, consecutive sequence numbers, the
// marker bit on the last packet of each access unit.
class H264Packetizer {
 public:
  H264Packetizer(uint8_t payloadType, uint32_t ssrc, uint16_t firstSequence);

  // The packets of one access unit given in Annex-B form, all stamped with
  // `timestamp` (90 kHz). Empty when the bytes hold no NAL unit.
  std::vector<std::vector<uint8_t>> Packetize(const uint8_t* annexB, size_t size, uint32_t timestamp);

  uint16_t nextSequence() const { return sequence_; }

 private:
  std::vector<uint8_t> Header(bool marker, uint32_t timestamp);

  uint8_t payloadType_;
  uint32_t ssrc_;
  uint16_t sequence_;
};

// An RTCP sender report without report blocks (RFC 3550 6.4.1).
std::vector<uint8_t> SenderReport(uint32_t ssrc, uint64_t ntpTime, uint32_t rtpTimestamp, uint32_t packetCount,
                                  uint32_t octetCount);

}  // namespace rtc::detail
