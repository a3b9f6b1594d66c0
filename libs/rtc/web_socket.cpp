#include "libs/rtc/web_socket.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "libs/rtc/dispatcher.h"
#include "libs/rtc/log.h"
#include "libs/rtc/receive_window.h"

namespace rtc {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

// A named namespace: the socket's Impl holds a Url, and a type of internal
// linkage inside a class the unity batches see from another file draws a
// warning.
namespace web_socket_detail {

struct Url {
  bool secure = false;
  std::string host;
  std::string port;
  std::string target;
};

Url ParseUrl(const std::string& url) {
  Url out;
  std::string rest;
  if (url.rfind("ws://", 0) == 0) {
    rest = url.substr(5);
  } else if (url.rfind("wss://", 0) == 0) {
    out.secure = true;
    rest = url.substr(6);
  } else {
    throw std::invalid_argument("Invalid WebSocket URL: " + url);
  }
  const auto slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  out.target = slash == std::string::npos ? "/" : rest.substr(slash);
  if (!authority.empty() && authority.front() == '[') {  // [IPv6]:port
    const auto close = authority.find(']');
    if (close == std::string::npos) throw std::invalid_argument("Invalid WebSocket URL: " + url);
    out.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') throw std::invalid_argument("Invalid WebSocket URL: " + url);
      out.port = authority.substr(close + 2);
    }
  } else {
    const auto colon = authority.find(':');
    out.host = authority.substr(0, colon);
    if (colon != std::string::npos) out.port = authority.substr(colon + 1);
  }
  if (out.port.empty()) out.port = out.secure ? "443" : "80";
  const bool digits = out.port.find_first_not_of("0123456789") == std::string::npos && out.port.size() <= 5 &&
                      std::stoul(out.port) > 0 && std::stoul(out.port) < 65536;
  if (out.host.empty() || !digits || out.host.find_first_of(" @/?#") != std::string::npos) {
    throw std::invalid_argument("Invalid WebSocket URL: " + url);
  }
  return out;
}

// The one I/O thread of every WebSocket in the process. It runs until exit,
// like the callback thread, so that letting a socket go never waits for a
// thread: what the socket still has under way ends on this thread. At exit
// it stops after the handler it is running, before the libraries it calls
// (OpenSSL) clean up: the exit handler is registered after theirs, so it runs
// first.
class IoThread {
 public:
  IoThread() : work_(net::make_work_guard(io_)), thread_([this] { Run(); }) {}
  net::io_context& Io() { return io_; }

  void StopAtExit() {
    io_.stop();
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  void Run() {
    for (;;) {
      try {
        io_.run();
        return;
      } catch (const std::exception& e) {
        detail::Log(LogLevel::Error, std::string("WebSocket I/O: ") + e.what());
      }
    }
  }

  net::io_context io_;
  net::executor_work_guard<net::io_context::executor_type> work_;
  std::thread thread_;
};

IoThread* SharedIoThread() {
  static IoThread* thread = [] {
    auto* made = new IoThread;
    std::atexit([] { SharedIoThread()->StopAtExit(); });
    return made;
  }();
  return thread;
}

net::io_context& SharedIo() { return SharedIoThread()->Io(); }

// What a connection's TCP socket does, told on the I/O thread: each read and
// each write as it starts, each write as it ends.
class SocketWatch {
 public:
  virtual void ReadStarting() noexcept = 0;
  virtual void WriteStarting() noexcept = 0;
  virtual void WriteEnded() noexcept = 0;

 protected:
  ~SocketWatch() = default;
};

// The rate policy of the connection's TCP stream. It limits nothing; Beast
// asks it how much may move as each read or write of the socket starts and
// tells it what moved as each one ends, and it passes that on to the watch.
// Every byte of the connection goes through it: the messages, the pongs and
// the closing frame that Beast writes of its own accord, TLS records.
class WatchPolicy {
 public:
  std::weak_ptr<SocketWatch> watch;

 private:
  friend class beast::rate_policy_access;
  static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

