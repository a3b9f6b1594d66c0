#include "libs/rtc/srtp_sender.h"

#include <srtp2/srtp.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace rtc::detail {
namespace {

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (srtp_init() != srtp_err_status_ok) throw std::runtime_error("cannot initialise libsrtp");
  });
}

}  // namespace

SrtpSender::SrtpSender(const std::vector<uint8_t>& keyAndSalt) {
  InitLibrary();
  if (keyAndSalt.size() != SRTP_AES_ICM_128_KEY_LEN_WSALT) throw std::runtime_error("SRTP key of the wrong size");
  srtp_policy_t policy;
  std::memset(&policy, 0, sizeof policy);
  srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
  srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
  policy.ssrc.type = ssrc_any_outbound;
  std::vector<uint8_t> key = keyAndSalt;
  policy.key = key.data();
  policy.window_size = 1024;
  policy.allow_repeat_tx = 1;
  const srtp_err_status_t status = srtp_create(&session_, &policy);
  std::memset(key.data(), 0, key.size());
  if (status != srtp_err_status_ok) {
    session_ = nullptr;
    throw std::runtime_error("libsrtp refused the session key (status " + std::to_string(status) + ")");
  }
}

SrtpSender::~SrtpSender() {
  if (session_) srtp_dealloc(session_);
}

bool SrtpSender::ProtectRtp(std::vector<uint8_t>& packet) {
  const size_t size = packet.size();
  packet.resize(size + SRTP_MAX_TRAILER_LEN);
  int length = static_cast<int>(size);
  if (srtp_protect(session_, packet.data(), &length) != srtp_err_status_ok) {
    packet.resize(size);
    return false;
  }
  packet.resize(static_cast<size_t>(length));
  return true;
}

bool SrtpSender::ProtectRtcp(std::vector<uint8_t>& packet) {
  const size_t size = packet.size();
  packet.resize(size + SRTP_MAX_TRAILER_LEN + 4);
  int length = static_cast<int>(size);
  if (srtp_protect_rtcp(session_, packet.data(), &length) != srtp_err_status_ok) {
    packet.resize(size);
    return false;
  }
  packet.resize(static_cast<size_t>(length));
  return true;
}

}  // namespace rtc::detail
