#pragma once

// Folders and names through which the interprocess objects of the library
// (named mutexes, named semaphores, named pipes, shared memory segments) meet
// other processes. Every process using the library derives the same file and
// semaphore names from the same logical name, so these are an on-disk format.

#include <semaphore.h>

#include <string>

#include "base/export.h"

namespace vuri {
namespace ipc {

// The shared folders, under the interprocess root "/tmp".
VURI_EXPORT std::string MutexFolder();          // "/tmp/.vuri_mtx"
VURI_EXPORT std::string SemaphoreFolder();      // "/tmp/.vuri_sem"
VURI_EXPORT std::string SemaphoreGlobalLock();  // "/tmp/.vuri_sem_global.lock"
VURI_EXPORT std::string PipeFolder();           // "/tmp/.vuri_pipe/"
VURI_EXPORT std::string SharedMemoryFolder();   // "/tmp/boost_interprocess"

// Moves the interprocess root of this process (tests only: objects that
// must not meet the load-time sweeps of other processes live under a
// private root). The POSIX semaphore names do not change.
VURI_EXPORT void SetRootForTesting(const std::string& root);

// Wide text to UTF-8; a character UTF-8 cannot carry raises EncodeException.
VURI_EXPORT std::string ToUtf8Strict(const std::wstring& text);

// Lock file of the named mutex `name`: MutexFolder() + "/mt_" + name with every
// "/" replaced by "_". Raises EncodeException for unencodable names.
VURI_EXPORT std::string MutexLockFilePath(const std::wstring& name);
// The same path as wide text (for messages).
VURI_EXPORT std::wstring MutexLockFilePathWide(const std::wstring& name);

// Path of the FIFO of a named semaphore / named pipe (names taken unchanged).
VURI_EXPORT std::string SemaphoreFifoPath(const std::wstring& name);
VURI_EXPORT std::string PipeFifoPath(const std::wstring& name);

// Creates a shared folder under /tmp if it is missing and makes it
// world-writable with the sticky bit (01777) when this process owns it, so
// that nobody can remove or replace another user's objects in it. Never
// touches the process's file-creation mask. Returns false only when the
// path exists and is not a folder (a symbolic link included).
VURI_EXPORT bool EnsureSharedFolder(const char* path) noexcept;

// Opens (creating when asked) a file inside one of the shared folders with
// O_NOFOLLOW and O_CLOEXEC; a created file gets exactly `mode` through
// fchmod on the descriptor, independent of the file-creation mask. Returns
// the descriptor or -1 with errno set.
VURI_EXPORT int OpenSharedFile(const std::string& path, int flags, unsigned mode) noexcept;

// Opens the POSIX named semaphore `name` ("/x"), creating it with
// `initial_value` when it does not exist. A semaphore owned by this
// process's user gets exactly `mode`, independent of the file-creation mask
// (which is never touched). Returns SEM_FAILED with errno set on failure.
VURI_EXPORT sem_t* OpenSharedSemaphore(const std::string& name, unsigned mode, unsigned initial_value) noexcept;

}  // namespace ipc

// POSIX semaphore name of the named mutex `name`: "/vuri_" + name ("/" as
// "_") when that is at most 27 UTF-8 bytes, otherwise its leading bytes, "-"
// and 16 hexadecimal digits of its hash (28 bytes). Raises EncodeException
// for unencodable names.
VURI_EXPORT std::string MakeSemaphoreName(const std::wstring& name);

// File name of the shared memory segment `name`: "vuri_shm_" + name with "."
// as "_dot_", "/" as "_" and "\" as "__".
VURI_EXPORT std::wstring EscapeSegmentName(const std::wstring& name);

}  // namespace vuri
