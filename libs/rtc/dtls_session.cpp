#include "libs/rtc/dtls_session.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstring>
#include <stdexcept>

namespace rtc::detail {
namespace {

constexpr long kMtu = 1200;

BIO_METHOD* PathMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "ice path");
    return m;
  }();
  return method;
}

std::string OpenSslError(const char* what) {
  std::string text = what;
  unsigned long code = ERR_get_error();
  if (code) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += ": ";
    text += buffer;
  }
  ERR_clear_error();
  return text;
}

}  // namespace

DtlsSession::DtlsSession(std::shared_ptr<Certificate> certificate, bool client, SendFn send, bool srtp,
                         SendBatchFn sendBatch)
    : certificate_(std::move(certificate)), client_(client), send_(std::move(send)), sendBatch_(std::move(sendBatch)) {
  static std::once_flag once;
  std::call_once(once, [] {
    BIO_meth_set_write(PathMethod(), &DtlsSession::BioWrite);
    BIO_meth_set_read(PathMethod(), &DtlsSession::BioRead);
    BIO_meth_set_ctrl(PathMethod(), &DtlsSession::BioCtrl);
    BIO_meth_set_create(PathMethod(), [](BIO* b) {
      BIO_set_init(b, 1);
      return 1;
    });
  });
  ctx_ = SSL_CTX_new(DTLS_method());
  if (!ctx_) throw std::runtime_error(OpenSslError("cannot create the DTLS context"));
  SSL_CTX_set_min_proto_version(ctx_, DTLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(ctx_, DTLS1_2_VERSION);
  SSL_CTX_set_cipher_list(ctx_, "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:HIGH:!aNULL:!MD5:!RC4");
  // The peer's certificate is self-signed: it is accepted here and checked
  // against the fingerprint of the peer's description once the handshake is
  // done.
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                     [](int, X509_STORE_CTX*) { return 1; });
  // SSL_CTX_set_tlsext_use_srtp returns 0 on success.
  if (srtp && SSL_CTX_set_tlsext_use_srtp(ctx_, "SRTP_AES128_CM_SHA1_80") != 0) {
    SSL_CTX_free(ctx_);
    throw std::runtime_error(OpenSslError("cannot offer SRTP keying"));
  }
  if (SSL_CTX_use_certificate(ctx_, certificate_->x509()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx_, certificate_->key()) != 1) {
    SSL_CTX_free(ctx_);
    throw std::runtime_error(OpenSslError("cannot use the DTLS certificate"));
  }
  ssl_ = SSL_new(ctx_);
  if (!ssl_) {
    SSL_CTX_free(ctx_);
    throw std::runtime_error(OpenSslError("cannot create the DTLS session"));
  }
  BIO* bio = BIO_new(PathMethod());
  BIO_set_data(bio, this);
  SSL_set_bio(ssl_, bio, bio);
  SSL_set_options(ssl_, SSL_OP_NO_QUERY_MTU);
  SSL_set_mtu(ssl_, kMtu);
  SSL_set_read_ahead(ssl_, 1);
  if (client_) SSL_set_connect_state(ssl_);
  else SSL_set_accept_state(ssl_);
}

DtlsSession::~DtlsSession() {
  SSL_free(ssl_);
  SSL_CTX_free(ctx_);
}

void DtlsSession::Start(Outcome& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (client_) Step(outcome);
}

void DtlsSession::Receive(const uint8_t* data, size_t size, Outcome& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  // OpenSSL reads one datagram of at most its buffer's size at a time, and a
  // datagram may hold several records (a handshake flight, or the datagrams
  // of one burst that the receiving socket joined): it gets them one record
  // at a time. What does not parse as records goes on as it is.
  while (size > 0 && !failed_) {
    size_t take = size;
    if (size >= kRecordHeader) {
      size_t record = kRecordHeader + (size_t(data[11]) << 8 | data[12]);
      if (record < size) take = record;
    }
    incoming_ = data;
    incomingSize_ = take;
    Step(outcome);
    data += take;
    size -= take;
  }
  incoming_ = nullptr;
  incomingSize_ = 0;
}

void DtlsSession::HandleTimeout(Outcome& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_ || connected_) return;
  if (DTLSv1_handle_timeout(ssl_) < 0) {
    failed_ = true;
    outcome.error = OpenSslError("DTLS handshake timed out");
    return;
  }
  Step(outcome);
}

std::optional<int64_t> DtlsSession::TimeoutMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_ || connected_) return std::nullopt;
  timeval tv{};
  if (DTLSv1_get_timeout(ssl_, &tv) != 1) return std::nullopt;
  return int64_t(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

void DtlsSession::Step(Outcome& outcome) {
  if (!connected_) {
    ERR_clear_error();
    int r = SSL_do_handshake(ssl_);
    if (r == 1) {
      connected_ = true;
      outcome.connected = true;
    } else {
      int err = SSL_get_error(ssl_, r);
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
        failed_ = true;
        outcome.error = OpenSslError("DTLS handshake failed");
      }
      return;
    }
  }
  uint8_t buffer[16 * 1024 + 256];
  for (;;) {
    ERR_clear_error();
    int r = SSL_read(ssl_, buffer, sizeof buffer);
    if (r > 0) {
      outcome.records.insert(outcome.records.end(), buffer, buffer + r);
      outcome.recordEnds.push_back(outcome.records.size());
      continue;
    }
    int err = SSL_get_error(ssl_, r);
    if (err == SSL_ERROR_ZERO_RETURN) {
      outcome.closed = true;
    } else if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
      failed_ = true;
      outcome.error = OpenSslError("DTLS read failed");
    }
    return;
  }
}

