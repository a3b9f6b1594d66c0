// The server program on 127.0.0.1, spoken to over plain WebSocket frames
// written here by hand: names joined with GuidJoinRequest and the targets of
// ConnectionRequest, codes with and without spaces among them.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "tools/signaling-server/local_server_process.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

// One connection to the server; the handshake and every read give up after
// five seconds.
class Peer {
 public:
  explicit Peer(const std::string& port) : ws_(io_) {
    net::ip::tcp::resolver resolver(io_);
    beast::error_code result = net::error::timed_out;
    beast::get_lowest_layer(ws_).expires_after(kLimit);
    beast::get_lowest_layer(ws_).async_connect(resolver.resolve("127.0.0.1", port), [&](beast::error_code ec, auto) {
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

  void Send(const std::string& text) {
    ws_.text(true);
    beast::error_code ec;
    beast::get_lowest_layer(ws_).expires_never();
    ws_.write(net::buffer(text), ec);
  }

  // The next frame; "(nothing: <reason>)" when none came.
  std::string Receive() {
    beast::flat_buffer buffer;
    beast::error_code result = net::error::timed_out;
    beast::get_lowest_layer(ws_).expires_after(kLimit);
    ws_.async_read(buffer, [&](beast::error_code ec, std::size_t) { result = ec; });
    Run();
    if (result) return "(nothing: " + result.message() + ")";
    return beast::buffers_to_string(buffer.data());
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

  // Runs what was started until it ends; the stream's expiry bounds it.
  void Run() {
    io_.restart();
    io_.run();
  }

  net::io_context io_;
  websocket::stream<beast::tcp_stream> ws_;
  bool opened_ = false;
};

std::string Join(const std::string& name) {
  return R"({"value0": 22, "value1": {"value0": ")" + name + R"(", "value1": true, "value2": ""}})";
}
std::string Request(const std::string& target) {
  return R"({"value0": 10, "value1": {"value0": ")" + target + R"("}})";
}
std::string Result(const std::string& id) {
  return R"({"value0":11,"value1":{"value0":{"value0":")" + id + R"(","value1":{},"value2":{"nullopt":true}}}})";
}
std::string Refused(int code) { return R"({"value0":9,"value1":{"value0":)" + std::to_string(code) + "}}"; }

// Replaces each "$NAME" of `text` by its value.
std::string Fill(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    for (std::size_t at; (at = text.find("$" + name)) != std::string::npos;) text.replace(at, name.size() + 1, value);
  }
  return text;
}

// Three registered connections: the client, another one that joins names,
// and the operator who asks for targets. The steps run in order on one
// server. Each message is followed by one of a deprecated type, which the
// server refuses with error 9, so the frames before that refusal are exactly
// the message's answer (none for a name joined).
TEST(SignalingServerTest, AJoinedNameNeverShadowsAConnectionCode) {
  signaling_server::testing::LocalServerProcess server(SIGNALING_SERVER_PATH);
  const std::string port = server.WsPort();
  ASSERT_FALSE(port.empty()) << "the server did not start";
  std::map<std::string, std::unique_ptr<Peer>> peers;
  std::map<std::string, std::string> ids;
  for (const char* who : {"CLIENT", "OTHER", "OPERATOR"}) {
    peers[who] = std::make_unique<Peer>(port);
    ASSERT_TRUE(peers[who]->opened()) << who;
    ids[who] = peers[who]->Register();
    ASSERT_EQ(ids[who].size(), 9u) << who;
  }
  const std::string& code = ids["CLIENT"];
  ids["SPACED"] = code.substr(0, 3) + " " + code.substr(3, 3) + " " + code.substr(6);

  struct Step {
    const char* name;
    const char* who;
    std::string send;
    std::vector<std::string> answer;
  };
  const Step steps[] = {
      {"the client's code as a name is refused", "OTHER", Join("$CLIENT"), {Refused(8)}},
      {"the client's code with spaces as a name is refused", "OTHER", Join("$SPACED"), {Refused(8)}},
      {"the client's code reaches the client", "OPERATOR", Request("$CLIENT"), {Result("$CLIENT")}},
      {"the client's code with spaces reaches the client", "OPERATOR", Request("$SPACED"), {Result("$CLIENT")}},
      {"a name is joined", "OTHER", Join("desk-7f3a"), {}},
      {"the name reaches its holder", "OPERATOR", Request("desk-7f3a"), {Result("$OTHER")}},
      {"a name no one joined reaches no one", "OPERATOR", Request("nobody"), {Refused(1)}},
  };
  const std::string probe = R"({"value0": 17, "value1": {}})";
  for (const Step& step : steps) {
    Peer& peer = *peers[step.who];
    peer.Send(Fill(step.send, ids));
    peer.Send(probe);
    std::vector<std::string> answer;
    for (std::string frame; answer.size() <= step.answer.size() && (frame = peer.Receive()) != Refused(9);) {
      answer.push_back(frame);
    }
    std::vector<std::string> expected;
    for (const std::string& frame : step.answer) expected.push_back(Fill(frame, ids));
    EXPECT_EQ(answer, expected) << step.name;
  }
}

}  // namespace
