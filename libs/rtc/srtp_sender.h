// The sending side of one SRTP/SRTCP session (libsrtp2), keyed with the
// master key and salt that the DTLS handshake exported for this side
// (SRTP_AES128_CM_SHA1_80). Not thread-safe: the owner serialises calls.
#pragma once

#include <cstdint>
#include <vector>

typedef struct srtp_ctx_t_ srtp_ctx_t;

namespace rtc::detail {

class SrtpSender {
 public:
  // `keyAndSalt`: 16 key bytes then 14 salt bytes. Throws std::runtime_error
  // when libsrtp refuses the key.
  explicit SrtpSender(const std::vector<uint8_t>& keyAndSalt);
  ~SrtpSender();
  SrtpSender(const SrtpSender&) = delete;
  SrtpSender& operator=(const SrtpSender&) = delete;

  // Encrypts and authenticates one RTP (or RTCP) packet in place; the packet
  // grows by its authentication tag (and the SRTCP index). False when libsrtp
  // refuses the packet.
  bool ProtectRtp(std::vector<uint8_t>& packet);
  bool ProtectRtcp(std::vector<uint8_t>& packet);

 private:
  srtp_ctx_t* session_ = nullptr;
};

}  // namespace rtc::detail
