// The two directions of SRTP/SRTCP (libsrtp2), each keyed with the master key
// and salt that the DTLS handshake exported for it (SRTP_AES128_CM_SHA1_80):
// SrtpSender protects what this side sends, SrtpReceiver checks and decrypts
// what the peer sends. Not thread-safe: the owner serialises calls.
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

class SrtpReceiver {
 public:
  // `keyAndSalt`: the peer's 16 key bytes then 14 salt bytes. Throws
  // std::runtime_error when libsrtp refuses the key.
  explicit SrtpReceiver(const std::vector<uint8_t>& keyAndSalt);
  ~SrtpReceiver();
  SrtpReceiver(const SrtpReceiver&) = delete;
  SrtpReceiver& operator=(const SrtpReceiver&) = delete;

  // Authenticates and decrypts one SRTP packet in place; the packet loses its
  // authentication tag. False (the packet unusable) when the tag does not
  // match, the packet is a replay or too short.
  bool UnprotectRtp(std::vector<uint8_t>& packet);

 private:
  srtp_ctx_t* session_ = nullptr;
};

}  // namespace rtc::detail
