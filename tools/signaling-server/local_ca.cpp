#include "tools/signaling-server/local_ca.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace signaling_server {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("local CA: ") + what + " failed");
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

Cert MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca) {
  Cert cert(X509_new());
  Check(cert != nullptr, "X509_new");
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  Check(RAND_bytes(serial, sizeof serial) == 1, "RAND_bytes");
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 825);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  X509_set_pubkey(cert.get(), key);
  if (ca) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
    AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
  }
  Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "X509_sign");
  return cert;
}

// Opens a new file (never an existing one) with `mode`.
FILE* CreateFile(const std::string& path, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw std::runtime_error("local CA: cannot create " + path + ": " + std::strerror(errno));
  FILE* f = fdopen(fd, "w");
  if (!f) {
    ::close(fd);
    throw std::runtime_error("local CA: cannot open " + path);
  }
  return f;
}

void WriteKey(const std::string& path, EVP_PKEY* key) {
  FILE* f = CreateFile(path, 0600);
  const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  Check(std::fclose(f) == 0 && ok, "writing a key");
}

void WriteCert(const std::string& path, X509* cert) {
  FILE* f = CreateFile(path, 0644);
  const bool ok = PEM_write_X509(f, cert) == 1;
  Check(std::fclose(f) == 0 && ok, "writing a certificate");
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

LocalCaFiles EnsureLocalCa(const std::string& stateDir) {
  LocalCaFiles files{stateDir + "/ca.pem", stateDir + "/server.pem", stateDir + "/server.key"};
  if (::mkdir(stateDir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("local CA: cannot create " + stateDir + ": " + std::strerror(errno));
  }
  if (Exists(files.caCertificate)) {
    if (!Exists(files.serverCertificate) || !Exists(files.serverKey)) {
      throw std::runtime_error("local CA: " + stateDir + " holds ca.pem without the server's files");
    }
    return files;
  }
  Key caKey(EVP_EC_gen("P-256"));
  Key serverKey(EVP_EC_gen("P-256"));
  Check(caKey && serverKey, "EVP_EC_gen");
  Cert ca = MakeCertificate(caKey.get(), "Local signaling CA", nullptr, nullptr, true);
  Cert server = MakeCertificate(serverKey.get(), "localhost", ca.get(), caKey.get(), false);
  WriteKey(stateDir + "/ca.key", caKey.get());
  WriteKey(files.serverKey, serverKey.get());
  WriteCert(files.serverCertificate, server.get());
  WriteCert(files.caCertificate, ca.get());  // last: its presence means complete
  return files;
}

}  // namespace signaling_server
