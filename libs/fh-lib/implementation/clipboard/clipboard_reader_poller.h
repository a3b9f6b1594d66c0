#pragma once

// The thread "ClipboardReaderPoller": once per interval it queues, on the
// logic thread, a call of the reader's Update. It never touches the reader
// itself. Stopping it voids the calls still queued, so none of them reaches
// a reader that is gone.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>

#include "app/far-hand-client/implementation/threading/controlled_thread.h"

namespace vuri {
namespace farhand {

struct AppContext;

namespace clipboard {

class IClipboardReader;

class ClipboardPollerThrdPolicy : public threading::IControlledThreadPolicy {
 public:
  // `reader` must outlive the logic thread's run of every queued poll, or
  // the poller must be stopped (on the logic thread) before it goes.
  ClipboardPollerThrdPolicy(AppContext& context, IClipboardReader& reader, std::chrono::seconds interval);

  void ThreadOnStart() override {}
  // Ends the wait at once and voids the polls still queued.
  void ThreadStopRequest(std::uint64_t thread_number) override;
  void ThreadOnStop() override {}
  bool ThreadOnBeforeMain() override { return true; }
  // One cycle: queue one poll, then wait one interval (or for the stop).
  bool ThreadMain() override;
  void ThreadError(const std::exception* error) override;
  void ThreadOnAfterMain() override {}

 private:
  AppContext& mContext;
  IClipboardReader& mReader;
  const std::chrono::seconds mInterval;
  // Shared with every queued poll; cleared by the stop request.
  std::shared_ptr<std::atomic<bool>> mAlive;
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mStop = false;
};

class ClipboardReaderPoller {
 public:
  // Starts the thread at once.
  ClipboardReaderPoller(AppContext& context, IClipboardReader& reader, std::chrono::seconds interval);
  // Stops and joins the thread without waiting for the rest of the interval.
  ~ClipboardReaderPoller();

 private:
  threading::ControlledThread mThread;
};

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
