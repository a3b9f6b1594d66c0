#pragma once

// A local clipboard's writing side for tests: records what it is asked to
// offer and the data it receives; Paste plays a local program that pastes a
// promised type.

#include <string>
#include <vector>

#include "libs/fh-lib/implementation/clipboard/clipboard_writer.h"

namespace vuri {
namespace farhand {
namespace clipboard {

class FakeClipboardWriter : public ClipboardWriterDefault {
 public:
  struct Piece {
    std::string type;
    std::vector<std::uint8_t> data;
    bool last;
  };

  using ClipboardWriterDefault::ClipboardWriterDefault;

  void SetClipboard(const std::vector<std::string>& types) override { offers.push_back(types); }
  void SetData(const std::string& type, std::vector<std::uint8_t>&& data, bool last) override {
    pieces.push_back({type, std::move(data), last});
  }
  void Paste(const std::string& type) { RequestData(type); }

  std::vector<std::vector<std::string>> offers;
  std::vector<Piece> pieces;
};

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
