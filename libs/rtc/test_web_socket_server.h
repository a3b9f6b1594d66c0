// Test helper: a WebSocket server on a loopback address that misbehaves in
// one chosen way, for the failure paths of a client. Each accepted
// connection runs the behaviour on a thread of its own; the destructor ends
// every connection and joins the threads.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace rtc::testing {

struct ScriptedServerOptions {
  std::string address = "127.0.0.1";
  // PEM files of the server's certificate and key: TLS when both are set.
  std::string certificate;
  std::string key;
  // Messages of the flood, and the size of each sent message.
  std::size_t count = 0;
  std::size_t size = 0;
  // The text message of PingFlood and Answer; the payload of each control
  // ping of ControlPingFlood and ControlPingFloodReading (at most 125 bytes).
  std::string text;
  // Answer: further messages sent after `text`, each on its own, in order.
  std::vector<std::string> then;
};

class ScriptedServer {
 public:
  enum class Behaviour {
    Reset,        // reads the upgrade request, then resets the connection
    Http200,      // answers the upgrade with "200 OK" and keeps the connection open
    Junk,         // answers the upgrade with bytes that are no HTTP and keeps the connection open
    Stall,        // reads the upgrade request, answers nothing, keeps the connection open
    CloseFrame,   // accepts the upgrade, then sends a close frame ("going away")
    TooLarge,     // accepts the upgrade, then sends one text message of `size` bytes
    InvalidUtf8,  // accepts the upgrade, then sends a text message that is not UTF-8
    Flood,        // accepts the upgrade, then sends `count` text messages of `size` bytes
    Silent,       // accepts the upgrade, then reads nothing (a closing handshake stays unanswered)
    PingFlood,    // accepts the upgrade, then sends `text` as fast as it can, for ever, and reads nothing
    Answer,       // accepts the upgrade, then answers every message it reads with `text`
    // Accepts the upgrade, then sends control pings (opcode 9) with `text`
    // as payload as fast as it can, for ever, and reads nothing.
    ControlPingFlood,
    // The same flood, while a thread of its own reads (and discards)
    // everything the client sends (ws:// only).
    ControlPingFloodReading,
  };
  using Options = ScriptedServerOptions;

