// The image of the mouse pointer as the desktop currently shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vuri::os {

// `pixels` holds width x height pixels, rows from top to bottom without
// padding; each pixel is premultiplied ARGB as a 32-bit value stored
// little-endian, that is bytes blue, green, red, alpha in memory.
struct CursorImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t hot_x = 0;
  std::int32_t hot_y = 0;
  std::vector<std::uint8_t> pixels;
  std::uint64_t serial = 0;  // changes whenever the shape changes

  bool operator==(const CursorImage& o) const {
    return width == o.width && height == o.height && hot_x == o.hot_x && hot_y == o.hot_y && pixels == o.pixels &&
           serial == o.serial;
  }
};

// Used by one thread at a time.
class CursorSource {
 public:
  virtual ~CursorSource() = default;

  // The current image; nullopt when the system shows none or cannot be asked.
  // The system is asked for the image only when the shape changed since the
  // last call.
  virtual std::optional<CursorImage> Current() = 0;
  // The serial of the current shape, cheap to ask (no image is copied); equal
  // to Current()->serial while the shape is unchanged, 0 when unknown.
  virtual std::uint64_t Serial() = 0;
};

// The pointer of the X server `x_display` (empty: $DISPLAY) through XFIXES;
// null when the server cannot be reached or lacks XFIXES.
std::unique_ptr<CursorSource> CreateCursorSource(const std::string& x_display = {});

}  // namespace vuri::os
