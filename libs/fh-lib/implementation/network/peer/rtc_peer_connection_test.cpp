#include "libs/fh-lib/implementation/network/peer/rtc_peer_connection.h"

#include <gtest/gtest.h>

#include <string>

#include "app/far-hand-client/implementation/testing/log_capture.h"

namespace vuri {
namespace farhand {
namespace {

TEST(RtcConfigurationTest, StunOnlyAndRelayOnlyKeepStunDropTurnAndLogInOrder) {
  testing::LogCapture log;
  PeerConnectionConfiguration in;
  in.StunServers = {{"127.0.0.1", 3478}, {"127.0.0.2", 3479}};
  in.TurnServers = {TurnServer{"127.0.0.3", 3480, "user", "secret", ProtocolType{}}};
  in.StunOnly = true;
  in.RelayOnly = true;
  const rtc::Configuration out = RtcPeerConnection::MakeConfiguration(in);
  ASSERT_EQ(out.iceServers.size(), 2u);
  EXPECT_EQ(out.iceServers[0].hostname, "127.0.0.1");
  EXPECT_EQ(out.iceServers[1].port, 3479);
  EXPECT_EQ(out.iceTransportPolicy, rtc::TransportPolicy::Relay);
  EXPECT_EQ(out.maxMessageSize, std::optional<size_t>(33554432));
  EXPECT_TRUE(log.Has(L"set rtc::Configuration::maxMessageSize = 32768(Kib)"));
  const int ignoring = log.IndexOf(L"Ignoring TURN servers, StunOnly = true");
  const int relay = log.IndexOf(L"Setting TransportPolicy to Relay, RelayOnly = true");
  ASSERT_GE(ignoring, 0);
  EXPECT_LT(ignoring, relay);
}

TEST(RtcConfigurationTest, TurnFollowsStunAndProxyLogsItsHostAlone) {
  testing::LogCapture log;
  PeerConnectionConfiguration in;
  in.StunServers = {{"127.0.0.1", 3478}};
  in.TurnServers = {TurnServer{"127.0.0.3", 3480, "turn-user", "turn-pass", static_cast<ProtocolType>(1)}};
  in.Proxy = ProxySettings{"127.0.0.9", 8080, "proxy-login", "proxy-pass"};
  const rtc::Configuration out = RtcPeerConnection::MakeConfiguration(in);
  ASSERT_EQ(out.iceServers.size(), 2u);
  EXPECT_EQ(out.iceServers[0].type, rtc::IceServer::Type::Stun);
  EXPECT_EQ(out.iceServers[1].type, rtc::IceServer::Type::Turn);
  EXPECT_EQ(out.iceServers[1].relayType, rtc::IceServer::RelayType::TurnTcp);
  EXPECT_EQ(out.iceServers[1].username, "turn-user");
  EXPECT_EQ(out.iceTransportPolicy, rtc::TransportPolicy::All);
  ASSERT_TRUE(out.proxyServer.has_value());
  EXPECT_EQ(out.proxyServer->type, rtc::ProxyServer::Type::Http);
  EXPECT_EQ(out.proxyServer->password, "proxy-pass");
  EXPECT_TRUE(log.Has(L"Proxy host: 127.0.0.9"));
  for (const wchar_t* secret : {L"8080", L"proxy-login", L"proxy-pass", L"turn-user", L"turn-pass"}) {
    EXPECT_FALSE(log.Has(secret)) << secret;
  }
}

TEST(RtcLogBridgeTest, LevelsMapToTheirTemplatesAndUnknownLevelsWriteNothing) {
  struct Case {
    int level;
    const wchar_t* line;
  };
  const Case cases[] = {{0, L"NONE t0"}, {1, L"FATAL t1"}, {2, L"ERROR t2"}, {3, L"WARNING t3"},
                        {4, L"INFO t4"}, {5, L"DEBUG t5"}, {6, L"VERB t6"}};
  testing::LogCapture log;
  for (const Case& c : cases) {
    WriteRtcLogLine(c.level, "t" + std::to_string(c.level));
    EXPECT_TRUE(log.Has(c.line)) << c.level;
  }
  const auto before = log.Lines().size();
  WriteRtcLogLine(7, "t7");
  WriteRtcLogLine(-1, "t-1");
  EXPECT_EQ(log.Lines().size(), before);
  WriteRtcLogLine(4, std::string("bad \xff byte"));
  EXPECT_TRUE(log.Has(L"INFO bad . byte"));
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
