#pragma once

// Pixel layouts that the graphics device uploads as textures, one byte per
// channel.

#include <cstdint>

namespace vuri {
namespace farhand {

enum class TextureFormat : std::int32_t {
  RGBA = 0,
  BGRA = 1,
  RGB = 2,
  BGR = 3,
};

}  // namespace farhand
}  // namespace vuri