  std::size_t available_read_bytes() noexcept {
    if (auto w = watch.lock()) w->ReadStarting();
    return kAll;
  }
  std::size_t available_write_bytes() noexcept {
    if (auto w = watch.lock()) w->WriteStarting();
    return kAll;
  }
  void transfer_read_bytes(std::size_t) noexcept {}
  void transfer_write_bytes(std::size_t) noexcept {
    // Writes of the socket never overlap (the WebSocket and TLS layers each
    // write one at a time), so one flag says whether one is under way.
    if (auto w = watch.lock()) w->WriteEnded();
  }
  void on_timer() noexcept {}
};

using TcpStream = beast::basic_stream<tcp, net::any_io_executor, WatchPolicy>;

// "30 s", "250 ms".
std::string Duration(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

}  // namespace web_socket_detail

using web_socket_detail::ParseUrl;
using web_socket_detail::SharedIo;
using web_socket_detail::SocketWatch;
using web_socket_detail::TcpStream;
using web_socket_detail::Url;

struct WebSocket::Impl : std::enable_shared_from_this<Impl>, SocketWatch {
  using Plain = websocket::stream<TcpStream>;
  using Secure = websocket::stream<beast::ssl_stream<TcpStream>>;

  explicit Impl(Configuration c) : config(std::move(c)), tls(ssl::context::tls_client), io(SharedIo()) {}

  // --- callbacks (set by the user, called on the callback thread) ---
  std::shared_ptr<detail::CallbackGuard> guard = std::make_shared<detail::CallbackGuard>();
  std::function<void()> openCallback;
  std::function<void(std::string)> errorCallback;
  std::function<void()> closedCallback;
  std::function<void(binary)> binaryCallback;
  std::function<void(std::string)> stringCallback;

  template <class Fn>
  void Post(Fn fn) {
    detail::Dispatch([self = shared_from_this(), fn = std::move(fn)]() mutable {
      std::lock_guard<std::recursive_mutex> lock(self->guard->mutex);
      if (self->guard->alive) fn(*self);
    });
  }
  void ReportOpen() {
    Post([](Impl& s) {
      if (auto cb = s.openCallback) cb();
    });
  }
  void ReportError(std::string text) {
    Post([text = std::move(text)](Impl& s) mutable {
      if (auto cb = s.errorCallback) cb(std::move(text));
    });
  }
  void ReportClosed() {
    Post([](Impl& s) {
      if (auto cb = s.closedCallback) cb();
    });
  }

  // --- I/O thread state ---
  Configuration config;
  ssl::context tls;
  net::io_context& io;
  bool started = false;  // open() was called (the owner's thread)
  std::atomic<bool> abandoned{false};  // the owner let go
  std::unique_ptr<Plain> plain;
  std::unique_ptr<Secure> secure;
  std::optional<tcp::resolver> resolver;
  Url url;
  beast::flat_buffer buffer;
  std::deque<message_variant> outbox;
  bool writing = false;
  bool ended = false;  // onClosed reported
  std::atomic<bool> open{false};
  std::optional<net::steady_timer> closeTimer;
  // Back-pressure: received messages not yet acknowledged, and whether
  // reading waits for them.
  detail::ReceiveWindow window{config.maxPendingReceive};
  std::atomic<bool> paused{false};
  // What waits to be sent, counted from send() (any thread) until the write
  // is done (the I/O thread); set once a message was refused.
  std::atomic<std::size_t> pendingSend{0};
  std::atomic<bool> sendRefused{false};
  // The pong that Beast owes for the last control ping, counted in
  // pendingSend from the ping's arrival until the reading goes on: Beast
  // writes the pong before it reads anything more.
  std::size_t pongOwed = 0;
  // Writes at the socket: whether one is under way and since when; the timer
  // that fails the connection once one has waited sendStallTimeout.
  bool socketWriting = false;
  std::chrono::steady_clock::time_point socketWriteSince;
  std::optional<net::steady_timer> stallTimer;
  bool stallTimerArmed = false;

  template <class F>
  void WithStream(F&& f) {
    if (secure) {
      f(*secure);
    } else {
      f(*plain);
    }
  }
  tcp::socket& Socket() { return secure ? beast::get_lowest_layer(*secure).socket() : beast::get_lowest_layer(*plain).socket(); }

