#include "base/system/event.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "base/strings/format.h"
#include "base/codecs/throw_helpers.h"

namespace vuri {

namespace {

using SteadyClock = std::chrono::steady_clock;

int64_t ElapsedMs(SteadyClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

constexpr int kPassWaitMs = 25;
constexpr int kPassPauseMs = 100;

}  // namespace

EventImpl::EventImpl() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) detail::ThrowError(-1, L"Unable to create pipe");
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  // Two threads resetting at once must not block on a byte the other took.
  fcntl(read_fd_, F_SETFL, fcntl(read_fd_, F_GETFL) | O_NONBLOCK);
}

EventImpl::~EventImpl() {
  close(read_fd_);
  close(write_fd_);
}

void EventImpl::Signal() {
  if (PollPipe(0)) return;
  const char byte = 1;
  ssize_t written;
  do {
    written = write(write_fd_, &byte, 1);
  } while (written < 0 && errno == EINTR);
  // A failed write leaves the event as it was.
}

bool EventImpl::IsSet() { return Wait(0); }

void EventImpl::Reset() {
  char byte;
  while (PollPipe(0)) {
    if (read(read_fd_, &byte, 1) < 0 && errno != EINTR && errno != EAGAIN) break;
  }
}

bool EventImpl::Wait(int milliseconds) { return PollPipe(milliseconds); }

bool EventImpl::PollPipe(int milliseconds) {
  int timeout = milliseconds < 0 ? -1 : milliseconds;
  for (;;) {
    pollfd fd{read_fd_, POLLIN, 0};
    const auto start = SteadyClock::now();
    const int result = poll(&fd, 1, timeout);
    if (result >= 0) return result > 0 && (fd.revents & POLLIN) != 0;
    const int error = errno;
    if (error != EINTR) {
      detail::ThrowError(-1, Format(L"Waiting for event failed. error: %1%", error));
    }
    if (timeout > 0) {
      const int64_t passed = ElapsedMs(start);
      timeout = passed >= timeout ? 0 : static_cast<int>(timeout - passed);
    }
  }
}

Event::Event() : impl_(new EventImpl) {}
Event::Event(std::shared_ptr<EventImpl> impl) : impl_(std::move(impl)) {}
Event::Event(const Event& other) = default;
Event& Event::operator=(const Event& other) = default;
Event::~Event() = default;

void Event::Signal() { impl_->Signal(); }
bool Event::IsSet() const { return impl_->IsSet(); }
void Event::Reset() { impl_->Reset(); }
bool Event::Wait(int milliseconds) const { return impl_->Wait(milliseconds); }

std::vector<Event>::const_iterator Event::WaitForAny(const std::vector<Event>& events,
                                                     int milliseconds) {
  const auto start = SteadyClock::now();
  for (;;) {
    if (milliseconds >= 0 && ElapsedMs(start) > milliseconds) return events.end();
    for (auto it = events.begin(); it != events.end(); ++it) {
      if (it->Wait(kPassWaitMs)) return it;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPassPauseMs));
  }
}

bool Event::WaitForAll(const std::vector<Event>& events, int milliseconds) {
  const auto start = SteadyClock::now();
  if (events.empty()) return true;
  for (const Event& event : events) {
    if (!event.Wait(milliseconds)) return false;
    if (milliseconds >= 0 && ElapsedMs(start) > milliseconds) return false;
  }
  return true;
}

}  // namespace vuri
