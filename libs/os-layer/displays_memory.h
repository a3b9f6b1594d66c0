// Scripted displays for tests: whatever was set last is what the system
// "has".
#pragma once

#include <mutex>
#include <vector>

#include "libs/os-layer/displays.h"

namespace vuri::os {

class DisplaysMemory : public Displays {
 public:
  DisplaysMemory() = default;
  explicit DisplaysMemory(std::vector<DisplayDescription> displays, std::uint32_t available_height = 0);

  // Replaces the list; `mirrors` is recomputed from the order and rectangles.
  void Set(std::vector<DisplayDescription> displays, std::uint32_t available_height = 0);
  // Counts ActiveDisplays calls.
  int calls() const;

  std::vector<DisplayDescription> ActiveDisplays() override;
  std::uint32_t PrimaryAvailableHeight() override;

 private:
  mutable std::mutex mutex_;
  std::vector<DisplayDescription> displays_;
  std::uint32_t available_height_ = 0;
  int calls_ = 0;
};

}  // namespace vuri::os
