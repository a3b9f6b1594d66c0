#pragma once

// Per-number wake-ups from the logic thread to a sending worker. Each
// number is a self-resetting signal: Sync sets it (several Syncs before a
// Wait count once), Wait consumes it or blocks until it is set. Stop
// releases every waiter for good with false.
//
// Wait runs on the workers ("FileSender", "FileListSender"), Sync on the
// logic thread, Stop on the thread that stops a worker. The owner stops and
// joins its workers before it destroys the object.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace vuri {
namespace farhand {
namespace files {

class ProcessingSync {
 public:
  struct Processing {
    bool mReady = false;
    std::mutex mMutex;
    std::condition_variable mCondition;
  };

  ProcessingSync() = default;
  ProcessingSync(const ProcessingSync&) = delete;
  ProcessingSync& operator=(const ProcessingSync&) = delete;

  // Blocks until `num` is signalled (true) or the object is stopped (false).
  bool Wait(std::uint64_t num);
  // Signals `num`; nothing once stopped.
  void Sync(std::uint64_t num);
  // Stops for good and wakes every waiter.
  void Stop();

 private:
  // Under mMutex: the new record of a number that has none.
  std::optional<std::reference_wrapper<Processing>> RegisterNew(std::uint64_t num);

  std::mutex mMutex;
  bool mStopped = false;
  std::map<std::uint64_t, Processing> mProcessings;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
