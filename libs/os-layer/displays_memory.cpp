#include "libs/os-layer/displays_memory.h"

#include <utility>

namespace vuri::os {

DisplaysMemory::DisplaysMemory(std::vector<DisplayDescription> displays, std::uint32_t available_height) {
  Set(std::move(displays), available_height);
}

void DisplaysMemory::Set(std::vector<DisplayDescription> displays, std::uint32_t available_height) {
  for (std::size_t i = 0; i < displays.size(); ++i) {
    displays[i].mirrors = false;
    for (std::size_t j = 0; j < i; ++j) {
      if (displays[j].bounds == displays[i].bounds) displays[i].mirrors = true;
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  displays_ = std::move(displays);
  available_height_ = available_height;
}

int DisplaysMemory::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<DisplayDescription> DisplaysMemory::ActiveDisplays() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++calls_;
  return displays_;
}

std::uint32_t DisplaysMemory::PrimaryAvailableHeight() {
  std::lock_guard<std::mutex> lock(mutex_);
  return available_height_;
}

}  // namespace vuri::os
