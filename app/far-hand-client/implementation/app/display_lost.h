#pragma once

// What the client does when a connection of its own to the X server breaks:
// the server went away, or another client killed the connection (XKillClient,
// as `xdotool windowkill` on the dialog does) while the server stays.
// Whichever thread meets the loss first (the interface, the pasteboard, the
// capture...), the client, once and on threads that need no X connection:
//   1. logs "DISPLAY LOST", which connection broke on which thread, Xlib's
//      reason, and that it ends with kDisplayLostExitStatus (bounded by 1 s);
//   2. closes the running session's network through the SessionNetworkCloser
//      (the root controller's: the peer connection and the signaling
//      connection, so that the operator and the server learn at once;
//      bounded by 3 s). The work is queued for the logic thread; when that
//      thread has not done it within a second (it met the loss itself, in
//      work of its own that talks to the X server, such as the pasteboard's
//      poll), the ending does it, under the logic's lock (LogicLockForLoss);
//   3. logs that it ends now and flushes its log (bounded by 2 s);
//   4. ends with kDisplayLostExitStatus through _exit: no exit handlers run
//      while other threads still do.
// Every other thread that meets the loss meanwhile is held until the end;
// nothing joins it (os::DisplayLoss). The interface thread lets go of the
// application's lock when the loss stops it while it draws, and the logic
// thread when the loss stops it in its work, so that the closing of step 2
// can run.

#include <functional>
#include <mutex>

namespace vuri {
namespace farhand {

// The client's exit status when its display went away.
constexpr int kDisplayLostExitStatus = 3;

// Sends the loss of the X server to the ending above. The main routine calls
// it once, before the window toolkit opens its display.
void EndOnDisplayLoss();

// Returns at once while no thread has met the loss; once one has, holds the
// caller until the ending ends the process. The main routine calls it before
// it returns, so that its own end never races the ending.
void HoldWhileDisplayLossEnds();

// Lets the ending close the running session's network. While an instance
// lives, the ending calls `close` once, from a thread of its own, with `done`,
// which `close` (or the work it queues) calls once the network is closed.
// `close` runs under the registration's lock and must return soon (queue the
// work); it returns that work (or nothing), which the ending runs itself,
// under the logic's lock, when it was not done within a second: the work
// must then do nothing when it runs a second time. One instance at a time:
// the root controller's.
class SessionNetworkCloser {
 public:
  using Close = std::function<std::function<void()>(std::function<void()> done)>;

  explicit SessionNetworkCloser(Close close);
  // After it returns the ending no longer calls `close`.
  ~SessionNetworkCloser();
  SessionNetworkCloser(const SessionNetworkCloser&) = delete;
  SessionNetworkCloser& operator=(const SessionNetworkCloser&) = delete;

 private:
  Close close_;
};

// The lock the program's logic runs under (the application's), for the
// ending to take when it closes the network itself. While an instance lives
// the ending may take `lock`. One instance at a time: the running
// application's.
class LogicLockForLoss {
 public:
  explicit LogicLockForLoss(std::mutex& lock);
  ~LogicLockForLoss();
  LogicLockForLoss(const LogicLockForLoss&) = delete;
  LogicLockForLoss& operator=(const LogicLockForLoss&) = delete;

 private:
  std::mutex& lock_;
};

}  // namespace farhand
}  // namespace vuri