bool DtlsSession::Send(const void* data, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!connected_ || failed_) return false;
  int r = SSL_write(ssl_, data, static_cast<int>(size));
  if (r <= 0) {
    ERR_clear_error();
    return false;
  }
  return true;
}

void DtlsSession::Hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++holds_;
}

void DtlsSession::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (holds_ > 0 && --holds_ == 0) SendHeld();
}

void DtlsSession::Emit(const uint8_t* data, size_t size) {
  if (holds_ == 0) {
    send_(data, size);
    return;
  }
  held_.insert(held_.end(), data, data + size);
  heldEnds_.push_back(held_.size());
  if (heldEnds_.size() >= kMaxHeld) SendHeld();
}

void DtlsSession::SendHeld() {
  if (heldEnds_.empty()) return;
  iovec datagrams[kMaxHeld];
  size_t begin = 0;
  for (size_t i = 0; i < heldEnds_.size(); ++i) {
    datagrams[i].iov_base = held_.data() + begin;
    datagrams[i].iov_len = heldEnds_[i] - begin;
    begin = heldEnds_[i];
  }
  if (sendBatch_) {
    sendBatch_(datagrams, heldEnds_.size());
  } else {
    for (size_t i = 0; i < heldEnds_.size(); ++i)
      send_(static_cast<const uint8_t*>(datagrams[i].iov_base), datagrams[i].iov_len);
  }
  held_.clear();
  heldEnds_.clear();
}

void DtlsSession::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (connected_ && !failed_) SSL_shutdown(ssl_);
  ERR_clear_error();
  // Nothing written before the close waits for a hold to end.
  holds_ = 0;
  SendHeld();
}

std::string DtlsSession::PeerFingerprint(const std::string& algorithm) {
  std::lock_guard<std::mutex> lock(mutex_);
  X509* peer = SSL_get1_peer_certificate(ssl_);
  if (!peer) return {};
  std::string fingerprint = CertificateFingerprint(peer, algorithm);
  X509_free(peer);
  return fingerprint;
}

std::vector<uint8_t> DtlsSession::LocalSrtpKey() { return SrtpKey(client_); }

std::vector<uint8_t> DtlsSession::RemoteSrtpKey() { return SrtpKey(!client_); }

std::vector<uint8_t> DtlsSession::SrtpKey(bool clientSide) {
  constexpr size_t kKey = 16, kSalt = 14;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!connected_) return {};
  SRTP_PROTECTION_PROFILE* profile = SSL_get_selected_srtp_profile(ssl_);
  if (!profile || profile->id != SRTP_AES128_CM_SHA1_80) return {};
  // RFC 5764 4.2: client key, server key, client salt, server salt.
  uint8_t material[2 * (kKey + kSalt)];
  static const char kLabel[] = "EXTRACTOR-dtls_srtp";
  if (SSL_export_keying_material(ssl_, material, sizeof material, kLabel, sizeof kLabel - 1, nullptr, 0, 0) != 1) {
    ERR_clear_error();
    return {};
  }
  const size_t key = clientSide ? 0 : kKey;
  const size_t salt = 2 * kKey + (clientSide ? 0 : kSalt);
  std::vector<uint8_t> out(material + key, material + key + kKey);
  out.insert(out.end(), material + salt, material + salt + kSalt);
  OPENSSL_cleanse(material, sizeof material);
  return out;
}

int DtlsSession::BioWrite(BIO* bio, const char* data, int size) {
  auto* self = static_cast<DtlsSession*>(BIO_get_data(bio));
  if (size > 0) self->Emit(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size));
  return size;
}

int DtlsSession::BioRead(BIO* bio, char* data, int size) {
  auto* self = static_cast<DtlsSession*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  if (!self->incoming_ || self->incomingSize_ == 0) {
    BIO_set_retry_read(bio);
    return -1;
  }
  size_t n = std::min(self->incomingSize_, static_cast<size_t>(size));
  std::memcpy(data, self->incoming_, n);
  // A datagram is read whole; the rest of an oversized one is dropped.
  self->incoming_ = nullptr;
  self->incomingSize_ = 0;
  return static_cast<int>(n);
}

long DtlsSession::BioCtrl(BIO* bio, int cmd, long, void*) {
  auto* self = static_cast<DtlsSession*>(BIO_get_data(bio));
  switch (cmd) {
    case BIO_CTRL_FLUSH: return 1;
    case BIO_CTRL_PENDING: return self && self->incoming_ ? static_cast<long>(self->incomingSize_) : 0;
    case BIO_CTRL_WPENDING: return 0;
    case BIO_CTRL_DGRAM_QUERY_MTU:
    case BIO_CTRL_DGRAM_GET_FALLBACK_MTU: return kMtu;
    case BIO_CTRL_DGRAM_GET_MTU_OVERHEAD: return 0;
    default: return 0;
  }
}

}  // namespace rtc::detail
