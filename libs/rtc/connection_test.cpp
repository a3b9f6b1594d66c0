#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cstring>
#include <deque>
#include <thread>

#include "libs/rtc/peer_impl.h"
#include "libs/rtc/rtc.h"
#include "libs/rtc/test_peers.h"

namespace rtc {
namespace {

using testing::Signaling;
using testing::LoopbackConfig;
using testing::Recorder;
using testing::Sha256;
using namespace std::chrono_literals;


binary Pattern(size_t size, uint32_t seed) {
  binary out(size);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = std::byte(x >> 24);
  }
  return out;
}

// What one side sees of its channels.
struct Side {
  Recorder recorder;
  std::map<std::string, std::shared_ptr<DataChannel>> channels;  // under recorder
  std::map<std::string, bool> open;
  std::map<std::string, std::deque<message_variant>> received;
  std::map<std::string, std::vector<std::string>> errors;
  std::vector<PeerConnection::State> states;

  void Watch(const std::shared_ptr<DataChannel>& channel) {
    std::string label = channel->label();
    recorder.Update([&] { channels[label] = channel; });
    channel->onOpen([this, label] { recorder.Update([&] { open[label] = true; }); });
    channel->onMessage([this, label](message_variant m) {
      recorder.Update([&] { received[label].push_back(std::move(m)); });
    });
    channel->onError([this, label](std::string e) { recorder.Update([&] { errors[label].push_back(e); }); });
  }
  void WatchState(PeerConnection& pc) {
    pc.onStateChange([this](PeerConnection::State s) { recorder.Update([&] { states.push_back(s); }); });
  }
  bool WaitOpen(const std::string& label) {
    return recorder.WaitFor([&] { return open[label]; });
  }
};

class ConnectionTest : public ::testing::Test {
 protected:
  void Connect() {
    offerer_.WatchState(*offererPc_);
    answerer_.WatchState(*answererPc_);
    signaling_.Join(*offererPc_, *answererPc_);
    answererPc_->onDataChannel([this](std::shared_ptr<DataChannel> channel) { answerer_.Watch(channel); });
    DataChannelInit unordered;
    unordered.reliability.type = Reliability::Type::Rexmit;
    unordered.reliability.unordered = true;
    unordered.reliability.maxRetransmits = 1;
    offerer_.Watch(offererPc_->createDataChannel("main"));
    offerer_.Watch(offererPc_->createDataChannel("desktop_over_dc", unordered));
    for (const char* label : {"main", "desktop_over_dc"}) {
      ASSERT_TRUE(offerer_.WaitOpen(label)) << "offerer's channel did not open: " << label;
      ASSERT_TRUE(answerer_.WaitOpen(label)) << "answerer's channel did not open: " << label;
    }
  }

  std::shared_ptr<DataChannel> Channel(Side& side, const std::string& label) {
    std::lock_guard<std::mutex> lock(side.recorder.mutex());
    return side.channels[label];
  }

  void TearDown() override {
    signaling_.Detach();
    offererPc_.reset();
    answererPc_.reset();
  }

