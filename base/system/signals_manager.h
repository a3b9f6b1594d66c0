#pragma once

// vuri::SignalsManager: the process-wide signal dispatcher. Its signal
// handler only counts the signal and wakes a dedicated thread, which calls
// the registered handlers outside signal context. SIGCHLD is handled apart: it
// keeps one child handler per watched process id and reaps exactly those
// processes with waitpid, passing each its exit status. It stops for good at
// quick exit (Disable). Around fork its thread is paused and restarted in
// the parent; registrations made meanwhile take effect after the fork. A
// fork child gets its own thread, without the parent's child handlers, at
// its first use of the dispatcher (Instance or any registration), never in
// the fork hook: until it execs it may only do what is async-signal-safe.

#include <functional>
#include <map>
#include <memory>

#include "base/export.h"

namespace vuri {

class VURI_EXPORT SigChldHandler {
 public:
  using Callback = std::function<void(int pid, int status)>;
  // Throws for a process id below 1.
  SigChldHandler(int pid, Callback callback);

  int Pid() const { return pid_; }
  const Callback& GetCallback() const { return callback_; }

 private:
  int pid_;
  Callback callback_;
};

class VURI_EXPORT SignalsManager {
 public:
  using HandlerMap = std::multimap<int, std::function<void(int)>>;
  using Position = HandlerMap::iterator;
  class Impl;

  // The process-wide dispatcher, created on first use with the SIGCHLD
  // handler installed.
  static SignalsManager& Instance();

  // While one lives, no fork of the process happens: a fork on another
  // thread waits in its before-fork hook until every exclusion has ended,
  // and one begun during a fork starts once the fork is over. Meant for
  // short stretches whose descriptors or locks a fork child must not get.
  // Inside, the thread must neither fork (a vfork under ScopedNoForkHooks is
  // fine) nor call the dispatcher: a fork of another thread would wait for
  // it while it waits for that fork.
  class VURI_EXPORT ForkExclusion {
   public:
    explicit ForkExclusion(SignalsManager& manager);
    ~ForkExclusion();
    ForkExclusion(const ForkExclusion&) = delete;
    ForkExclusion& operator=(const ForkExclusion&) = delete;

   private:
    Impl* impl_;
  };

  SignalsManager();
  ~SignalsManager();
  SignalsManager(const SignalsManager&) = delete;
  SignalsManager& operator=(const SignalsManager&) = delete;

  // Counts one occurrence of `sig` (0..63) and wakes the thread, as the
  // signal handler does. Async-signal-safe; errno is kept.
  void OnSignal(int sig) noexcept;
  // Stops the dispatcher: no more handlers run or can be added; the default
  // disposition of every installed signal is restored.
  void Disable();
  // Installs the SIGCHLD handler again.
  void SetupSigChldHandler();

  // Runs `fn(sig)` on the dispatcher thread at every occurrence of `sig`.
  // Throws for numbers outside 0..63 or when the system refuses the
  // handler. A stopped dispatcher registers nothing and returns Position().
  Position DoAddHandler(int sig, const std::function<void(int)>& fn);
  // Watches a child: its callback runs once with the waitpid status when the
  // child ends (-1 when it was reaped elsewhere or is not our child). The
  // child is examined at once, so one that already ended is reported too.
  std::weak_ptr<SigChldHandler> DoAddHandler(const SigChldHandler& handler);
  void RemoveHandler(Position position);
  void RemoveHandler(const std::weak_ptr<SigChldHandler>& handler);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vuri
