// A scripted desktop picture for tests: one BGRX framebuffer covering a
// rectangle of the global space; captures are cut out of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "libs/os-layer/screen_capturer.h"

namespace vuri::os {

// The desktop's pixels, shared by the test and the capturers it makes.
class MemoryFramebuffer {
 public:
  // The desktop covers `area` (global coordinates); all pixels start black.
  explicit MemoryFramebuffer(Rect area);

  Rect area() const { return area_; }
  // Sets the pixel at global (x, y) to 0x00RRGGBB; outside the area: ignored.
  void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t rgb);
  // Copies `rect` into `out` as tightly packed BGRX rows; false when the
  // rectangle does not lie inside the area.
  bool Copy(const Rect& rect, std::vector<std::uint8_t>& out) const;
  // Every capture fails while set.
  void SetFailing(bool failing);
  bool failing() const;

 private:
  Rect area_;
  mutable std::mutex mutex_;
  std::vector<std::uint8_t> pixels_;
  bool failing_ = false;
};

class ScreenCapturerMemory : public ScreenCapturer {
 public:
  explicit ScreenCapturerMemory(std::shared_ptr<MemoryFramebuffer> framebuffer);

  bool Capture(const Rect& rect, CapturedImage& image) override;
  // The rectangles asked for, in order.
  const std::vector<Rect>& requests() const { return requests_; }

 private:
  std::shared_ptr<MemoryFramebuffer> framebuffer_;
  std::vector<std::uint8_t> buffer_;
  std::vector<Rect> requests_;
};

}  // namespace vuri::os