  Signaling signaling_;
  Side offerer_, answerer_;
  std::unique_ptr<PeerConnection> offererPc_ = std::make_unique<PeerConnection>(LoopbackConfig());
  std::unique_ptr<PeerConnection> answererPc_ = std::make_unique<PeerConnection>(LoopbackConfig());
};

TEST_F(ConnectionTest, ChannelsOpenWithTheirSettings) {
  Connect();
  auto main = Channel(answerer_, "main");
  auto video = Channel(answerer_, "desktop_over_dc");
  ASSERT_TRUE(main && video);
  EXPECT_EQ(main->reliability().type, Reliability::Type::Reliable);
  EXPECT_FALSE(main->reliability().unordered);
  EXPECT_EQ(video->reliability().type, Reliability::Type::Rexmit);
  EXPECT_TRUE(video->reliability().unordered);
  EXPECT_EQ(video->reliability().maxRetransmits, 1u);
  EXPECT_EQ(main->maxMessageSize(), 32u * 1024 * 1024);
  EXPECT_EQ(offererPc_->state(), PeerConnection::State::Connected);
  EXPECT_EQ(answererPc_->state(), PeerConnection::State::Connected);
  // Streams follow the DTLS roles: the two sides' channels share ids.
  EXPECT_EQ(Channel(offerer_, "main")->id(), main->id());

  Candidate local, remote;
  ASSERT_TRUE(offererPc_->getSelectedCandidatePair(&local, &remote));
  EXPECT_EQ(local.type(), Candidate::Type::Host);
  EXPECT_EQ(local.transportType(), Candidate::TransportType::Udp);
  EXPECT_EQ(local.address(), "127.0.0.1");
  EXPECT_EQ(remote.address(), "127.0.0.1");
}

TEST_F(ConnectionTest, ReliableMessagesArriveWholeAndInOrder) {
  Connect();
  const std::vector<size_t> sizes = testing::MessageSizes();
  auto sender = Channel(offerer_, "main");
  std::vector<std::string> sums;
  for (size_t i = 0; i < sizes.size(); ++i) {
    binary data = Pattern(sizes[i], static_cast<uint32_t>(i));
    sums.push_back(Sha256(data.data(), data.size()));
    sender->send(std::move(data));
  }
  sender->send(std::string("text after the binary"));
  sender->send(std::string());

  ASSERT_TRUE(answerer_.recorder.WaitFor([&] { return answerer_.received["main"].size() == sizes.size() + 2; },
                                         100s))
      << "received " << answerer_.received["main"].size() << " of " << sizes.size() + 2;
  std::lock_guard<std::mutex> lock(answerer_.recorder.mutex());
  auto& got = answerer_.received["main"];
  for (size_t i = 0; i < sizes.size(); ++i) {
    auto* b = std::get_if<binary>(&got[i]);
    ASSERT_NE(b, nullptr) << "message " << i << " arrived as text";
    EXPECT_EQ(b->size(), sizes[i]) << "message " << i;
    EXPECT_EQ(Sha256(b->data(), b->size()), sums[i]) << "message " << i << " of " << sizes[i] << " bytes";
  }
  EXPECT_EQ(std::get<std::string>(got[sizes.size()]), "text after the binary");
  EXPECT_EQ(std::get<std::string>(got[sizes.size() + 1]), "");
  EXPECT_TRUE(answerer_.errors["main"].empty());
}

TEST_F(ConnectionTest, MessageOverTheMaximumIsRefused) {
  Connect();
  auto sender = Channel(offerer_, "main");
  EXPECT_THROW(sender->send(binary(32 * 1024 * 1024 + 1)), std::invalid_argument);
  // The channel stays usable.
  sender->send(std::string("still open"));
  ASSERT_TRUE(answerer_.recorder.WaitFor([&] { return answerer_.received["main"].size() == 1; }));
  EXPECT_TRUE(sender->isOpen());
}

TEST_F(ConnectionTest, BothDirectionsAndTheUnorderedChannelCarryMessages) {
  Connect();
  auto back = Channel(answerer_, "main");
  back->send(Pattern(512 * 1024, 7));
  auto video = Channel(offerer_, "desktop_over_dc");
  for (int i = 0; i < 20; ++i) video->send(Pattern(1000 + i, i));
  ASSERT_TRUE(offerer_.recorder.WaitFor([&] { return offerer_.received["main"].size() == 1; }));
  ASSERT_TRUE(answerer_.recorder.WaitFor([&] { return answerer_.received["desktop_over_dc"].size() == 20; }));
  std::lock_guard<std::mutex> lock(offerer_.recorder.mutex());
  EXPECT_EQ(std::get<binary>(offerer_.received["main"][0]), Pattern(512 * 1024, 7));
}

class SmallPeerTest : public ConnectionTest {
 protected:
  SmallPeerTest() {
    // The answerer takes 256 KiB at most: the offerer's send buffer is small
    // enough for a burst to wait in the channel's own buffer.
    answererPc_ = std::make_unique<PeerConnection>(LoopbackConfig(256 * 1024));
  }
};

TEST_F(SmallPeerTest, BufferedAmountFallsBelowTheThresholdAndEverythingArrives) {
  Connect();
  auto sender = Channel(offerer_, "main");
  EXPECT_EQ(sender->maxMessageSize(), 256u * 1024);
  EXPECT_THROW(sender->send(binary(256 * 1024 + 1)), std::invalid_argument);
  std::atomic<int> lowCalls{0};
  sender->setBufferedAmountLowThreshold(256 * 1024);
  sender->onBufferedAmountLow([&] {
    ++lowCalls;
    offerer_.recorder.Update([] {});
  });
  // Send at least 16 MiB, several times the send buffer, and go on (up to
  // 64 MiB) until the burst has waited in the channel's own buffer: on a slow
  // or busy machine the transport may drain the first messages as they come.
  // The messages are made ahead (a few patterns, each message numbered in its
  // first bytes), so that the burst outruns the transport even where making
  // a pattern is slow (under ThreadSanitizer).
  std::vector<binary> patterns;
  for (uint32_t seed = 0; seed < 4; ++seed) patterns.push_back(Pattern(256 * 1024, seed));
  auto numbered = [&](int i) {
    binary data = patterns[size_t(i) % patterns.size()];
    std::memcpy(data.data(), &i, sizeof i);
    return data;
  };
  const int kMinCount = 64;
  const int kMaxCount = 256;
  size_t peak = 0;
  int buffered = 0;
  int kCount = 0;
  for (; kCount < kMaxCount && (kCount < kMinCount || buffered == 0 || peak <= 256 * 1024); ++kCount) {
    if (!sender->send(numbered(kCount))) ++buffered;
    peak = std::max(peak, sender->bufferedAmount());
  }
  EXPECT_GT(buffered, 0) << "no send was buffered";
  ASSERT_GT(peak, 256u * 1024) << "the burst never waited in the channel's buffer";
  ASSERT_TRUE(answerer_.recorder.WaitFor([&] { return answerer_.received["main"].size() == size_t(kCount); }, 60s));
  ASSERT_TRUE(offerer_.recorder.WaitFor([&] { return lowCalls > 0; }));
  EXPECT_EQ(sender->bufferedAmount(), 0u);
  std::lock_guard<std::mutex> lock(answerer_.recorder.mutex());
  for (int i = 0; i < kCount; ++i)
    ASSERT_EQ(std::get<binary>(answerer_.received["main"][i]), numbered(i)) << "message " << i;
}

// Every connection of the process loses 3 % of the SCTP packets it sends.
class LossyConnectionTest : public ConnectionTest {
 protected:
  void SetUp() override { detail::SetSctpPacketLossForTesting(30); }
  void TearDown() override {
    ConnectionTest::TearDown();
    detail::SetSctpPacketLossForTesting(0);
  }
};

TEST_F(LossyConnectionTest, LargeMessagesCrossBothWaysWhole) {
  // Losses inside a burst are mended by fast retransmission; a loss at the
  // end of one, with nothing sent after it, only by the retransmission
  // timer. A transfer that never ends is a timer lost on the way.
  Connect();
  const size_t kCount = 4;
  std::vector<std::string> sums[2];
  Side* sides[2] = {&offerer_, &answerer_};
  for (size_t i = 0; i < kCount; ++i) {
    for (int from = 0; from < 2; ++from) {
      binary data = Pattern(512 * 1024, static_cast<uint32_t>(from * 100 + i));
      sums[from].push_back(Sha256(data));
      Channel(*sides[from], "main")->send(std::move(data));
    }
  }
  for (int to = 0; to < 2; ++to) {
    Side& side = *sides[to];
    ASSERT_TRUE(side.recorder.WaitFor([&] { return side.received["main"].size() == kCount; }, 100s))
        << (to ? "answerer" : "offerer") << " received " << side.received["main"].size() << " of " << kCount;
    std::lock_guard<std::mutex> lock(side.recorder.mutex());
    for (size_t i = 0; i < kCount; ++i)
      EXPECT_EQ(Sha256(std::get<binary>(side.received["main"][i])), sums[1 - to][i]) << "message " << i;
  }
}

TEST_F(ConnectionTest, ClosingAChannelClosesBothEnds) {
  Connect();
  std::atomic<int> closed{0};
  auto ours = Channel(offerer_, "desktop_over_dc");
  auto theirs = Channel(answerer_, "desktop_over_dc");
  ours->onClosed([&] { offerer_.recorder.Update([&] { ++closed; }); });
  theirs->onClosed([&] { offerer_.recorder.Update([&] { ++closed; }); });
  ours->close();
  EXPECT_THROW(ours->send(std::string("after close")), std::runtime_error);
  ASSERT_TRUE(offerer_.recorder.WaitFor([&] { return closed == 2; })) << "closed callbacks: " << closed;
  EXPECT_TRUE(theirs->isClosed());
  EXPECT_THROW(theirs->send(std::string("after close")), std::runtime_error);
  // The other channel is untouched.
  Channel(offerer_, "main")->send(std::string("main still works"));
  EXPECT_TRUE(answerer_.recorder.WaitFor([&] { return answerer_.received["main"].size() == 1; }));
}

// An operator hanging up is the normal end of a session: the other side
// learns it from the SCTP ABORT and the DTLS close_notify, and neither is an
// error (support reads the error lines first).
TEST_F(ConnectionTest, ThePeerHangingUpIsLoggedAsInformation) {
  Connect();
  // Shared with the callback: a line being logged as the logger is reset may
  // still arrive after the test has looked.
  struct Captured {
    Recorder recorder;
    std::vector<std::pair<LogLevel, std::string>> lines;
  };
  auto captured = std::make_shared<Captured>();
  InitLogger(LogLevel::Info, [captured](LogLevel level, std::string text) {
    captured->recorder.Update([&] { captured->lines.emplace_back(level, std::move(text)); });
  });
  offererPc_->close();
  const bool closed = answerer_.recorder.WaitFor([&] {
    return std::find(answerer_.states.begin(), answerer_.states.end(), PeerConnection::State::Closed) !=
           answerer_.states.end();
  });
  InitLogger(LogLevel::None);
  ASSERT_TRUE(closed) << "the answerer never saw the connection close";
  std::lock_guard<std::mutex> lock(captured->recorder.mutex());
  bool hungUp = false;
  for (const auto& [level, text] : captured->lines) {
    EXPECT_NE(level, LogLevel::Error) << text;
    if (text == "the peer closed the connection") hungUp = level == LogLevel::Info;
  }
  EXPECT_TRUE(hungUp) << "no information line \"the peer closed the connection\"";
}

TEST_F(ConnectionTest, WrongFingerprintFailsTheConnection) {
  // The answer's fingerprint is altered on its way: the offerer must refuse
  // the DTLS peer.
  offerer_.WatchState(*offererPc_);
  offererPc_->onLocalDescription([this](Description d) { answererPc_->setRemoteDescription(d); });
  offererPc_->onLocalCandidate([this](Candidate c) { answererPc_->addRemoteCandidate(c); });
  answererPc_->onLocalDescription([this](Description d) {
    std::string sdp = d.generateSdp();
    size_t at = sdp.find("a=fingerprint:sha-256 ") + 22;
    sdp[at] = sdp[at] == 'A' ? 'B' : 'A';
    offererPc_->setRemoteDescription(Description(sdp, Description::Type::Answer));
  });
  answererPc_->onLocalCandidate([this](Candidate c) { offererPc_->addRemoteCandidate(c); });
  offerer_.Watch(offererPc_->createDataChannel("main"));
  ASSERT_TRUE(offerer_.recorder.WaitFor([&] {
    return std::find(offerer_.states.begin(), offerer_.states.end(), PeerConnection::State::Failed) !=
           offerer_.states.end();
  })) << "offerer did not fail";
  std::lock_guard<std::mutex> lock(offerer_.recorder.mutex());
  EXPECT_FALSE(offerer_.open["main"]);
  EXPECT_EQ(std::find(offerer_.states.begin(), offerer_.states.end(), PeerConnection::State::Connected),
            offerer_.states.end());
}

TEST(ConfigurationTest, RefusesUnusableSettings) {
  Configuration noUser;
  noUser.iceServers.emplace_back("127.0.0.1", 3478, "", "secret");
  EXPECT_THROW(PeerConnection{noUser}, std::invalid_argument);
  Configuration badBind;
  badBind.bindAddress = "not an address";
  EXPECT_THROW(PeerConnection{badBind}, std::invalid_argument);
}

TEST(ConfigurationTest, NoCandidatesBeforeNegotiationAndNoSelectedPair) {
  PeerConnection pc(LoopbackConfig());
  Candidate local, remote;
  EXPECT_FALSE(pc.getSelectedCandidatePair(&local, &remote));
  EXPECT_FALSE(pc.localDescription());
  EXPECT_EQ(pc.state(), PeerConnection::State::New);
  EXPECT_EQ(pc.gatheringState(), PeerConnection::GatheringState::New);
  EXPECT_THROW(pc.setRemoteDescription(Description(Description(Description::Type::Answer, Description::Role::Active,
                                                               "0", "u", "p", {"sha-256", "00"}, 5000, 65536)
                                                       .generateSdp(),
                                                   Description::Type::Answer)),
               std::logic_error);
}

}  // namespace
}  // namespace rtc
