#pragma once

// The one place where clipboard synchronisation talks to the system
// clipboard (through the platform layer's Pasteboard). The reader and the
// writer each own one helper with its own Pasteboard.
//
// Reading (logic thread): Synchronize, GetFlavours, GetFlavourData.
// Writing: SetFlavours (logic thread) takes the clipboard over with every
// type promised. When another program pastes a promised type, the
// pasteboard's thread runs the promise keeper: it records the request, calls
// the request callback with the type and waits up to one second until
// SetData (logic thread) has put data for that very request. The keeper
// reports success only when data came and were put; a wake-up without them
// does not count. A request whose wait timed out stays recorded, so data
// that come late are still put; data for another type, or with no request,
// are dropped.
//
// The destructor wakes a waiting keeper and empties the system clipboard.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/os-layer/pasteboard.h"

namespace vuri {
namespace farhand {
namespace clipboard {

class ClipboardAppleUtils {
 public:
  using RequestCallback = std::function<void(const std::string& type)>;

  // How long the keeper waits for the operator's data.
  static constexpr std::chrono::milliseconds kDataWait{1000};

  // `pasteboard` may be null (no system clipboard): every call then fails
  // with a log line. `callback` (possibly empty) runs on the keeper's
  // thread with the helper's request lock held: it must not call back into
  // the helper.
  ClipboardAppleUtils(std::unique_ptr<os::Pasteboard> pasteboard, RequestCallback callback);
  ~ClipboardAppleUtils();
  ClipboardAppleUtils(const ClipboardAppleUtils&) = delete;
  ClipboardAppleUtils& operator=(const ClipboardAppleUtils&) = delete;

  void ClearPasteboard();
  // Whether the clipboard changed since the last call (true on the first).
  bool Synchronize();
  // The MIME types on offer, each once, in ascending byte order; nothing
  // when the clipboard is empty or offers no MIME type.
  std::optional<std::vector<std::string>> GetFlavours();
  // All data of `type`; nothing when there are none.
  std::optional<std::vector<std::uint8_t>> GetFlavourData(const std::string& type);
  // Takes the clipboard over with `types` promised, in this order.
  void SetFlavours(const std::vector<std::string>& types);
  // Puts the data of the recorded request, which must be for `type`, and
  // wakes its keeper.
  void SetData(const std::string& type, const std::vector<std::uint8_t>& data);

  // The promise keeper that SetFlavours installs, public for tests of the
  // hand-over: records a request for `type`, calls the request callback and
  // waits for SetData; true when the data were put in time.
  bool PromiseKeeper(const std::string& type);

 private:
  // What the keeper uses. Shared with the keeper installed on the
  // pasteboard, so that a keeper still running while the helper goes (a
  // program pasting at that moment) finds it alive; the destructor marks it
  // closing and drops the callback, after which a keeper returns at once.
  struct KeeperState;

  std::unique_ptr<os::Pasteboard> mPasteboard;
  std::optional<std::uint64_t> mSeenChangeCount;
  std::shared_ptr<KeeperState> mState;
};

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
