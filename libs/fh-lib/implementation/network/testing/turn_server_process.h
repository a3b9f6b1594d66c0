// Test helper: Debian's coturn (`turnserver`) on 127.0.0.1, on a free port,
// with one user whose name and password the test chooses. The settings,
// credentials included, go into a configuration file of mode 0600 in a
// temporary folder of its own (never on the command line); TLS and DTLS are
// off, relays are allowed to loopback peers. `ready` tells whether the server
// listens; the destructor stops it and removes the folder.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "libs/rtc/test_ports.h"
#include "libs/rtc/test_process.h"

namespace vuri::farhand::testing {

class TurnServerProcess {
 public:
  static constexpr const char* kProgram = "/usr/bin/turnserver";

  TurnServerProcess(const std::string& user, const std::string& password) {
    if (!std::filesystem::exists(kProgram)) return;
    char pattern[] = "/tmp/fh-turn-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    port = rtc::testing::UnusedLoopbackPort();
    const std::string config = dir_ + "/turnserver.conf";
    const std::string text = "listening-ip=127.0.0.1\nrelay-ip=127.0.0.1\nlistening-port=" + std::to_string(port) +
                             "\nlt-cred-mech\nuser=" + user + ":" + password +
                             "\nrealm=kovu.test\nallow-loopback-peers\nno-tls\nno-dtls\nno-cli\n"
                             "min-port=40000\nmax-port=60000\nlog-file=stdout\nsimple-log\npidfile=" +
                             dir_ + "/turn.pid\n";
    const int fd = open(config.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) return;
    process_.Start({kProgram, "-c", config}, [](const std::string&) {});
    for (int i = 0; i < 250 && !Listening(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ready = Listening(port);
  }
  ~TurnServerProcess() {
    process_.Kill();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  TurnServerProcess(const TurnServerProcess&) = delete;
  TurnServerProcess& operator=(const TurnServerProcess&) = delete;

  bool ready = false;
  std::uint16_t port = 0;

 private:
  static bool Listening(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
  }

  std::string dir_;
  rtc::testing::PeerProcess process_;
};

}  // namespace vuri::farhand::testing
