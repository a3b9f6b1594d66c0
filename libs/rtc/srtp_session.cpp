#include "libs/rtc/srtp_session.h"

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

// A session of one direction (`direction`: ssrc_any_outbound or
// ssrc_any_inbound) keyed with `keyAndSalt`.
srtp_ctx_t* CreateSrtpSession(const std::vector<uint8_t>& keyAndSalt, srtp_ssrc_type_t direction) {
  InitLibrary();
  if (keyAndSalt.size() != SRTP_AES_ICM_128_KEY_LEN_WSALT) throw std::runtime_error("SRTP key of the wrong size");
  srtp_policy_t policy;
  std::memset(&policy, 0, sizeof policy);
  srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
  srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
  policy.ssrc.type = direction;
  std::vector<uint8_t> key = keyAndSalt;
  policy.key = key.data();
  policy.window_size = 1024;
  policy.allow_repeat_tx = direction == ssrc_any_outbound ? 1 : 0;
  srtp_ctx_t* session = nullptr;
  const srtp_err_status_t status = srtp_create(&session, &policy);
  std::memset(key.data(), 0, key.size());
  if (status != srtp_err_status_ok)
    throw std::runtime_error("libsrtp refused the session key (status " + std::to_string(status) + ")");
  return session;
}

}  // namespace

SrtpSender::SrtpSender(const std::vector<uint8_t>& keyAndSalt)
    : session_(CreateSrtpSession(keyAndSalt, ssrc_any_outbound)) {}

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

SrtpReceiver::SrtpReceiver(const std::vector<uint8_t>& keyAndSalt)
    : session_(CreateSrtpSession(keyAndSalt, ssrc_any_inbound)) {}

SrtpReceiver::~SrtpReceiver() {
  if (session_) srtp_dealloc(session_);
}

bool SrtpReceiver::UnprotectRtp(std::vector<uint8_t>& packet) {
  if (packet.size() < 12 || packet.size() > 65535) return false;
  int length = static_cast<int>(packet.size());
  if (srtp_unprotect(session_, packet.data(), &length) != srtp_err_status_ok) return false;
  packet.resize(static_cast<size_t>(length));
  return true;
}

}  // namespace rtc::detail
