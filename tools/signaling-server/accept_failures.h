// What the local signaling server's listener does when accepting a
// connection fails. A failure for want of a resource that comes back only
// when something closes (descriptors, kernel memory) leaves the connection
// waiting in the listening socket's queue, so that trying again at once
// fails again at once and spins the server's one thread: the listener waits
// kPause before it tries again. Other failures (a connection reset before it
// was taken) concern one connection only: it tries again at once.
//
// The failures are logged at most once a second: a line when a failure comes
// a second or more after the last line, which counts the failures since
// ("ACCEPT FAILED: <reason>, <n> failures since the last line").
//
// Time is given by the caller; used on the server's one I/O thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include <boost/system/error_code.hpp>

namespace signaling_server {

class AcceptFailures {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr Clock::duration kPause = std::chrono::milliseconds(100);
  static constexpr Clock::duration kLogInterval = std::chrono::seconds(1);

  // How long to wait before the next accept after a failure with `error`:
  // kPause for a want of resources, else zero.
  static Clock::duration PauseAfter(const boost::system::error_code& error);

  // Counts a failure with `error` at `now`; the line to log now, if one is due.
  std::optional<std::string> Failed(const boost::system::error_code& error, Clock::time_point now);

 private:
  std::optional<Clock::time_point> logged_;
  std::size_t failures_ = 0;  // since the last line
};

}  // namespace signaling_server
