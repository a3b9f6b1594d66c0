// The self-signed certificate and key with which this side authenticates its
// DTLS handshake, and the fingerprints that descriptions carry.
#pragma once

#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace rtc::detail {

class Certificate {
 public:
  // Generates a fresh ECDSA P-256 key and a certificate for it. Throws
  // std::runtime_error when OpenSSL fails.
  static std::shared_ptr<Certificate> Generate();
  ~Certificate();
  Certificate(const Certificate&) = delete;
  Certificate& operator=(const Certificate&) = delete;

  X509* x509() const { return x509_; }
  EVP_PKEY* key() const { return key_; }
  // "AA:BB:..." sha-256 fingerprint of the certificate.
  const std::string& fingerprint() const { return fingerprint_; }

 private:
  Certificate() = default;
  X509* x509_ = nullptr;
  EVP_PKEY* key_ = nullptr;
  std::string fingerprint_;
};

// The fingerprint of `cert` with the named digest ("sha-256", "sha-1", ...),
// upper-case hex pairs separated by ':'; empty for an unknown digest.
std::string CertificateFingerprint(X509* cert, const std::string& algorithm);

}  // namespace rtc::detail
