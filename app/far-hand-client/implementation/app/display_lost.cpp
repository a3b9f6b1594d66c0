#include "app/far-hand-client/implementation/app/display_lost.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/encoding.h"
#include "base/log/logger.h"
#include "libs/os-layer/display_loss.h"
#include "libs/os-layer/x11_connection.h"

namespace vuri {
namespace farhand {
namespace {

constexpr std::chrono::milliseconds kLogBound = std::chrono::seconds(1);
constexpr std::chrono::milliseconds kCloseBound = std::chrono::seconds(3);
constexpr std::chrono::milliseconds kFlushBound = std::chrono::seconds(2);

constexpr std::chrono::milliseconds kQueuedCloseBound = std::chrono::seconds(1);

// The registered closer and the logic's lock (guarded by g_closer_mutex).
std::mutex g_closer_mutex;
const SessionNetworkCloser::Close* g_closer = nullptr;
std::mutex* g_logic_lock = nullptr;

// How the network's close went, for the last line of the log.
enum class NetworkClose { kPending, kNoSession, kClosed };
std::atomic<NetworkClose> g_network_close{NetworkClose::kPending};

// The process's ending once EndOnDisplayLoss has run; never freed.
std::atomic<const os::DisplayLoss*> g_display_loss{nullptr};

void LogLoss(const std::string& what) {
  FH_LOG(kError, L"DISPLAY LOST: %1%. The client ends the session and then itself with exit status %2%",
         DecodeString(what, Encoding::UTF8), kDisplayLostExitStatus);
}

void CloseSessionNetwork(const std::string&) {
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  std::function<void()> work;
  std::mutex* logic = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_closer_mutex);
    if (!g_closer) {
      g_network_close = NetworkClose::kNoSession;
      return;
    }
    work = (*g_closer)([closed] {
      try {
        closed->set_value();
      } catch (const std::future_error&) {
        // Called twice: the first call counts.
      }
    });
    logic = g_logic_lock;
  }
  if (done.wait_for(kQueuedCloseBound) != std::future_status::ready && work && logic) {
    // The logic thread did not take the work: it met the loss in work of its
    // own (and let go of its lock), or it is still busy (the lock is then
    // taken once it is done, and the work it meets later does nothing).
    FH_LOG(kInfo, L"DISPLAY LOST: the logic thread did not close the session's network within a second; the ending "
                  L"closes it");
    std::lock_guard<std::mutex> lock(*logic);
    work();
  }
  done.wait();
  g_network_close = NetworkClose::kClosed;
  FH_LOG(kInfo, L"DISPLAY LOST: the session's network is closed");
}

void LogEndAndFlush(const std::string&) {
  const wchar_t* network = L"";
  switch (g_network_close.load()) {
    case NetworkClose::kPending:
      network = L" (the session's network did not close within 3 s)";
      break;
    case NetworkClose::kNoSession:
      network = L" (no network to close)";
      break;
    case NetworkClose::kClosed:
      break;
  }
  FH_LOG(kError, L"DISPLAY LOST: the client ends now with exit status %1%%2%", kDisplayLostExitStatus,
         std::wstring(network));
  log::Logger::Instance().Flush();
}

}  // namespace

void EndOnDisplayLoss() {
  os::DisplayLoss::Ending ending;
  ending.status = kDisplayLostExitStatus;
  ending.steps = {{&LogLoss, kLogBound}, {&CloseSessionNetwork, kCloseBound}, {&LogEndAndFlush, kFlushBound}};
  auto loss = std::make_unique<os::DisplayLoss>(std::move(ending));
  g_display_loss = loss.get();
  os::x11::RouteDisplayLoss(std::move(loss));
}

void HoldWhileDisplayLossEnds() {
  const os::DisplayLoss* loss = g_display_loss.load();
  if (loss && loss->Met()) os::DisplayLoss::HoldForever();
}

SessionNetworkCloser::SessionNetworkCloser(Close close) : close_(std::move(close)) {
  std::lock_guard<std::mutex> lock(g_closer_mutex);
  g_closer = &close_;
}

SessionNetworkCloser::~SessionNetworkCloser() {
  std::lock_guard<std::mutex> lock(g_closer_mutex);
  if (g_closer == &close_) g_closer = nullptr;
}

LogicLockForLoss::LogicLockForLoss(std::mutex& lock) : lock_(lock) {
  std::lock_guard<std::mutex> guard(g_closer_mutex);
  g_logic_lock = &lock_;
}

LogicLockForLoss::~LogicLockForLoss() {
  std::lock_guard<std::mutex> guard(g_closer_mutex);
  if (g_logic_lock == &lock_) g_logic_lock = nullptr;
}

}  // namespace farhand
}  // namespace vuri
