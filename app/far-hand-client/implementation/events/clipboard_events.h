#pragma once

// Events of clipboard synchronisation. The four legs give each event shape
// up to four distinct event types:
//   READING        local clipboard reader <-> synchronisation (offers, data
//                  read, requests to read);
//   WRITING        synchronisation <-> local clipboard writer (what to offer,
//                  the data for it, the local clipboard's requests for data
//                  it was promised; file transfer also asks for the local
//                  file list this way);
//   TRANSFER_SEND  toward the operator: the network processor sends each as
//                  the clipboard peer message of the same name;
//   TRANSFER_RECV  raised from the operator's clipboard peer messages.
// MIME types are UTF-8 and compared byte for byte. A data piece travels as
// ChunksInfo (type, number of chunks, last flag) followed by exactly that
// many SendChunk events, in order.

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
// The local clipboard now offers a file list under `mime_type` (it is not
// announced to the operator).
struct ClipboardProvidesFiles {
  std::string mime_type;
};
// The file list announced before is no longer on offer.
struct ClipboardProvidesOtherData {};
// The entries of the local file list in list order, trimmed and
// percent-decoded, still in URL form ("file:///...").
struct FilesInClipboard {
  std::vector<std::string> paths;
};
}  // namespace events
}  // namespace clipboard

}  // namespace farhand
}  // namespace vuri
