// Interop with a headless browser: our offerer, the answer of a page served on
// 127.0.0.1 that reaches us through a local long-polling signaling relay.
#include <unistd.h>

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

constexpr char kBrowser[] = "/usr/lib/chromium/chromium";


// The answer with only its UDP candidates on 127.0.0.1: nothing of ours may
// try any other address.
std::string KeepLoopbackCandidates(const std::string& sdp) {
  std::istringstream in(sdp);
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind("a=candidate:", 0) == 0) {
      std::string lower = line;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      if (lower.find(" udp ") == std::string::npos || lower.find(" 127.0.0.1 ") == std::string::npos) continue;
    }
    out += line + "\n";
  }
  return out;
}

TEST(BrowserInteropTest, ChannelsOpenAndMessagesPassBothWays) {
  if (access(kBrowser, X_OK) != 0) GTEST_SKIP() << "the chromium browser (" << kBrowser << ") is not installed";
  Recorder recorder;
  std::vector<std::string> lines;
  std::vector<message_variant> echoes;
  size_t unorderedEchoes = 0;
  int opened = 0;
  bool gathered = false;
  std::string answer;
  auto pc = std::make_unique<PeerConnection>(LoopbackConfig());
  pc->onGatheringStateChange([&](PeerConnection::GatheringState s) {
    recorder.Update([&] { gathered = gathered || s == PeerConnection::GatheringState::Complete; });
  });
  PeerProcess peer;
  peer.Start({"/usr/bin/python3", BROWSER_PEER_SCRIPT, kBrowser, BROWSER_PEER_PAGE}, [&](const std::string& line) {
    recorder.Update([&] {
      if (line.rfind("D ", 0) == 0) answer = UnescapeLine(line.substr(4));
      else lines.push_back(line);
    });
  });
  ASSERT_TRUE(peer.started());

  auto main = pc->createDataChannel("main");
  DataChannelInit unorderedInit;
  unorderedInit.reliability.type = Reliability::Type::Rexmit;
  unorderedInit.reliability.unordered = true;
  unorderedInit.reliability.maxRetransmits = 1;
  auto video = pc->createDataChannel("desktop_over_dc", unorderedInit);
  for (auto* channel : {&main, &video}) {
    (*channel)->onOpen([&] { recorder.Update([&] { ++opened; }); });
  }
  main->onMessage([&](message_variant m) { recorder.Update([&] { echoes.push_back(std::move(m)); }); });
  video->onMessage([&](message_variant) { recorder.Update([&] { ++unorderedEchoes; }); });

  // The page takes the offer with every candidate in it, not trickled.
  ASSERT_TRUE(recorder.WaitFor([&] { return gathered; }, 10s));
  peer.Write("D 1 " + EscapeLine(pc->localDescription()->generateSdp()));
  auto said = [&] { return lines.empty() ? std::string("nothing") : lines.back(); };
  ASSERT_TRUE(recorder.WaitFor([&] { return !answer.empty(); }, 60s)) << "the page said " << said();
  std::string loopbackAnswer;
  {
    std::lock_guard<std::mutex> lock(recorder.mutex());
    loopbackAnswer = KeepLoopbackCandidates(answer);
  }
  ASSERT_NE(loopbackAnswer.find(" 127.0.0.1 "), std::string::npos)
      << "the browser gathered no candidate on 127.0.0.1:\n" << answer;
  pc->setRemoteDescription(Description(loopbackAnswer, Description::Type::Answer));

  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  ASSERT_TRUE(recorder.WaitFor(
      [&] { return opened == 2 && has("O main 1 -") && has("O desktop_over_dc 0 1"); }, 20s))
      << "opened " << opened << ", the page said " << said();
  // The browser takes messages of up to 256 KiB.
  EXPECT_EQ(main->maxMessageSize(), 262144u);

  // Binary messages of every size the browser takes, an empty one and text.
  std::vector<message_variant> sent;
  for (size_t size : {size_t(0), size_t(1), size_t(16 * 1024), size_t(64 * 1024 + 3), size_t(256 * 1024)}) {
    binary data(size);
    for (size_t j = 0; j < size; ++j) data[j] = std::byte((j * 7 + size) & 0xff);
    sent.push_back(std::move(data));
  }
  sent.push_back(std::string("text from the offerer: \xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"));
  sent.push_back(std::string());
  for (const auto& message : sent) main->send(message);
  for (int i = 0; i < 3; ++i) video->send(binary(1000, std::byte(i)));

  // The page echoes each message at once and reports it once it has hashed it.
  auto reports = [&] {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("M main ", 0) == 0; });
  };
  ASSERT_TRUE(recorder.WaitFor(
      [&] { return echoes.size() == sent.size() && size_t(reports()) == sent.size() && unorderedEchoes > 0; }, 20s))
      << "echoed " << echoes.size() << " of " << sent.size() << " on the reliable channel (" << reports()
      << " reported), " << unorderedEchoes << " on the unordered one; the page said " << said();
  std::lock_guard<std::mutex> lock(recorder.mutex());
  for (size_t i = 0; i < sent.size(); ++i) {
    bool text = std::holds_alternative<std::string>(sent[i]);
    std::string expected = std::visit([](const auto& m) { return Sha256(m.data(), m.size()); }, sent[i]);
    std::string actual = std::visit([](const auto& m) { return Sha256(m.data(), m.size()); }, echoes[i]);
    size_t size = std::visit([](const auto& m) { return m.size(); }, sent[i]);
    EXPECT_EQ(std::holds_alternative<std::string>(echoes[i]), text) << "message " << i << " came back as another kind";
    EXPECT_EQ(actual, expected) << "message " << i << " of " << size << " bytes came back changed";
    EXPECT_TRUE(has(std::string("M main ") + (text ? "s " : "b ") + std::to_string(size) + " " + expected))
        << "the page did not see message " << i << " of " << size << " bytes whole";
  }
}

}  // namespace
}  // namespace rtc
