// A stand-alone driver for the fuzz target, so that the GCC build can run it
// briefly in CI: seeds from a small corpus, then random mutations with a
// fixed seed. Usage: rtc_parsers_fuzzer [iterations] [seed].
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const char* const kCorpus[] = {
    "\x00v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
    "a=mid:0\r\na=ice-ufrag:abcd\r\na=ice-pwd:0123456789abcdefghijkl\r\n"
    "a=fingerprint:sha-256 AB:CD:EF\r\na=setup:actpass\r\na=sctp-port:5000\r\na=max-message-size:262144\r\n"
    "a=candidate:1 1 udp 2113937151 127.0.0.1 50000 typ host\r\na=end-of-candidates\r\n",
    "\x01" "candidate:1 1 udp 2113937151 127.0.0.1 50000 typ host generation 0",
    "\x01" "a=candidate:3 1 tcp 1518280447 ::1 9 typ relay raddr 1.2.3.4 rport 5 tcptype active",
    "\x02\x03\x81\x00\x00\x00\x00\x00\x01\x00\x04\x00\x01mainp",
};
const size_t kCorpusSizes[] = {0, 0, 0, 17};

}  // namespace

int main(int argc, char** argv) {
  long iterations = argc > 1 ? std::atol(argv[1]) : 20000;
  unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 12345u;
  std::mt19937 random(seed);
  std::vector<std::vector<uint8_t>> corpus;
  for (size_t i = 0; i < sizeof kCorpus / sizeof kCorpus[0]; ++i) {
    size_t size = kCorpusSizes[i] ? kCorpusSizes[i] : 1 + std::string(kCorpus[i] + 1).size();
    corpus.emplace_back(kCorpus[i], kCorpus[i] + size);
  }
  for (auto& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());
  const char* const kTokens[] = {"\r\n", "a=", ":", " ", "m=application 9 x webrtc-datachannel\n", "a=ice-ufrag:",
                                 "a=fingerprint:", "a=sctp-port:", "a=max-message-size:", "typ ", "\xff\xff", "0"};
  for (long n = 0; n < iterations; ++n) {
    std::vector<uint8_t> input = corpus[random() % corpus.size()];
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      size_t at = input.size() > 1 ? 1 + random() % (input.size() - 1) : input.size();
      switch (random() % 5) {
        case 0:
          if (at < input.size()) input[at] = static_cast<uint8_t>(random());
          break;
        case 1:
          if (at < input.size()) input.erase(input.begin() + at, input.begin() + std::min(input.size(), at + 1 + random() % 16));
          break;
        case 2: {
          const char* token = kTokens[random() % (sizeof kTokens / sizeof kTokens[0])];
          input.insert(input.begin() + at, token, token + std::string(token).size());
          break;
        }
        case 3:
          input.resize(at);
          break;
        case 4:
          if (at < input.size()) input[at] ^= static_cast<uint8_t>(1u << (random() % 8));
          break;
      }
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%ld inputs, no fault\n", iterations);
  return 0;
}
