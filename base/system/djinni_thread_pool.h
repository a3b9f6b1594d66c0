#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/export.h"
#include "base/system/waitable.h"

namespace vuri {
namespace djinni_util {

// Marks the calling thread's bridge calls as threaded; there is no way back.
VURI_EXPORT void EnableThreadedNativeBridges();
// Whether the calling thread's bridge calls run threaded (false in every new
// thread).
VURI_EXPORT bool IsThreadedNativeBridgeEnabled();

namespace detail {

// A bridge task, owned by the caller of ExecuteTask. Run must not let
// exceptions escape: tasks report failures through their own state.
class VURI_EXPORT DjinniTaskBase {
 public:
  virtual ~DjinniTaskBase();
  virtual void Run() = 0;
};

// One bridge thread, named "DjinniBridge", that runs one handed-over task at
// a time. Destroying the launcher stops and joins its thread.
class VURI_EXPORT DjinniTaskLauncher {
 public:
  // Starts the thread; throws std::system_error when it cannot be created.
  DjinniTaskLauncher();
  ~DjinniTaskLauncher();
  DjinniTaskLauncher(const DjinniTaskLauncher&) = delete;
  DjinniTaskLauncher& operator=(const DjinniTaskLauncher&) = delete;

  // Hands |task| to the thread and waits until it has run.
  void Execute(DjinniTaskBase& task);

 private:
  void ThreadLoop();

  DjinniTaskBase* task_ = nullptr;
  ResetCondition done_;
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable wake_up_;
  std::thread thread_;
};

// Runs bridge tasks synchronously on separate threads, keeping up to a
// limit of idle threads parked for reuse. Any number of threads may call
// ExecuteTask at once; each gets its own bridge thread.
class VURI_EXPORT DjinniThreadPool : public std::enable_shared_from_this<DjinniThreadPool> {
 public:
  static constexpr size_t kDefaultMaxIdleThreadCount = 10;

  DjinniThreadPool();
  // Stops and joins every parked thread.
  ~DjinniThreadPool();
  DjinniThreadPool(const DjinniThreadPool&) = delete;
  DjinniThreadPool& operator=(const DjinniThreadPool&) = delete;

  // The process-wide pool, created on first use.
  static std::shared_ptr<DjinniThreadPool> GetDefault();

  // Stores the limit and stops the parked threads beyond it.
  void SetMaxIdleThreadCount(size_t count);
  size_t IdleThreadCount();
  // Runs |task| on a bridge thread and returns when it has finished, so the
  // task may use data on the caller's stack. Throws std::system_error when a
  // new thread cannot be created; the task then does not run.
  void ExecuteTask(DjinniTaskBase& task);

 private:
  std::vector<std::shared_ptr<DjinniTaskLauncher>> idle_;
  std::mutex mutex_;
  size_t max_idle_ = kDefaultMaxIdleThreadCount;
};

}  // namespace detail
}  // namespace djinni_util
}  // namespace vuri