  explicit ScriptedServer(Behaviour behaviour, Options options = {})
      : behaviour_(behaviour), options_(std::move(options)), tls_(boost::asio::ssl::context::tls_server) {
    if (!options_.certificate.empty()) {
      tls_.use_certificate_chain_file(options_.certificate);
      tls_.use_private_key_file(options_.key, boost::asio::ssl::context::pem);
    }
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    if (behaviour_ == Behaviour::PingFlood || behaviour_ == Behaviour::ControlPingFlood ||
        behaviour_ == Behaviour::ControlPingFloodReading) {
      // A small window: what the client sends fills the socket's buffers
      // sooner.
      const int size = 4096;
      setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, options_.address.c_str(), &addr.sin_addr);
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 16) != 0) {
      ::close(listen_);
      throw std::runtime_error("cannot listen on " + options_.address);
    }
    socklen_t len = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }

  ~ScriptedServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      for (int fd : connections_) {
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
      }
    }
    cv_.notify_all();
    ::shutdown(listen_, SHUT_RDWR);
    acceptor_.join();
    ::close(listen_);
    for (auto& t : threads_) t.join();
  }

  std::string Url() const {
    return std::string(options_.certificate.empty() ? "ws://" : "wss://") + options_.address + ":" +
           std::to_string(port_) + "/signaling/";
  }
  int Accepted() const { return accepted_; }
  // Upgrade requests read (and, where the behaviour accepts them, answered).
  int Requests() const { return requests_; }
  // Bytes that ControlPingFloodReading read from its clients.
  std::size_t Received() const { return received_; }

 private:
  void Accept() {
    for (;;) {
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) {
        ::close(fd);
        return;
      }
      ++accepted_;
      connections_.push_back(fd);
      threads_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  void Serve(int fd) {
    namespace net = boost::asio;
    net::io_context io;
    net::ip::tcp::socket socket(io, net::ip::tcp::v4(), fd);  // owns fd from here on
    try {
      if (options_.certificate.empty()) {
        Behave(socket, socket);
      } else {
        net::ssl::stream<net::ip::tcp::socket&> stream(socket, tls_);
        stream.handshake(net::ssl::stream_base::server);
        Behave(stream, socket);
      }
    } catch (const std::exception&) {
      // The client went away or the server stops.
    }
    HoldUntilStopped();
  }

  template <class Stream>
  void Behave(Stream& stream, boost::asio::ip::tcp::socket& socket) {
    namespace net = boost::asio;
    namespace beast = boost::beast;
    namespace websocket = beast::websocket;
    switch (behaviour_) {
      case Behaviour::Reset: {
        ReadRequest(stream);
        const linger reset{1, 0};
        setsockopt(socket.native_handle(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        Forget(socket.native_handle());
        socket.close();
        return;
      }
      case Behaviour::Http200:
        ReadRequest(stream);
        net::write(stream, net::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")));
        return;
      case Behaviour::Junk:
        ReadRequest(stream);
        static const char kJunk[] = "\x16\x03\x01\x00\xff junk\r\n\r\n";
        net::write(stream, net::buffer(kJunk, sizeof kJunk - 1));
        return;
      case Behaviour::Stall:
        ReadRequest(stream);
        return;
      default:
        break;
    }
    websocket::stream<Stream&> ws(stream);
    ws.accept();
    ++requests_;
    switch (behaviour_) {
      case Behaviour::CloseFrame:
        ws.close(websocket::close_code::going_away);
        return;
      case Behaviour::TooLarge:
        ws.text(true);
        ws.write(net::buffer(std::string(options_.size, 'x')));
        break;
      case Behaviour::InvalidUtf8:
        ws.text(true);
        ws.write(net::buffer(std::string("{\"value0\": \xff\xfe}")));
        break;
      case Behaviour::Flood:
        ws.text(true);
        for (std::size_t i = 0; i < options_.count; ++i) {
          std::string message = std::to_string(i) + ":";
          message.resize(options_.size, 'x');
          ws.write(net::buffer(message));
        }
        break;
      case Behaviour::PingFlood:
        ws.text(true);
        for (;;) ws.write(net::buffer(options_.text));
      case Behaviour::Answer: {
        beast::flat_buffer request;
        for (;;) {
          ws.read(request);
          request.clear();
          ws.text(true);
          ws.write(net::buffer(options_.text));
          for (const std::string& more : options_.then) ws.write(net::buffer(more));
        }
      }
      case Behaviour::ControlPingFlood: {
        const std::string pings = PingFrames();
        for (;;) net::write(stream, net::buffer(pings));
      }
      case Behaviour::ControlPingFloodReading: {
        if (!options_.certificate.empty()) throw std::logic_error("ControlPingFloodReading is ws:// only");
        const int fd = socket.native_handle();
        std::thread reader([this, fd] {
          char buffer[16384];
          for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            received_ += static_cast<std::size_t>(n);
          }
        });
        const std::string pings = PingFrames();
        for (std::size_t sent = 0;; sent %= pings.size()) {
          const ssize_t n = ::send(fd, pings.data() + sent, pings.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
        // The destructor shut the connection down: the reader ends too.
        reader.join();
        return;
      }
      default:
        return;
    }
    // Reads on, so that the client's closing handshake is answered.
    beast::flat_buffer discarded;
    for (;;) {
      ws.read(discarded);
      discarded.clear();
    }
  }

  // 64 control pings, unmasked as a server sends them, `text` their payload.
  std::string PingFrames() const {
    if (options_.text.size() > 125) throw std::logic_error("a control ping carries at most 125 bytes");
    std::string frame{'\x89', static_cast<char>(options_.text.size())};
    frame += options_.text;
    std::string frames;
    for (int i = 0; i < 64; ++i) frames += frame;
    return frames;
  }

  // Reads up to the end of the upgrade request's header.
  template <class Stream>
  void ReadRequest(Stream& stream) {
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      request.append(buffer, stream.read_some(boost::asio::buffer(buffer)));
    }
    ++requests_;
  }

  // The descriptor is about to be closed: the destructor must not shut down
  // whatever reuses its number.
  void Forget(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : connections_) {
      if (c == fd) c = -1;
    }
  }

  void HoldUntilStopped() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return stopping_; });
  }

  const Behaviour behaviour_;
  const Options options_;
  boost::asio::ssl::context tls_;
  int listen_ = -1;
  unsigned port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<int> requests_{0};
  std::atomic<std::size_t> received_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::vector<int> connections_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace rtc::testing
