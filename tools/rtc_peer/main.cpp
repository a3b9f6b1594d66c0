// An answering peer for tests: reads signaling lines from stdin, writes its
// own to stdout, and reports every channel and message it sees:
//   D <type> <escaped sdp>     a description (both directions)
//   C <mid> <candidate>        a candidate (both directions)
//   O <label> <type> <unordered> <max retransmits>   a channel opened
//   M <label> <b|s> <size> <sha256>                   a message arrived
// Messages are also echoed back on their channel when the first argument is
// "--echo". Binds to 127.0.0.1 only. Ends when stdin closes.

#include <iostream>
#include <map>
#include <mutex>
#include <sstream>

#include "libs/rtc/rtc.h"
#include "libs/rtc/test_peers.h"

namespace {

using rtc::testing::Sha256;

std::mutex outMutex;

void Emit(const std::string& line) {
  std::lock_guard<std::mutex> lock(outMutex);
  std::cout << line << std::endl;
}


}  // namespace

int main(int argc, char** argv) {
  bool echo = argc > 1 && std::string(argv[1]) == "--echo";
  rtc::InitLogger(rtc::LogLevel::Warning,
                  [](rtc::LogLevel, std::string text) { std::cerr << "rtc_peer: " << text << std::endl; });
  rtc::PeerConnection pc(rtc::testing::LoopbackConfig());
  std::mutex channelsMutex;
  std::map<std::string, std::shared_ptr<rtc::DataChannel>> channels;

  pc.onLocalDescription([](rtc::Description d) {
    Emit("D " + std::to_string(int(d.type())) + " " + rtc::testing::EscapeLine(d.generateSdp()));
  });
  pc.onLocalCandidate([](rtc::Candidate c) { Emit("C " + c.mid() + " " + c.candidate()); });
  pc.onDataChannel([&](std::shared_ptr<rtc::DataChannel> channel) {
    rtc::DataChannel* raw = channel.get();
    std::string label = channel->label();
    rtc::Reliability r = channel->reliability();
    Emit("O " + label + " " + std::to_string(int(r.type)) + " " + (r.unordered ? "1" : "0") + " " +
         std::to_string(r.maxRetransmits));
    channel->onMessage([label, raw, echo](rtc::message_variant m) {
      if (auto* b = std::get_if<rtc::binary>(&m)) {
        Emit("M " + label + " b " + std::to_string(b->size()) + " " + Sha256(b->data(), b->size()));
      } else {
        const std::string& s = std::get<std::string>(m);
        Emit("M " + label + " s " + std::to_string(s.size()) + " " + Sha256(s.data(), s.size()));
      }
      if (echo) {
        try {
          raw->send(std::move(m));
        } catch (const std::exception& e) {
          Emit(std::string("E ") + e.what());
        }
      }
    });
    std::lock_guard<std::mutex> lock(channelsMutex);
    channels[label] = channel;
  });

  for (std::string line; std::getline(std::cin, line);) {
    try {
      if (line.rfind("D ", 0) == 0) {
        std::istringstream in(line.substr(2));
        int type = 0;
        in >> type;
        std::string rest;
        std::getline(in, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        pc.setRemoteDescription(
            rtc::Description(rtc::testing::UnescapeLine(rest), static_cast<rtc::Description::Type>(type)));
      } else if (line.rfind("C ", 0) == 0) {
        size_t space = line.find(' ', 2);
        if (space == std::string::npos) continue;
        pc.addRemoteCandidate(rtc::Candidate(line.substr(space + 1), line.substr(2, space - 2)));
      }
    } catch (const std::exception& e) {
      Emit(std::string("E ") + e.what());
    }
  }
  std::map<std::string, std::shared_ptr<rtc::DataChannel>> closing;
  {
    std::lock_guard<std::mutex> lock(channelsMutex);
    closing.swap(channels);
  }
  closing.clear();  // not under a lock that the callbacks take
  return 0;
}
