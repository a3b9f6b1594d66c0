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
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

  // The keeper's steps, public for tests of the hand-over.
  bool PromiseKeeper(const std::string& type);

 private:
  struct DelayedWriteRequest {
    std::string type;  // an owned copy of the requested type
    std::uint64_t serial = 0;
  };

  bool MakeDataRequest(const std::string& type, std::uint64_t& serial);
  bool WaitDataResponce(std::unique_lock<std::mutex>& lock, std::uint64_t serial);

  std::unique_ptr<os::Pasteboard> mPasteboard;
  std::optional<std::uint64_t> mSeenChangeCount;

  // Guards everything below; the keeper's wait releases it.
  std::mutex mRequestMutex;
  std::condition_variable mDataWritten;
  std::optional<DelayedWriteRequest> mDelayedWrite;
  std::uint64_t mLastSerial = 0;
  std::uint64_t mAnsweredSerial = 0;
  bool mAnsweredOk = false;
  bool mClosing = false;
  RequestCallback mRequestCallback;
};

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
