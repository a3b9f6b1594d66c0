// The signaling server's own certificate authority: on first start it makes,
// in its state folder, a CA (ca.pem, ca.key) and a server certificate signed
// by it for 127.0.0.1, ::1 and localhost (server.pem, server.key). Later
// starts reuse the files. Private keys are created with mode 0600 and never
// overwritten. Clients trust the server by naming ca.pem as their CA file.
#pragma once

#include <string>

namespace signaling_server {

struct LocalCaFiles {
  std::string caCertificate;
  std::string serverCertificate;
  std::string serverKey;
};

// Makes the files when ca.pem is missing; throws std::runtime_error when they
// cannot be made or read.
LocalCaFiles EnsureLocalCa(const std::string& stateDir);

}  // namespace signaling_server
