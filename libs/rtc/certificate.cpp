#include "libs/rtc/certificate.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace rtc::detail {

std::shared_ptr<Certificate> Certificate::Generate() {
  std::shared_ptr<Certificate> cert(new Certificate);
  cert->key_ = EVP_EC_gen("P-256");
  if (!cert->key_) throw std::runtime_error("cannot generate the DTLS key");
  cert->x509_ = X509_new();
  if (!cert->x509_) throw std::runtime_error("cannot allocate the DTLS certificate");
  X509* x = cert->x509_;
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  long serialValue = 0;
  for (unsigned char b : serial) serialValue = (serialValue << 8) | b;
  ASN1_INTEGER_set(X509_get_serialNumber(x), serialValue & 0x7fffffffffffffffL);
  X509_set_version(x, 2);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600L * 24);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 30);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("rtc"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  if (!X509_set_pubkey(x, cert->key_) || !X509_sign(x, cert->key_, EVP_sha256()))
    throw std::runtime_error("cannot sign the DTLS certificate");
  cert->fingerprint_ = CertificateFingerprint(x, "sha-256");
  return cert;
}

Certificate::~Certificate() {
  X509_free(x509_);
  EVP_PKEY_free(key_);
}

std::string CertificateFingerprint(X509* cert, const std::string& algorithm) {
  const EVP_MD* md = nullptr;
  if (algorithm == "sha-256") md = EVP_sha256();
  else if (algorithm == "sha-1") md = EVP_sha1();
  else if (algorithm == "sha-384") md = EVP_sha384();
  else if (algorithm == "sha-512") md = EVP_sha512();
  else if (algorithm == "sha-224") md = EVP_sha224();
  if (!md || !cert) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!X509_digest(cert, md, digest, &length)) return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    if (i) out += ':';
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace rtc::detail
