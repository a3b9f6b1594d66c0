// Test helper: one connection to the local signaling server, spoken to over
// plain WebSocket frames written by hand, and the messages the tests build.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <rapidjson/document.h>

namespace signaling_server::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

// One connection to the server; the handshake and every read give up after
// five seconds (unless told otherwise), every write after thirty.
class Peer {
 public:
  // How long a reply that the server always sends may take, on a loaded
  // machine, after a message as long as a message may be.
  static constexpr std::chrono::seconds kReplyLimit{60};

  // `socketBuffers`: when not zero, the size in bytes of the socket's send
  // and receive buffers.
  explicit Peer(const std::string& port, int socketBuffers = 0) : ws_(io_) {
    net::ip::tcp::socket& socket = beast::get_lowest_layer(ws_).socket();
    socket.open(net::ip::tcp::v4());
    if (socketBuffers > 0) {
      socket.set_option(net::socket_base::send_buffer_size(socketBuffers));
      socket.set_option(net::socket_base::receive_buffer_size(socketBuffers));
    }
    const net::ip::tcp::endpoint server(net::ip::make_address("127.0.0.1"),
                                        static_cast<unsigned short>(std::stoi(port)));
    beast::error_code result = net::error::timed_out;
    beast::get_lowest_layer(ws_).expires_after(kLimit);
    beast::get_lowest_layer(ws_).async_connect(server, [&](beast::error_code ec) {
      if (ec) {
        result = ec;
        return;
      }
      ws_.async_handshake("127.0.0.1", "/signaling/", [&](beast::error_code ec) { result = ec; });
    });
    Run();
    opened_ = !result;
  }

  bool opened() const { return opened_; }

  // False when the frame could not be written: the connection is gone, or
  // the server took nothing for thirty seconds.
  bool Send(const std::string& text) {
    ws_.text(true);
    beast::error_code result = net::error::timed_out;
    beast::get_lowest_layer(ws_).expires_after(kWriteLimit);
    ws_.async_write(net::buffer(text), [&](beast::error_code ec, std::size_t) { result = ec; });
    Run();
    return !result;
  }

  // The next frame; "(nothing: <reason>)" when none came within `limit`.
  std::string Receive(std::chrono::seconds limit = kLimit) {
    beast::flat_buffer buffer;
    beast::error_code result = net::error::timed_out;
    beast::get_lowest_layer(ws_).expires_after(limit);
    ws_.async_read(buffer, [&](beast::error_code ec, std::size_t) { result = ec; });
    Run();
    if (result) return "(nothing: " + result.message() + ")";
    return beast::buffers_to_string(buffer.data());
  }

  // Reads the next message in pieces of at most `piece` bytes, with `pause`
  // after each; its size, or 0 when none came.
  std::size_t ReceiveSlowly(std::size_t piece, std::chrono::milliseconds pause) {
    beast::flat_buffer buffer;
    do {
      beast::error_code result = net::error::timed_out;
      beast::get_lowest_layer(ws_).expires_after(kLimit);
      ws_.async_read_some(buffer, piece, [&](beast::error_code ec, std::size_t) { result = ec; });
      Run();
      if (result) return 0;
      std::this_thread::sleep_for(pause);
    } while (!ws_.is_message_done());
    return buffer.size();
  }

  // Registers and gives the code the server assigned ("" when it did not).
  std::string Register() {
    Send(R"({"value0": 0, "value1": {}})");
    const std::string reply = Receive();
    rapidjson::Document doc;
    doc.Parse(reply.c_str());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("value1") || !doc["value1"].IsObject() ||
        !doc["value1"].HasMember("value0") || !doc["value1"]["value0"].IsString()) {
      return {};
    }
    return doc["value1"]["value0"].GetString();
  }

 private:
  static constexpr std::chrono::seconds kLimit{5};
  static constexpr std::chrono::seconds kWriteLimit{30};

  // Runs what was started until it ends; the stream's expiry bounds it.
  void Run() {
    io_.restart();
    io_.run();
  }

  net::io_context io_;
  websocket::stream<beast::tcp_stream> ws_;
  bool opened_ = false;
};

// The server's refusal with error `code`.
inline std::string Refused(int code) { return R"({"value0":9,"value1":{"value0":)" + std::to_string(code) + "}}"; }

// Sends a message of a deprecated type and reads until its refusal: the
// server has then handled all that `peer` sent before. The frames read
// before the refusal, pings included.
inline std::vector<std::string> Settle(Peer& peer) {
  peer.Send(R"({"value0": 17, "value1": {}})");
  std::vector<std::string> before;
  for (std::string frame; (frame = peer.Receive(Peer::kReplyLimit)) != Refused(9) && frame.rfind("(nothing", 0) != 0;) {
    before.push_back(frame);
  }
  return before;
}

// Replaces each "$NAME" of `text` by its value.
inline std::string Fill(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    for (std::size_t at; (at = text.find("$" + name)) != std::string::npos;) text.replace(at, name.size() + 1, value);
  }
  return text;
}

// A candidate (message 8) that `from` relays to `to`.
inline std::string Relay(const std::string& from, const std::string& to, const std::string& candidate) {
  return Fill(R"({"value0": 8, "value1": {"value0": "$FROM", "value1": "$TO", "value2": {"value0": ")",
              {{"FROM", from}, {"TO", to}}) +
         candidate + R"(", "value1": "0"}}})";
}

}  // namespace signaling_server::testing