  void Start() {
    if (abandoned) return;  // let go before it started
    if (url.secure) {
      boost::system::error_code ec;
      tls.set_verify_mode(ssl::verify_peer, ec);
      tls.set_default_verify_paths(ec);
      if (!config.caFile.empty()) {
        tls.load_verify_file(config.caFile, ec);
        if (ec) return Fail("cannot load the CA file " + config.caFile + ": " + ec.message());
      }
      secure = std::make_unique<Secure>(io, tls);
      beast::get_lowest_layer(*secure).rate_policy().watch = weak_from_this();
      if (!SSL_set_tlsext_host_name(secure->next_layer().native_handle(), url.host.c_str())) {
        // An IP address needs no server name; nothing else fails here.
      }
      // OpenSSL checks the name itself, so that a mismatch is reported as
      // such ("hostname mismatch", "IP address mismatch") and not as an
      // unspecified failure of a callback.
      X509_VERIFY_PARAM* param = SSL_get0_param(secure->next_layer().native_handle());
      boost::system::error_code notAnAddress;
      net::ip::make_address(url.host, notAnAddress);
      if (notAnAddress) {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, url.host.c_str(), url.host.size());
      } else {
        X509_VERIFY_PARAM_set1_ip_asc(param, url.host.c_str());
      }
    } else {
      plain = std::make_unique<Plain>(io);
      beast::get_lowest_layer(*plain).rate_policy().watch = weak_from_this();
    }
    resolver.emplace(io);
    resolver->async_resolve(url.host, url.port,
                            [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                              if (self->ended) return;
                              if (ec) return self->Fail("cannot resolve " + self->url.host + ": " + ec.message());
                              self->Connect(results);
                            });
  }

  void Connect(const tcp::resolver::results_type& results) {
    WithStream([&](auto& ws) {
      beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(30));
      beast::get_lowest_layer(ws).async_connect(
          results, [self = shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
            if (self->ended) return;
            if (ec) return self->Fail("cannot connect to " + self->url.host + ":" + self->url.port + ": " + ec.message());
            if (self->config.sendBufferSize != 0) {
              const net::socket_base::send_buffer_size size(static_cast<int>(self->config.sendBufferSize));
              boost::system::error_code ignored;
              self->Socket().set_option(size, ignored);
            }
            if (self->secure) {
              beast::get_lowest_layer(*self->secure).expires_after(self->config.handshakeTimeout);
              self->secure->next_layer().async_handshake(ssl::stream_base::client, [self](beast::error_code ec) {
                if (self->ended) return;
                if (ec) return self->FailTls(ec);
                self->Upgrade();
              });
            } else {
              self->Upgrade();
            }
          });
    });
  }

  void FailTls(const beast::error_code& ec) {
    const long result = SSL_get_verify_result(secure->next_layer().native_handle());
    if (result != X509_V_OK) {
      return Fail("TLS certificate of " + url.host + " refused: " + X509_verify_cert_error_string(result));
    }
    Fail("TLS handshake with " + url.host + " failed: " + ec.message());
  }

