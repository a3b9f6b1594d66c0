// Our offerer in this process, our answerer (tools/rtc_peer) in another.


#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "libs/rtc/rtc.h"
#include "libs/rtc/test_peers.h"
#include "libs/rtc/test_process.h"


namespace rtc {
namespace {

using testing::EscapeLine;
using testing::PeerProcess;
using testing::LoopbackConfig;
using testing::Recorder;
using testing::Sha256;
using testing::UnescapeLine;
using namespace std::chrono_literals;


class TwoProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLogger(LogLevel::Warning, [](LogLevel, std::string text) { fprintf(stderr, "offerer: %s\n", text.c_str()); });
    peer_.Start({RTC_PEER_PATH}, [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(pcMutex_);
      if (!pc_) return;
      if (line.rfind("D ", 0) == 0) {
        std::istringstream in(line.substr(2));
        int type = 0;
        in >> type;
        std::string rest;
        std::getline(in, rest);
        pc_->setRemoteDescription(Description(UnescapeLine(rest.substr(1)), static_cast<Description::Type>(type)));
      } else if (line.rfind("C ", 0) == 0) {
        size_t space = line.find(' ', 2);
        pc_->addRemoteCandidate(Candidate(line.substr(space + 1), line.substr(2, space - 2)));
      } else {
        recorder_.Update([&] { lines_.push_back(line); });
      }
    });
    ASSERT_TRUE(peer_.started());
    pc_->onLocalDescription([this](Description d) {
      peer_.Write("D " + std::to_string(int(d.type())) + " " + EscapeLine(d.generateSdp()));
    });
    pc_->onLocalCandidate([this](Candidate c) { peer_.Write("C " + c.mid() + " " + c.candidate()); });
    pc_->onStateChange([this](PeerConnection::State s) { recorder_.Update([&] { states_.push_back(s); }); });
    main_ = pc_->createDataChannel("main");
    DataChannelInit unordered;
    unordered.reliability.type = Reliability::Type::Rexmit;
    unordered.reliability.unordered = true;
    unordered.reliability.maxRetransmits = 1;
    video_ = pc_->createDataChannel("desktop_over_dc", unordered);
    for (auto* channel : {&main_, &video_}) {
      (*channel)->onOpen([this] { recorder_.Update([&] { ++opened_; }); });
    }
    ASSERT_TRUE(recorder_.WaitFor([&] { return opened_ == 2 && Count("O ") == 2; })) << Dump();
  }

  void TearDown() override {
    std::unique_ptr<PeerConnection> pc;
    {
      std::lock_guard<std::mutex> lock(pcMutex_);
      pc.swap(pc_);
    }
    pc.reset();
  }

  size_t Count(const std::string& prefix) {
    size_t n = 0;
    for (const auto& line : lines_) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  std::string Dump() {
    std::string out;
    for (const auto& line : lines_) out += line.substr(0, 200) + "\n";
    return out;
  }

  Recorder recorder_;
  std::vector<std::string> lines_;
  std::vector<PeerConnection::State> states_;
  int opened_ = 0;
  std::mutex pcMutex_;  // the reader thread uses pc_ under it
  std::unique_ptr<PeerConnection> pc_ = std::make_unique<PeerConnection>(LoopbackConfig());
  std::shared_ptr<DataChannel> main_, video_;
  PeerProcess peer_;
};

TEST_F(TwoProcessTest, MessagesArriveWholeAndInOrder) {
  {
    std::lock_guard<std::mutex> lock(recorder_.mutex());
    EXPECT_NE(std::find(lines_.begin(), lines_.end(), "O main 0 0 0"), lines_.end()) << Dump();
    EXPECT_NE(std::find(lines_.begin(), lines_.end(), "O desktop_over_dc 1 1 1"), lines_.end()) << Dump();
  }
  const std::vector<size_t> sizes = testing::MessageSizes();
  std::vector<std::string> expected;
  for (size_t i = 0; i < sizes.size(); ++i) {
    binary data(sizes[i]);
    for (size_t j = 0; j < data.size(); ++j) data[j] = std::byte((j * 31 + i) & 0xff);
    expected.push_back("M main b " + std::to_string(sizes[i]) + " " + Sha256(data));
    main_->send(std::move(data));
  }
  EXPECT_THROW(main_->send(binary(32 * 1024 * 1024 + 1)), std::invalid_argument);
  ASSERT_TRUE(recorder_.WaitFor([&] { return Count("M main") == sizes.size(); }, 100s))
      << "still buffered: " << main_->bufferedAmount() << ", state " << int(pc_->state()) << ", open "
      << main_->isOpen() << "\n" << Dump();
  std::lock_guard<std::mutex> lock(recorder_.mutex());
  std::vector<std::string> got;
  for (const auto& line : lines_)
    if (line.rfind("M main", 0) == 0) got.push_back(line);
  EXPECT_EQ(got, expected);
}

TEST_F(TwoProcessTest, PeerLossBecomesAStateChange) {
  auto lost = [&] {
    for (auto s : states_)
      if (s == PeerConnection::State::Disconnected || s == PeerConnection::State::Failed) return true;
    return false;
  };
  peer_.Kill();  // no goodbye: only timers can tell
  EXPECT_TRUE(recorder_.WaitFor(lost, 20s)) << "the peer's loss was not noticed within 20 s";
  EXPECT_TRUE(recorder_.WaitFor([&] { return main_->isClosed(); }, 1s));
}

}  // namespace
}  // namespace rtc
