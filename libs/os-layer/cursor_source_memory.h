// A scripted pointer for tests.
#pragma once

#include <mutex>
#include <optional>

#include "libs/os-layer/cursor_source.h"

namespace vuri::os {

class CursorSourceMemory : public CursorSource {
 public:
  // Shows `image` from now on; its serial is replaced by a new one.
  void Show(CursorImage image);
  // Shows no pointer.
  void Hide();

  std::optional<CursorImage> Current() override;
  std::uint64_t Serial() override;

 private:
  std::mutex mutex_;
  std::optional<CursorImage> image_;
  std::uint64_t serial_ = 0;
};

}  // namespace vuri::os
