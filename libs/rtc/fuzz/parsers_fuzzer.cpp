// Fuzz target for what a peer controls: description text, candidate lines
// and data-channel open messages. The first byte picks the parser.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "libs/rtc/candidate.h"
#include "libs/rtc/dcep.h"
#include "libs/rtc/description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t selector = data[0];
  ++data;
  --size;
  std::string text(reinterpret_cast<const char*>(data), size);
  switch (selector % 3) {
    case 0:
      try {
        rtc::Description description(text, rtc::Description::Type::Offer);
        // What this side writes from a parsed description parses again.
        rtc::Description again(description.generateSdp(), rtc::Description::Type::Offer);
        if (again.iceUfrag() != description.iceUfrag() || again.sctpPort() != description.sctpPort())
          __builtin_trap();
      } catch (const std::invalid_argument&) {
      }
      break;
    case 1:
      try {
        rtc::Candidate candidate(text, "0");
        (void)candidate.type();
      } catch (const std::invalid_argument&) {
      }
      break;
    case 2:
      if (auto open = rtc::dcep::ParseOpen(reinterpret_cast<const std::byte*>(data), size)) {
        auto encoded = rtc::dcep::EncodeOpen(*open);
        auto back = rtc::dcep::ParseOpen(encoded.data(), encoded.size());
        if (!back || back->label != open->label || back->protocol != open->protocol) __builtin_trap();
      }
      break;
  }
  return 0;
}
