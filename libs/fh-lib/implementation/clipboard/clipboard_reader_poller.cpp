#include "libs/fh-lib/implementation/clipboard/clipboard_reader_poller.h"

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/event_system.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_reader.h"

namespace vuri {
namespace farhand {
namespace clipboard {

ClipboardPollerThrdPolicy::ClipboardPollerThrdPolicy(AppContext& context, IClipboardReader& reader,
                                                     std::chrono::seconds interval)
    : mContext(context), mReader(reader), mInterval(interval), mAlive(std::make_shared<std::atomic<bool>>(true)) {}

void ClipboardPollerThrdPolicy::ThreadStopRequest(std::uint64_t) {
  std::lock_guard<std::mutex> lock(mMutex);
  mStop = true;
  *mAlive = false;
  mWake.notify_one();
}

bool ClipboardPollerThrdPolicy::ThreadMain() {
  mContext.queue.Emplace([reader = &mReader, alive = mAlive] {
    if (*alive) reader->Update();
  });
  std::unique_lock<std::mutex> lock(mMutex);
  const auto deadline = std::chrono::steady_clock::now() + mInterval;
  // A spurious wake-up neither shortens the interval nor queues a poll.
  mWake.wait_until(lock, deadline, [this] { return mStop; });
  return mStop;
}

void ClipboardPollerThrdPolicy::ThreadError(const std::exception* error) {
  FH_LOG(kError, L"Get polling reader update error %1%", error ? ExceptionText(*error) : std::wstring(L"null"));
}

ClipboardReaderPoller::ClipboardReaderPoller(AppContext& context, IClipboardReader& reader,
                                             std::chrono::seconds interval)
    : mThread(L"ClipboardReaderPoller", std::make_shared<ClipboardPollerThrdPolicy>(context, reader, interval)) {
  mThread.Start();
}

ClipboardReaderPoller::~ClipboardReaderPoller() { mThread.Stop(); }

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
