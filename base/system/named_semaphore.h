#pragma once

// vuri::rpc::NamedSemaphore: a counting semaphore shared by processes under a
// name. Each unit is one byte in a FIFO in the semaphore folder (ipc_names.h);
// every open semaphore holds a shared flock on the companion lock file
// "<FIFO>.lock", so a lock file that can be locked exclusively belongs to a
// dead semaphore. A global lock file serialises the bookkeeping of all
// processes. The process's file-creation mask is never changed: modes are
// set on the created files themselves.

#include <memory>
#include <string>

#include "base/export.h"

namespace vuri {
namespace rpc {

enum class ExchangeDirection : int { Server = 0, Client = 1 };

class VURI_EXPORT NamedSemaphore {
 public:
  // Server creates the semaphore (replacing a dead one; a live one is an
  // error), Client opens an existing live one. Throws vuri::Exception.
  NamedSemaphore(const std::wstring& name, ExchangeDirection direction);
  NamedSemaphore(NamedSemaphore&& other) noexcept;
  NamedSemaphore& operator=(NamedSemaphore&& other) noexcept;
  NamedSemaphore(const NamedSemaphore&) = delete;
  NamedSemaphore& operator=(const NamedSemaphore&) = delete;
  // The last user removes the FIFO and the lock file.
  ~NamedSemaphore();

  void Wait();
  // Takes one unit if one is there at once.
  bool TryWait();
  // Takes one unit within `ms` milliseconds (negative: no limit).
  bool TimedWait(int ms);
  // Adds one unit; a full FIFO fails with EAGAIN in the message.
  void Post();
  const std::wstring& Name() const;

  // Makes sure the semaphore folder (or `folder`) is a real folder with mode
  // 01777, set through its descriptor when this process owns it. Throws when
  // it cannot be made or is not a folder (a symbolic link included).
  static void CreateSemaphoreDirectory();
  static void CreateSemaphoreDirectory(const std::string& folder);
  // Opens `path` read-write, non-blocking, close-on-exec, never following a
  // symbolic link; a created file gets mode 0666. Throws vuri::Exception
  // "Ошибка при открытии файла ..." on failure.
  static int OpenFile(const std::string& path, bool create);
  // Under the global lock: when nobody else holds a lock on `lock_fd` (the
  // lock file of the FIFO `fifo_path`), removes the FIFO and the lock file.
  // True when removed. Never throws.
  static bool RemoveIfUnused(const std::string& fifo_path, int lock_fd, const std::string& global_lock) noexcept;
  // Removes every semaphore of `folder` that nobody holds (regular
  // "<name>.lock" files only); returns how many. Never throws.
  static int RemoveDeadSemaphores(const std::string& folder, const std::string& global_lock) noexcept;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rpc
}  // namespace vuri
