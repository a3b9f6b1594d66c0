#include "libs/os-layer/cursor_source_memory.h"

namespace vuri::os {

void CursorSourceMemory::Show(CursorImage image) {
  std::lock_guard<std::mutex> lock(mutex_);
  image.serial = ++serial_;
  image_ = std::move(image);
}

void CursorSourceMemory::Hide() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++serial_;
  image_.reset();
}

std::optional<CursorImage> CursorSourceMemory::Current() {
  std::lock_guard<std::mutex> lock(mutex_);
  return image_;
}

std::uint64_t CursorSourceMemory::Serial() {
  std::lock_guard<std::mutex> lock(mutex_);
  return serial_;
}

}  // namespace vuri::os