  void Upgrade() {
    WithStream([&](auto& ws) {
      beast::get_lowest_layer(ws).expires_never();
      websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
      timeouts.handshake_timeout = config.handshakeTimeout;
      timeouts.idle_timeout = websocket::stream_base::none();
      ws.set_option(timeouts);
      ws.read_message_max(config.maxMessageSize);
      // Called inside the read, which the socket's handlers keep alive.
      ws.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
        if (kind == websocket::frame_type::ping) PingArrived(payload.size());
      });
      const std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
      ws.async_handshake(host + ":" + url.port, url.target, [self = shared_from_this()](beast::error_code ec) {
        if (self->ended) return;
        if (ec) return self->Fail("WebSocket handshake with " + self->url.host + " failed: " + ec.message());
        self->open = true;
        self->ReportOpen();
        self->Read();
        self->Flush();
      });
    });
  }

  // Reads the next message, unless too much of what was read still waits
  // for the user: then reading stays paused until Acknowledge resumes it.
  void Read() {
    if (ended) return;
    if (window.full()) {
      if (!paused.exchange(true)) {
        detail::Log(LogLevel::Debug,
                    "WebSocket: reading paused, " + std::to_string(window.pending()) + " bytes wait");
      }
      return;
    }
    paused = false;
    WithStream([&](auto& ws) {
      ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (self->ended) return;
        if (ec == websocket::error::closed) return self->End();
        if (ec) return self->Fail(self->Where() + ": " + ec.message());
        self->PongWritten();
        self->Deliver();
        self->Read();
      });
    });
  }

  void Deliver() {
    const auto data = buffer.data();
    const std::size_t size = data.size();
    window.Take(size);
    bool text = false;
    WithStream([&](auto& ws) { text = ws.got_text(); });
    // A message that no callback takes counts as handled.
    if (text) {
      std::string message(static_cast<const char*>(data.data()), size);
      Post([message = std::move(message), size](Impl& s) mutable {
        if (auto cb = s.stringCallback) return cb(std::move(message));
        s.AcknowledgeLater(size);
      });
    } else {
      const auto* bytes = static_cast<const std::byte*>(data.data());
      binary message(bytes, bytes + size);
      Post([message = std::move(message), size](Impl& s) mutable {
        if (auto cb = s.binaryCallback) return cb(std::move(message));
        s.AcknowledgeLater(size);
      });
    }
    buffer.consume(buffer.size());
  }

  // On the I/O thread: one message of `size` bytes was handled.
  void Acknowledge(std::size_t size) {
    window.Release(size);
    if (paused && !window.full() && open && !ended) {
      detail::Log(LogLevel::Debug, "WebSocket: reading resumed");
      Read();
    }
  }
  // From any thread.
  void AcknowledgeLater(std::size_t size) {
    if (!window.limited()) return;
    net::post(io, [self = shared_from_this(), size] { self->Acknowledge(size); });
  }

  static std::size_t SendCharge(const message_variant& message) {
    return std::visit([](const auto& m) { return m.size(); }, message) + kMessageOverhead;
  }

  // From the sending thread: counts `charge` as waiting, or refuses it when
  // it would go past the bound while something already waits. The first
  // refusal fails the connection.
  bool TakeSend(std::size_t charge) {
    const std::size_t limit = config.maxPendingSend;
    std::size_t waiting = pendingSend.load();
    do {
      if (limit != 0 && waiting != 0 && waiting + charge > limit) {
        if (!sendRefused.exchange(true)) {
          net::post(io, [self = shared_from_this(), waiting] {
            self->Fail(self->Where() + ": the server takes nothing of what is sent: " + std::to_string(waiting) +
                       " bytes wait");
          });
        }
        return false;
      }
    } while (!pendingSend.compare_exchange_weak(waiting, waiting + charge));
    return true;
  }

  // On the I/O thread, inside the read: a control ping arrived, and Beast
  // writes its pong before it reads on. The pong counts toward the bound
  // like a message; past it the connection fails.
  void PingArrived(std::size_t payload) {
    PongWritten();  // the reading went on to this ping
    const std::size_t charge = payload + kMessageOverhead;
    const std::size_t waiting = pendingSend.fetch_add(charge);
    pongOwed = charge;
    const std::size_t limit = config.maxPendingSend;
    if (limit != 0 && waiting != 0 && waiting + charge > limit && !sendRefused.exchange(true)) {
      net::post(io, [self = shared_from_this(), total = waiting + charge] {
        self->Fail(self->Where() + ": the server takes nothing of what is sent: " + std::to_string(total) +
                   " bytes wait");
      });
    }
  }
  // The reading went on, so the pong owed (if any) is written.
  void PongWritten() {
    pendingSend -= pongOwed;
    pongOwed = 0;
  }

  // SocketWatch, on the I/O thread.
  void ReadStarting() noexcept override { PongWritten(); }
  void WriteStarting() noexcept override {
    socketWriting = true;
    socketWriteSince = std::chrono::steady_clock::now();
    if (open && !ended && !stallTimerArmed && config.sendStallTimeout.count() > 0) {
      ArmStall(socketWriteSince + config.sendStallTimeout);
    }
  }
  void WriteEnded() noexcept override { socketWriting = false; }

  void ArmStall(std::chrono::steady_clock::time_point at) {
    if (!stallTimer) stallTimer.emplace(io);
    stallTimerArmed = true;
    stallTimer->expires_at(at);
    stallTimer->async_wait([self = shared_from_this()](beast::error_code ec) {
      self->stallTimerArmed = false;
      if (ec || self->ended) return;
      self->CheckStall();
    });
  }
  // The next write arms the timer again when none is under way now.
  void CheckStall() {
    if (!socketWriting) return;
    const auto deadline = socketWriteSince + config.sendStallTimeout;
    if (std::chrono::steady_clock::now() < deadline) return ArmStall(deadline);
    Fail(Where() + ": the server has taken nothing of what is sent for " +
         web_socket_detail::Duration(config.sendStallTimeout));
  }

  void Flush() {
    if (writing || outbox.empty() || !open) return;
    writing = true;
    WithStream([&](auto& ws) {
      const message_variant& next = outbox.front();
      ws.text(std::holds_alternative<std::string>(next));
      auto done = [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->writing = false;
        self->pendingSend -= SendCharge(self->outbox.front());
        self->outbox.pop_front();
        if (ec) return self->Fail(self->Where() + ": " + ec.message());
        self->Flush();
      };
      if (const auto* s = std::get_if<std::string>(&next)) {
        ws.async_write(net::buffer(*s), std::move(done));
      } else {
        const auto& b = std::get<binary>(next);
        ws.async_write(net::buffer(b.data(), b.size()), std::move(done));
      }
    });
  }

  // The prefix of an error on an open connection.
  std::string Where() const { return "WebSocket connection to " + url.host + ":" + url.port + " failed"; }

  void Fail(const std::string& text) {
    if (ended) return;
    ReportError(text);
    End();
  }

  void End() {
    if (ended) return;
    ended = true;
    open = false;
    CloseNow();
    ReportClosed();
  }

  // Cancels the name look-up, closes the socket and stops the stream's
  // timers (the connection's and the upgrade's), so that nothing of this
  // socket stays armed on the I/O thread.
  void CloseNow() {
    if (closeTimer) closeTimer->cancel();
    if (stallTimer) stallTimer->cancel();
    if (resolver) resolver->cancel();
    if (!secure && !plain) return;
    WithStream([](auto& ws) {
      ws.set_option(websocket::stream_base::timeout{websocket::stream_base::none(), websocket::stream_base::none(),
                                                    false});
      beast::get_lowest_layer(ws).close();
    });
  }

  // On the I/O thread, after the owner let go: an open connection gets a
  // closing handshake bounded by one second; anything else (connecting, the
  // TLS handshake, the upgrade) is cancelled at once.
  void Shutdown() {
    if (!open || ended) {
      ended = true;
      open = false;
      CloseNow();
      return;
    }
    ended = true;
    open = false;
    closeTimer.emplace(io, std::chrono::seconds(1));
    closeTimer->async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec != net::error::operation_aborted) self->CloseNow();
    });
    WithStream([&](auto& ws) {
      ws.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) { self->CloseNow(); });
    });
  }
};

