// Rectangles in the global desktop space: the origin is the top-left corner of
// the primary display, x grows to the right and y downwards, so a display left
// of or above the primary one has negative coordinates. One unit is one pixel
// (every display has a scale of 1 here).
#pragma once

#include <cstdint>

namespace vuri::os {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

}  // namespace vuri::os
