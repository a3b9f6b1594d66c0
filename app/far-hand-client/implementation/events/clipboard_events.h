#pragma once

// Events of clipboard synchronisation.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/events/payloads/payloads.h"

namespace vuri {
namespace farhand {

namespace clipboard {
namespace events {
// The leg of the clipboard pipeline an event travels on.
struct READING {};
struct WRITING {};
struct TRANSFER_SEND {};
struct TRANSFER_RECV {};

template <class Leg>
struct ChunksInfo {
  std::string mime_type;
  std::uint64_t chunk_count;
  bool last_block;
};
template <class Leg>
struct ProvideClipboard {
  std::vector<std::string> mime_types;
};
template <class Leg>
struct ProvideData {
  std::string mime_type;
  std::vector<std::uint8_t> data;
  bool last_block;
};
template <class Leg>
struct RequestData {
  std::string mime_type;
};
template <class Leg>
struct SendChunk {
  std::vector<std::uint8_t> chunk;
};
struct ClipboardProvidesFiles {
  std::string mime_type;
};
struct ClipboardProvidesOtherData {};
struct FilesInClipboard {
  std::vector<std::string> paths;
};
}  // namespace events
}  // namespace clipboard

}  // namespace farhand
}  // namespace vuri
