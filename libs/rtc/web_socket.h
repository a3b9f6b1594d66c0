// A client WebSocket (ws:// and wss://).
//
// open() starts connecting; the outcome arrives as onOpen, or onError and
// then onClosed. Text and binary messages arrive whole through onMessage;
// send() queues one message (text or binary) for the I/O thread.
//
// wss: the server's certificate chain is verified against the system's CA
// store plus, when Configuration::caFile names one, the CAs of that PEM file
// (for a private or local server), and the certificate must name the host of
// the URL (DNS name or IP address). A server that fails either check is
// refused; onError's text names the check that failed ("TLS certificate of
// <host> refused: IP address mismatch"). Every failure reaches onError with
// the socket's own reason, once, followed by onClosed; an orderly close by
// the server gives onClosed alone. A server that stops taking what is sent
// is such a failure once more than Configuration::maxPendingSend waits, or
// once a write has waited Configuration::sendStallTimeout at the socket
// without the server taking a byte of it.
//
// Threads: every socket's I/O runs on one library-wide I/O thread; callbacks
// run on the library's callback thread (dispatcher.h), one at a time, in
// event order. After the destructor returns no callback runs; the object may
// be destroyed inside its own callbacks. The destructor never waits for the
// network: it cancels whatever is under way (connecting, the upgrade, their
// timers) at once, and an open connection's closing handshake goes on without
// the object, bounded by one second.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "libs/rtc/common.h"

namespace rtc {

class WebSocket {
 public:
  struct Configuration {
    // A PEM file of extra trusted CAs; empty: the system store alone.
    std::string caFile;
    // Larger incoming messages end the connection with an error.
    std::size_t maxMessageSize = 4 * 1024 * 1024;
    // Time the server has for the TLS handshake and the answer to the
    // upgrade; past it the attempt fails with an error.
    std::chrono::milliseconds handshakeTimeout = std::chrono::seconds(10);
    // Back-pressure on received messages: while more than this many bytes of
    // them (each counted with kMessageOverhead) wait for acknowledge(),
    // nothing more is read, so that a server sending faster than the user
    // handles stalls on TCP's own flow control; reading resumes once the
    // acknowledgements bring them back to this. 0: no limit, and no
    // acknowledge() is needed.
    std::size_t maxPendingReceive = 0;
    // Bound on what waits to be sent: the messages that send() took and the
    // server has not yet taken from the socket, and the pong owed for each
    // control ping the server sent (written by the socket of its own accord
    // before it reads on), each counted with kMessageOverhead. A message or
    // a pong that would take them past it (unless nothing waits) fails the
    // connection, and the message is refused: onError ("... the server takes
    // nothing of what is sent: <n> bytes wait"), then onClosed. 0: no limit.
    std::size_t maxPendingSend = 0;
    // Time a write may wait at the socket without the server taking a byte
    // of it, whatever the write carries (a message, a pong, the closing
    // frame, TLS records). Past it the connection fails: onError ("... the
    // server has taken nothing of what is sent for 30 s"), then onClosed. A
    // server that pings and never reads stops the reading too, since the
    // pong owed is written before the next message is read: this is what
    // ends such a connection. 0: no limit.
    std::chrono::milliseconds sendStallTimeout = std::chrono::seconds(30);
    // The size of the connection's kernel send buffer (SO_SNDBUF), which
    // holds what the server has not taken before anything waits here; 0:
    // the system's, which grows as the connection needs (to megabytes).
    std::size_t sendBufferSize = 0;
  };
  // What one message counts besides its bytes, received or sent: the
  // closures and events it passes through on its way.
  static constexpr std::size_t kMessageOverhead = kReceivedMessageOverhead;

  WebSocket();
  explicit WebSocket(Configuration config);
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  // Starts connecting to "ws://host[:port][/path]" or "wss://...". Throws
  // std::invalid_argument for a URL it cannot use, std::logic_error when
  // called twice.
  void open(const std::string& url);
  // Queues one message; text for a string, binary for bytes. Throws
  // std::runtime_error when the WebSocket is not open. Returns false, and
  // queues nothing, when the message does not fit under
  // Configuration::maxPendingSend: the connection fails then.
  bool send(message_variant message);
  // Starts the closing handshake; onClosed follows.
  void close();
  bool isOpen() const;
  // Acknowledges one received message of `size` bytes as handled, with
  // Configuration::maxPendingReceive set. Callable from any thread.
  void acknowledge(std::size_t size);
  // Bytes of received messages not yet acknowledged (with their overhead),
  // and whether reading waits for acknowledgements.
  std::size_t pendingReceive() const;
  bool receivePaused() const;
  // Bytes of messages and pongs waiting to be sent (with their overhead).
  // Callable from any thread.
  std::size_t pendingSend() const;

  void onOpen(std::function<void()> callback);
  void onError(std::function<void(std::string error)> callback);
  void onClosed(std::function<void()> callback);
  void onMessage(std::function<void(binary data)> binaryCallback, std::function<void(std::string data)> stringCallback);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace rtc
