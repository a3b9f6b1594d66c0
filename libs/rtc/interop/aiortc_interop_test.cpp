// Interop with an independent implementation: our offerer, aiortc's answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "libs/rtc/rtc.h"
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
