#include "base/system/fd_poll.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

#include "base/codecs/encoding.h"

namespace vuri {

FDPoll::FDPoll() : max_fd_(-1), last_error_(0) {
  FD_ZERO(&read_set_);
  FD_ZERO(&write_set_);
  FD_ZERO(&error_set_);
}

void FDPoll::AddFileDescriptor(int fd, int flags) {
  // A descriptor outside the set size is listed but cannot be put into the
  // sets; select then refuses the call, since it raises the highest one.
  if (fd >= 0 && fd < FD_SETSIZE) {
    if (flags & kRead) FD_SET(fd, &read_set_);
    if (flags & kWrite) FD_SET(fd, &write_set_);
    FD_SET(fd, &error_set_);
  }
  entries_.push_back(Entry{fd, 0});
  max_fd_ = std::max(max_fd_, fd);
}

void FDPoll::Clear() {
  FD_ZERO(&read_set_);
  FD_ZERO(&write_set_);
  FD_ZERO(&error_set_);
  entries_.clear();
  max_fd_ = -1;
  last_error_ = 0;
  last_error_text_.clear();
}

int FDPoll::Wait(int ms) {
  last_error_ = 0;
  last_error_text_.clear();
  if (entries_.empty()) return 0;
  for (Entry& entry : entries_) entry.flags = 0;
  // select cannot watch such a descriptor; this kernel would accept the
  // call and never report it, so refuse as other systems do.
  if (max_fd_ >= FD_SETSIZE) return Fail(EINVAL);
  for (;;) {
    fd_set read_set = read_set_;
    fd_set write_set = write_set_;
    fd_set error_set = error_set_;
    timeval timeout{};
    timeval* timeout_ptr = nullptr;
    if (ms != -1) {
      timeout.tv_sec = ms / 1000;
      timeout.tv_usec = (ms % 1000) * 1000;
      timeout_ptr = &timeout;
    }
    const int count = ::select(max_fd_ + 1, &read_set, &write_set, &error_set, timeout_ptr);
    if (count < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      return Fail(error);
    }
    if (count == 0) return 0;
    for (Entry& entry : entries_) {
      if (entry.fd < 0 || entry.fd >= FD_SETSIZE) continue;
      if (FD_ISSET(entry.fd, &read_set)) entry.flags |= kRead;
      if (FD_ISSET(entry.fd, &write_set)) entry.flags |= kWrite;
      if (FD_ISSET(entry.fd, &error_set)) entry.flags |= kError;
    }
    return count;
  }
}

int FDPoll::Fail(int error) {
  last_error_ = error;
  char buffer[256];
  last_error_text_ = DecodeString(std::string(::strerror_r(error, buffer, sizeof(buffer))), Encoding::UTF8);
  return -1;
}

std::vector<FDPoll::Entry> FDPoll::GetPolledDescriptors() const {
  std::vector<Entry> ready;
  for (const Entry& entry : entries_) {
    if (entry.flags != 0) ready.push_back(entry);
  }
  return ready;
}

}  // namespace vuri
