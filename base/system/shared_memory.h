#pragma once

// vuri::SharedMemory: a block of memory that processes share under a name, a
// file in the shared-memory folder (ipc_names.h) mapped into each process.
// Every user holds a shared flock on the file, so a file that can be locked
// exclusively has no user and is dead: it is removed instead of being
// opened, and the last user removes it when it lets go. Opening, creating and
// closing run under a guard vuri::NamedMutex of the segment.
//
// vuri::ipc_cache builds a small cache format on it: a header segment and
// data segments that start with their 64-bit data length.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "base/export.h"

namespace vuri {

enum class SharedMemoryMode : int { Create = 0, Open = 1, OpenOrCreate = 2 };
enum class SharedMemoryAccess : int { ReadOnly = 0, ReadWrite = 1 };

namespace details {
class UnixSharedMemory;
}  // namespace details

class VURI_EXPORT SharedMemory {
 public:
  // Create refuses a live segment (a dead one is replaced) and starts
  // zero-filled; Open requires a live one; OpenOrCreate does either. `size`
  // is used only when the segment is created. Throws vuri::Exception.
  SharedMemory(SharedMemoryMode mode, const std::wstring& name, SharedMemoryAccess access, unsigned long size);
  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  // Unmaps; removes the file when no other user is left.
  ~SharedMemory();

  void* Ptr();
  const void* Ptr() const;
  // The file's current size (0 when it cannot be read).
  unsigned long Size() const;
  const std::wstring& Name() const;

 private:
  std::wstring name_;
  std::unique_ptr<details::UnixSharedMemory> impl_;
};

// Removes the segment files that no process uses. Never throws.
VURI_EXPORT void CollectSHMGarbage() noexcept;

namespace ipc_cache {

// A data pointer, its size and a handle that only moves.
struct VURI_EXPORT SharedData {
  SharedData() = default;
  SharedData(SharedData&& other) noexcept : data(other.data), size(other.size), handle(other.handle) {
    other.handle = 0;
  }
  SharedData& operator=(SharedData&& other) noexcept {
    data = other.data;
    size = other.size;
    std::swap(handle, other.handle);
    return *this;
  }

  const void* data = nullptr;
  std::uint64_t size = 0;
  std::uintptr_t handle = 0;
};

// A process-wide prefix text; the other functions do not use it.
VURI_EXPORT void SetGlobalCachePrefix(std::wstring prefix);
VURI_EXPORT std::wstring GlobalCachePrefix();

// The header segment "header_" + name: 4 + 1048576 bytes, starting with the
// 32-bit value 1048576.
VURI_EXPORT SharedMemory CreateHeader(const std::wstring& name);
// A new data segment: the 64-bit length n, then the n bytes.
VURI_EXPORT std::unique_ptr<SharedMemory> CreateSegment(const std::wstring& key, const char* data, unsigned long n);
// Streams over the data bytes of a data segment. A length that does not fit
// in the segment is refused (vuri::Exception).
VURI_EXPORT std::unique_ptr<std::istream> OpenReadChannel(const SharedMemory& segment);
VURI_EXPORT std::unique_ptr<std::ostream> OpenWriteChannel(SharedMemory& segment);
// The key with every "\" and "/" replaced by "_".
VURI_EXPORT std::wstring EscapeKey(std::wstring key);

}  // namespace ipc_cache
}  // namespace vuri
