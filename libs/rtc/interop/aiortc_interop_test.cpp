// Interop with an independent implementation: our offerer, aiortc's answer;
// and our answers to the largest offers, read by aiortc's SDP parser.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "libs/rtc/rtc.h"
#include "libs/rtc/test_offers.h"
#include "libs/rtc/test_peers.h"
#include "libs/rtc/test_process.h"

namespace rtc {
namespace {

using namespace std::chrono_literals;
using testing::EscapeLine;
using testing::LoopbackConfig;
using testing::PeerProcess;
using testing::Recorder;
using testing::Sha256;
using testing::UnescapeLine;


bool AiortcAvailable() { return std::system("/usr/bin/python3 -c 'import aiortc' 2>/dev/null") == 0; }

// The answers to offers inside every bound of a description, as large as
// they come, read by an independent parser: aiortc's finds a refused section
// of the offered kind and media id for each offered one, with what it asks
// of every section (ICE credentials, a DTLS role, RTCP multiplexing and a
// codec for RTP), and the answer within the bound.
TEST(AiortcInteropTest, AnswersToTheLargestOffersReadWithEverySectionAnswered) {
  if (!AiortcAvailable()) GTEST_SKIP() << "python3-aiortc is not installed";
  const struct {
    const char* name;
    std::string offer;
  } cases[] = {
      {"the reported offer: 811,448 bytes, 1024 sections", testing::ReportedOffer()},
      {"1024 sections of the lines a refusal keeps, 4 KiB short of the bound",
       testing::FullRefusalOffer(Description::kMaxSize - 4096)},
  };
  const std::string base = "/tmp/rtc-sdp-" + std::to_string(getpid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer = testing::AnswerText(c.offer);
    ASSERT_FALSE(answer.empty());
    std::ofstream(base + ".offer", std::ios::binary) << c.offer;
    std::ofstream(base + ".answer", std::ios::binary) << answer;
    const std::string command = std::string("/usr/bin/python3 ") + AIORTC_SDP_CHECK_SCRIPT + " " + base + ".offer " +
                                base + ".answer " + std::to_string(Description::kMaxSize) + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
      EXPECT_EQ(pclose(pipe), 0) << output;
    } else {
      ADD_FAILURE() << "cannot run " << command;
    }
    EXPECT_EQ(output.rfind("OK " + std::to_string(Description::kMaxSections) + " ", 0), 0u) << output;
  }
  std::remove((base + ".offer").c_str());
  std::remove((base + ".answer").c_str());
}

TEST(AiortcInteropTest, ChannelsOpenAndLargeMessagesPassBothWays) {
  if (!AiortcAvailable()) GTEST_SKIP() << "python3-aiortc is not installed";
  Recorder recorder;
  std::vector<std::string> lines;
  std::vector<binary> echoes;
  int opened = 0;
  bool gathered = false;
  std::mutex pcMutex;
  auto pc = std::make_unique<PeerConnection>(LoopbackConfig());
  pc->onGatheringStateChange([&](PeerConnection::GatheringState s) {
    recorder.Update([&] { gathered = gathered || s == PeerConnection::GatheringState::Complete; });
  });
  PeerProcess peer;
  peer.Start({"/usr/bin/python3", AIORTC_PEER_SCRIPT}, [&](const std::string& line) {
    if (line.rfind("D ", 0) == 0) {
      std::lock_guard<std::mutex> lock(pcMutex);
      if (pc) pc->setRemoteDescription(Description(UnescapeLine(line.substr(4)), Description::Type::Answer));
    } else {
      recorder.Update([&] { lines.push_back(line); });
    }
  });
  ASSERT_TRUE(peer.started());

  auto main = pc->createDataChannel("main");
  DataChannelInit unordered;
  unordered.reliability.type = Reliability::Type::Rexmit;
  unordered.reliability.unordered = true;
  unordered.reliability.maxRetransmits = 1;
  auto video = pc->createDataChannel("desktop_over_dc", unordered);
  for (auto* channel : {&main, &video}) {
    (*channel)->onOpen([&] { recorder.Update([&] { ++opened; }); });
  }
  main->onMessage([&](binary data) { recorder.Update([&] { echoes.push_back(std::move(data)); }); },
                  [](std::string) {});
  // aiortc takes the offer with every candidate in it, not trickled.
  ASSERT_TRUE(recorder.WaitFor([&] { return gathered; }));
  peer.Write("D 1 " + EscapeLine(pc->localDescription()->generateSdp()));

  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  ASSERT_TRUE(recorder.WaitFor([&] { return opened == 2 && has("O main 1 -") && has("O desktop_over_dc 0 1"); },
                               30s))
      << "opened " << opened << ", peer said: " << (lines.empty() ? "" : lines.back());
  EXPECT_EQ(main->maxMessageSize(), 1048576u);

  std::vector<binary> sent;
  for (int i = 0; i < 4; ++i) {
    binary data(512 * 1024);
    for (size_t j = 0; j < data.size(); ++j) data[j] = std::byte((j * 7 + i * 13) & 0xff);
    sent.push_back(data);
    main->send(std::move(data));
  }
  ASSERT_TRUE(recorder.WaitFor([&] { return echoes.size() == sent.size(); }, 60s))
      << "echoed " << echoes.size() << " of " << sent.size();
  std::lock_guard<std::mutex> lock(recorder.mutex());
  size_t reported = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(Sha256(echoes[i]), Sha256(sent[i])) << "echo " << i << " of " << echoes[i].size() << " bytes";
    reported += has("M main b 524288 " + Sha256(sent[i]));
  }
  EXPECT_EQ(reported, sent.size()) << "aiortc did not see every message whole";
  std::unique_ptr<PeerConnection> closing;
  {
    std::lock_guard<std::mutex> pcLock(pcMutex);
    closing.swap(pc);
  }
  main.reset();
  video.reset();
}

}  // namespace
}  // namespace rtc
