#pragma once

// The writer of the system clipboard: places the operator's clipboard as
// promises, first the private marker type, then the operator's types; when a
// program pastes one of them, it asks the operator for that type and hands
// the arriving data to the waiting paste.
//
// Threads: SetClipboard and SetData on the logic thread; OnDataRequested on
// the pasteboard's thread. The collected data are guarded by their own lock,
// taken after the helper's request lock, never before.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libs/fh-lib/implementation/clipboard/clipboard_apple_utils.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_writer.h"

namespace vuri {
namespace farhand {
namespace clipboard {

class ClipboardWriterApple : public ClipboardWriterDefault {
 public:
  // `pasteboard` is the writer's own connection to the system clipboard
  // (may be null: nothing is then written).
  ClipboardWriterApple(AppContext& context, std::unique_ptr<os::Pasteboard> pasteboard);
  ~ClipboardWriterApple() override;

  void SetClipboard(const std::vector<std::string>& types) override;
  // Collects the pieces of the requested type; pieces of another type are
  // dropped. With the last piece the collected data go to the waiting paste
  // and the buffer is emptied.
  void SetData(const std::string& type, std::vector<std::uint8_t>&& data, bool last) override;

 private:
  void OnDataRequested(const std::string& type);

  std::mutex mDataMutex;
  std::string mRequestedType;
  std::vector<std::uint8_t> mData;
  // Last member: destroyed first, so no keeper runs once the rest goes.
  ClipboardAppleUtils mUtils;
};

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
