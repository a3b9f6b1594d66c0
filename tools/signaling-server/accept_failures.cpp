#include "tools/signaling-server/accept_failures.h"

#include <cerrno>

namespace signaling_server {

AcceptFailures::Clock::duration AcceptFailures::PauseAfter(const boost::system::error_code& error) {
  if (error.category() != boost::system::system_category()) return Clock::duration::zero();
  switch (error.value()) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      return kPause;
    default:
      return Clock::duration::zero();
  }
}

std::optional<std::string> AcceptFailures::Failed(const boost::system::error_code& error, Clock::time_point now) {
  ++failures_;
  if (logged_ && now - *logged_ < kLogInterval) return std::nullopt;
  logged_ = now;
  std::string line =
      "ACCEPT FAILED: " + error.message() + ", " + std::to_string(failures_) + " failures since the last line";
  failures_ = 0;
  return line;
}

}  // namespace signaling_server
