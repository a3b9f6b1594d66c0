#pragma once

// The reader of the system clipboard: on every poll it asks whether the
// clipboard changed and, when it did, announces its MIME types with a change
// counter as identity; on request it provides one type's data in one piece.
//
// Threads: every call on the logic thread.

#include <cstdint>
#include <memory>
#include <string>

#include "libs/fh-lib/implementation/clipboard/clipboard_apple_utils.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_reader.h"

namespace vuri {
namespace farhand {
namespace clipboard {

class ClipboardReaderApple : public ClipboardReaderDefault {
 public:
  // `pasteboard` is the reader's own connection to the system clipboard
  // (may be null: the reader then never sees a change).
  ClipboardReaderApple(AppContext& context, std::unique_ptr<os::Pasteboard> pasteboard);

  void Update() override;
  void RequestData(const std::string& type) override;

 private:
  ClipboardAppleUtils mUtils;
  std::uint64_t mChangeCount = 0;
};

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