WebSocket::WebSocket() : WebSocket(Configuration{}) {}

WebSocket::WebSocket(Configuration config) : impl_(std::make_shared<Impl>(std::move(config))) {}

WebSocket::~WebSocket() {
  impl_->guard->Kill();
  impl_->abandoned = true;
  // The I/O thread finishes with the socket; nothing here waits for it.
  if (impl_->started) net::post(impl_->io, [impl = impl_] { impl->Shutdown(); });
}

void WebSocket::open(const std::string& url) {
  if (impl_->started) throw std::logic_error("WebSocket already opened");
  impl_->url = ParseUrl(url);
  impl_->started = true;
  net::post(impl_->io, [impl = impl_] { impl->Start(); });
}

bool WebSocket::send(message_variant message) {
  if (!impl_->open) throw std::runtime_error("WebSocket is not open");
  if (!impl_->TakeSend(Impl::SendCharge(message))) return false;
  net::post(impl_->io, [impl = impl_, message = std::move(message)]() mutable {
    if (!impl->open) {
      impl->pendingSend -= Impl::SendCharge(message);
      return;
    }
    impl->outbox.push_back(std::move(message));
    impl->Flush();
  });
  return true;
}

void WebSocket::close() {
  if (!impl_->started) return;
  net::post(impl_->io, [impl = impl_] {
    if (!impl->open || impl->ended) return;
    impl->WithStream([&](auto& ws) {
      ws.async_close(websocket::close_code::normal, [impl](beast::error_code ec) {
        if (ec) return impl->Fail(impl->Where() + ": " + ec.message());
        // The read loop sees the close and reports it.
      });
    });
  });
}

bool WebSocket::isOpen() const { return impl_->open; }

void WebSocket::acknowledge(std::size_t size) { impl_->AcknowledgeLater(size); }

std::size_t WebSocket::pendingReceive() const { return impl_->window.pending(); }

bool WebSocket::receivePaused() const { return impl_->paused; }

std::size_t WebSocket::pendingSend() const { return impl_->pendingSend; }

void WebSocket::onOpen(std::function<void()> callback) {
  std::lock_guard<std::recursive_mutex> lock(impl_->guard->mutex);
  impl_->openCallback = std::move(callback);
}
void WebSocket::onError(std::function<void(std::string)> callback) {
  std::lock_guard<std::recursive_mutex> lock(impl_->guard->mutex);
  impl_->errorCallback = std::move(callback);
}
void WebSocket::onClosed(std::function<void()> callback) {
  std::lock_guard<std::recursive_mutex> lock(impl_->guard->mutex);
  impl_->closedCallback = std::move(callback);
}
void WebSocket::onMessage(std::function<void(binary)> binaryCallback, std::function<void(std::string)> stringCallback) {
  std::lock_guard<std::recursive_mutex> lock(impl_->guard->mutex);
  impl_->binaryCallback = std::move(binaryCallback);
  impl_->stringCallback = std::move(stringCallback);
}

}  // namespace rtc
