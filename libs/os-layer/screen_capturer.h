// Pictures of a rectangle of the desktop.
//
// A capturer is made for the desktop as it is at creation; after a display
// change, make a new one (the mapping from global to system coordinates is
// taken at creation). It is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "libs/os-layer/geometry.h"

namespace vuri::os {

// One captured picture, owned by the capturer and valid until its next
// Capture call or its destruction. Pixels are 32 bits, bytes in memory in the
// order blue, green, red, unused; rows from top to bottom, `bytes_per_row`
// apart (at least width x 4).
struct CapturedImage {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;  // bytes readable from `data`
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_row = 0;
  std::uint32_t bits_per_pixel = 32;
};

class ScreenCapturer {
 public:
  virtual ~ScreenCapturer() = default;

  // Captures `rect` (global coordinates). False, with `image` untouched, when
  // the rectangle is empty, reaches outside the desktop or the system refuses.
  virtual bool Capture(const Rect& rect, CapturedImage& image) = 0;
};

// A capturer of the X server `x_display` (empty: $DISPLAY), through shared
// memory when the server offers it; null when the server cannot be reached.
std::unique_ptr<ScreenCapturer> CreateScreenCapturer(const std::string& x_display = {});

}  // namespace vuri::os
