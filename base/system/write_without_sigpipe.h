#pragma once

// A write() that never raises SIGPIPE. Writing to a pipe or FIFO whose
// reader went away fails with EPIPE instead of ending the process; every
// writer of the library's pipes (named pipes, a child's standard input)
// goes through it.

#include <sys/types.h>

#include <cstddef>

namespace vuri {
namespace detail {

// As write(2): the number of bytes written, or -1 with errno set (EPIPE
// when the reading side is closed). Blocks SIGPIPE in the calling thread
// for the call only and takes back the signal the write raised, leaving a
// SIGPIPE that was already pending untouched.
ssize_t WriteWithoutSigpipe(int fd, const void* data, std::size_t size) noexcept;

}  // namespace detail
}  // namespace vuri
