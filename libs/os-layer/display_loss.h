// The one end of a process whose display went away. Every thread that talks
// to the X server has a connection of its own, so when the server ends they
// all meet a broken connection at about the same time. The first to meet it
// runs the program's orderly end and ends the process with the program's
// status; every other one is held until then, so that no thread runs exit
// handlers, or goes on with a broken connection, while the others still run.
// A thread that meets the loss while it holds a lock that the ending may need
// lets go of it first, when it marked the lock (LetGoOnLoss). Knows nothing
// of X itself: x11::RouteDisplayLoss (x11_connection.h) sends it the loss.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vuri::os {

class DisplayLoss {
 public:
  // One step of the orderly end. `run` gets what broke (for the log) and
  // runs on a thread of its own, which never talks to the X server. A step
  // that has not returned within `bound` is left behind and the next one
  // starts; an exception it throws is dropped.
  struct Step {
    std::function<void(const std::string& what)> run;
    std::chrono::milliseconds bound{0};
  };

  // What the program does when its display goes away.
  struct Ending {
    std::vector<Step> steps;
    // The exit status of the process.
    int status = 1;
  };

  // Ends the process with a status (ExitNow in a program).
  using Exit = std::function<void(int status)>;
  // Keeps a thread until the process ends (HoldForever in a program).
  using Hold = std::function<void()>;

  explicit DisplayLoss(Ending ending, Exit exit = &ExitNow, Hold hold = &HoldForever);
  DisplayLoss(const DisplayLoss&) = delete;
  DisplayLoss& operator=(const DisplayLoss&) = delete;

  // Called by every thread that meets the loss, with what broke, from any
  // thread, any number of times. The caller first lets go of the locks it
  // marked (LetGoOnLoss). The first call runs the steps in order, waiting
  // for each at most its bound, then exits with the status; every later
  // call, a step's own included, holds its thread. Returns only when `exit`
  // or `hold` returns (a test's).
  void Meet(const std::string& what);

  // Whether a thread has met the loss.
  bool Met() const { return met_.load(); }

  // Marks a lock that the calling thread holds, for the mark's life, as one
  // that the thread lets go of when it meets the loss, whether it runs the
  // ending or is held: a thread that met the loss never comes back to let go
  // of anything, and a step of the ending may wait for work that needs the
  // lock (the window loop draws under the lock that the program's logic runs
  // under). The other threads then go on from where the marking thread
  // stopped, in the middle of its work under the lock, which it never
  // resumes. Marks nest; every marked lock that is still held is let go of,
  // the newest first.
  class LetGoOnLoss {
   public:
    explicit LetGoOnLoss(std::unique_lock<std::mutex>& lock);
    ~LetGoOnLoss();
    LetGoOnLoss(const LetGoOnLoss&) = delete;
    LetGoOnLoss& operator=(const LetGoOnLoss&) = delete;

   private:
    friend class DisplayLoss;
    // Lets go of the calling thread's marked locks.
    static void LetGoOfMarked();

    std::unique_lock<std::mutex>& lock_;
    LetGoOnLoss* const outer_;
  };

  // _exit: no exit handlers, no static destructors, no stream flushing.
  [[noreturn]] static void ExitNow(int status);
  // Sleeps for good; the process ends around it.
  [[noreturn]] static void HoldForever();

 private:
  const Ending ending_;
  const Exit exit_;
  const Hold hold_;
  std::atomic<bool> met_{false};
};

}  // namespace vuri::os
