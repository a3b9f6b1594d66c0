#pragma once

// A named, restartable worker thread whose work is a policy object.
//
// Start creates the thread (or restarts a finished one); the thread calls
// ThreadOnBeforeMain until it returns true, then ThreadMain until it returns
// true, then ThreadOnAfterMain, testing the enabled flag before every call.
// Stop asks the policy to end its waits (ThreadStopRequest), clears the flag,
// joins and calls ThreadOnStop. Start, Stop and the destructor's stop hold
// the object's mutex, joins included.
//
// Start, Stop or destruction from the worker's own thread never joins
// itself: the old thread is detached instead, and the thread's body keeps the
// state it needs alive on its own, so even destroying the object from its
// own thread is safe.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vuri {
namespace farhand {
namespace threading {

class IControlledThreadPolicy {
 public:
  virtual ~IControlledThreadPolicy() = default;
  // Under the thread object's mutex, before the thread is created.
  virtual void ThreadOnStart() = 0;
  // Under the mutex, before the flag is cleared and the join: must make any
  // wait of ThreadOnBeforeMain or ThreadMain return promptly.
  virtual void ThreadStopRequest(std::uint64_t thread_number) = 0;
  // Under the mutex, after the join.
  virtual void ThreadOnStop() = 0;
  // On the thread, repeatedly while enabled, until true.
  virtual bool ThreadOnBeforeMain() = 0;
  // On the thread, repeatedly while enabled, until true (work finished).
  virtual bool ThreadMain() = 0;
  // On the thread, once, when an exception ended the body; null for an
  // exception that is not a std::exception. Must not throw.
  virtual void ThreadError(const std::exception* error) = 0;
  // On the thread, once after the main loop when nothing was thrown.
  virtual void ThreadOnAfterMain() = 0;
};

class IThread {
 public:
  virtual ~IThread() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsEnabled() const = 0;
  virtual std::optional<std::thread::id> GetThreadId() const = 0;
};

class ControlledThread final : public IThread {
 public:
  ControlledThread(std::wstring name, std::shared_ptr<IControlledThreadPolicy> policy);
  ControlledThread(const ControlledThread&) = delete;
  ControlledThread& operator=(const ControlledThread&) = delete;
  // Stops the thread; never throws.
  ~ControlledThread() override;

  // Throws what ThreadOnStart throws and std::system_error when no thread
  // can be created.
  void Start() override;
  void Stop() override;
  // Lock-free read of the enabled flag.
  bool IsEnabled() const override;
  std::optional<std::thread::id> GetThreadId() const override;

 private:
  // What the thread's body needs; shared with the body so that it outlives
  // an object destroyed from its own thread.
  struct Shared {
    std::wstring name;
    std::shared_ptr<IControlledThreadPolicy> policy;
    std::atomic<bool> enabled{false};
  };

  static void ThreadBody(std::shared_ptr<Shared> shared);
  void LogState(const wchar_t* what, bool enabled) const;
  void CreateThread();
  bool IsOwnThread() const;

  std::mutex mutex_;
  std::unique_ptr<std::thread> thread_;
  std::atomic<std::thread::id> thread_id_{};
  std::shared_ptr<Shared> shared_;
};

}  // namespace threading
}  // namespace farhand
}  // namespace vuri
