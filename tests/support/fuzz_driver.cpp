// A stand-alone driver for fuzz targets, so that the GCC build can run them
// briefly in CI: seeds first, then random mutations with a fixed seed.
// Usage: <target> [iterations] [seed].
#include "tests/support/fuzz_driver.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::string& input) {
  // A copy of exactly the input's size, so that ASan sees a read past its end.
  std::vector<uint8_t> bytes(input.begin(), input.end());
  LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  long iterations = argc > 1 ? std::atol(argv[1]) : 20000;
  unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 12345u;
  std::mt19937 random(seed);
  std::vector<std::string> corpus = fuzz::Seeds();
  std::vector<std::string> tokens = fuzz::Tokens();
  if (corpus.empty()) corpus.emplace_back();
  for (const auto& input : corpus) Run(input);
  for (long n = 0; n < iterations; ++n) {
    std::string input = corpus[random() % corpus.size()];
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      size_t at = input.empty() ? 0 : random() % (input.size() + 1);
      switch (random() % 6) {
        case 0:
          if (at < input.size()) input[at] = static_cast<char>(random());
          break;
        case 1:
          if (at < input.size()) input.erase(at, 1 + random() % 16);
          break;
        case 2:
          if (!tokens.empty()) input.insert(at, tokens[random() % tokens.size()]);
          break;
        case 3:
          input.resize(at);
          break;
        case 4:
          if (at < input.size()) input[at] = static_cast<char>(input[at] ^ (1u << (random() % 8)));
          break;
        case 5: {
          // Splice: a piece of another seed.
          const std::string& other = corpus[random() % corpus.size()];
          if (!other.empty()) {
            size_t from = random() % other.size();
            input.insert(at, other, from, 1 + random() % (other.size() - from));
          }
          break;
        }
      }
    }
    Run(input);
  }
  std::printf("%ld inputs, no fault\n", iterations);
  return 0;
}
