#pragma once

// A one-thread HTTP server on 127.0.0.1 for picture download tests: it
// answers each request with the response set for its path (404 for any
// other), optionally holding every answer until Release(). Every wait is
// bounded; the destructor stops the thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vuri {
namespace farhand {
namespace testing {

class LoopbackPictureServer {
 public:
  explicit LoopbackPictureServer(bool hold = false) : hold_(hold) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackPictureServer() {
    stop_ = true;
    Release();
    thread_.join();
    ::close(fd_);
  }

  void Set(const std::string& path, const std::string& body, int status = 200) {
    std::lock_guard<std::mutex> lock(mutex_);
    responses_[path] = {status, body};
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hold_ = false;
    }
    cv_.notify_all();
  }
  int Requests() const { return requests_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buf[1024];
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd c{client, POLLIN, 0};
        if (::poll(&c, 1, 50) <= 0) continue;
        const ssize_t n = ::read(client, buf, sizeof(buf));
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      ++requests_;
      const std::size_t sp = request.find(' ');
      const std::string path = sp == std::string::npos ? "" : request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
      std::pair<int, std::string> response{404, "missing"};
      {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_for(lock, std::chrono::seconds(10), [this] { return !hold_; });
        auto it = responses_.find(path);
        if (it != responses_.end()) response = it->second;
      }
      const std::string head = "HTTP/1.1 " + std::to_string(response.first) + " X\r\nContent-Length: " +
                               std::to_string(response.second.size()) + "\r\nConnection: close\r\n\r\n";
      const std::string all = head + response.second;
      std::size_t sent = 0;
      while (sent < all.size()) {
        const ssize_t n = ::send(client, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(client);
    }
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  bool hold_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::string, std::pair<int, std::string>> responses_;
  std::thread thread_;
};

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
