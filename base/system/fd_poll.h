#pragma once

// vuri::FDPoll waits until one of a set of descriptors becomes readable,
// writable or reports an error, with a time-out in milliseconds (-1: no
// limit), and tells afterwards which were ready. A thin layer over select:
// descriptors must stay below FD_SETSIZE (1024); a larger one makes Wait fail.

#include <sys/select.h>

#include <string>
#include <vector>

#include "base/export.h"

namespace vuri {

class VURI_EXPORT FDPoll {
 public:
  enum Flags : int { kRead = 1, kWrite = 2, kError = 4 };

  struct Entry {
    int fd;
    int flags;  // set by the last Wait
  };

  FDPoll();

  // flags: kRead and/or kWrite; every descriptor is also watched for errors.
  void AddFileDescriptor(int fd, int flags);
  void Clear();
  // Number of ready conditions; 0 on time-out or when nothing was added; -1
  // on error (see GetLastError).
  int Wait(int ms);

  // The entries that became ready, in the order they were added.
  std::vector<Entry> GetPolledDescriptors() const;
  int GetLastError() const { return last_error_; }
  const std::wstring& GetLastErrorDescription() const { return last_error_text_; }

 private:
  int Fail(int error);

  fd_set read_set_;
  fd_set write_set_;
  fd_set error_set_;
  std::vector<Entry> entries_;
  int max_fd_;
  int last_error_;
  std::wstring last_error_text_;
};

}  // namespace vuri
