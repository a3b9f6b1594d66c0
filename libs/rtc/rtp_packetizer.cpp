#include "libs/rtc/rtp_packetizer.h"

#include <algorithm>

namespace rtc::detail {
namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v >> 16));
  Put16(out, static_cast<uint16_t>(v));
}

// Position of the next 00 00 01 at or after `from`; `size` when none.
size_t FindStartCode(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from; i + 3 <= size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
  }
  return size;
}

}  // namespace

std::vector<NalUnit> SplitAnnexB(const uint8_t* data, size_t size) {
  std::vector<NalUnit> units;
  size_t code = FindStartCode(data, size, 0);
  while (code < size) {
    const size_t begin = code + 3;
    const size_t next = FindStartCode(data, size, begin);
    size_t end = next;
    // The zero byte of a four-byte start code and trailing_zero_8bits.
    while (end > begin && data[end - 1] == 0) --end;
    if (end > begin) units.push_back({data + begin, end - begin});
    code = next;
  }
  return units;
}

H264Packetizer::H264Packetizer(uint8_t payloadType, uint32_t ssrc, uint16_t firstSequence)
    : payloadType_(payloadType & 0x7f), ssrc_(ssrc), sequence_(firstSequence) {}

std::vector<uint8_t> H264Packetizer::Header(bool marker, uint32_t timestamp) {
  std::vector<uint8_t> out;
  out.reserve(kRtpHeaderSize + kMaxRtpPayload);
  out.push_back(0x80);  // version 2, no padding, no extension, no CSRC
  out.push_back(static_cast<uint8_t>((marker ? 0x80 : 0) | payloadType_));
  Put16(out, sequence_++);
  Put32(out, timestamp);
  Put32(out, ssrc_);
  return out;
}

std::vector<std::vector<uint8_t>> H264Packetizer::Packetize(const uint8_t* annexB, size_t size, uint32_t timestamp) {
  std::vector<std::vector<uint8_t>> packets;
  const std::vector<NalUnit> units = SplitAnnexB(annexB, size);
  for (size_t u = 0; u < units.size(); ++u) {
    const NalUnit& nal = units[u];
    const bool lastUnit = u + 1 == units.size();
    if (nal.size <= kMaxRtpPayload) {
      std::vector<uint8_t> packet = Header(lastUnit, timestamp);
      packet.insert(packet.end(), nal.data, nal.data + nal.size);
      packets.push_back(std::move(packet));
      continue;
    }
    // FU-A: the NAL header's F and NRI bits go into the indicator, its type
    // into the FU header; the header byte itself is not repeated.
    const uint8_t indicator = static_cast<uint8_t>((nal.data[0] & 0xe0) | 28);
    const uint8_t type = nal.data[0] & 0x1f;
    constexpr size_t kChunk = kMaxRtpPayload - 2;
    for (size_t at = 1; at < nal.size; at += kChunk) {
      const size_t n = std::min(kChunk, nal.size - at);
      const bool first = at == 1;
      const bool last = at + n == nal.size;
      std::vector<uint8_t> packet = Header(lastUnit && last, timestamp);
      packet.push_back(indicator);
      packet.push_back(static_cast<uint8_t>((first ? 0x80 : 0) | (last ? 0x40 : 0) | type));
      packet.insert(packet.end(), nal.data + at, nal.data + at + n);
      packets.push_back(std::move(packet));
    }
  }
  return packets;
}

std::vector<uint8_t> SenderReport(uint32_t ssrc, uint64_t ntpTime, uint32_t rtpTimestamp, uint32_t packetCount,
                                  uint32_t octetCount) {
  std::vector<uint8_t> out;
  out.reserve(28);
  out.push_back(0x80);  // version 2, no report blocks
  out.push_back(200);   // SR
  Put16(out, 6);        // length in 32-bit words minus one
  Put32(out, ssrc);
  Put32(out, static_cast<uint32_t>(ntpTime >> 32));
  Put32(out, static_cast<uint32_t>(ntpTime));
  Put32(out, rtpTimestamp);
  Put32(out, packetCount);
  Put32(out, octetCount);
  return out;
}

}  // namespace rtc::detail
