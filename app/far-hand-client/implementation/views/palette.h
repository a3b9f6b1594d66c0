#pragma once

// The client's colours. Each is kept both as components (for style pushes)
// and packed (for the draw list); the packed forms are compile-time
// constants, so they are ready before any thread starts.

#include <cstdint>

#include <imgui.h>

namespace vuri {
namespace farhand {
namespace palette {

struct Colour {
  float r, g, b, a;
  ImVec4 Vec() const { return ImVec4(r, g, b, a); }
  constexpr ImU32 Packed() const {
    return (static_cast<ImU32>(a * 255.0f + 0.5f) << IM_COL32_A_SHIFT) |
           (static_cast<ImU32>(b * 255.0f + 0.5f) << IM_COL32_B_SHIFT) |
           (static_cast<ImU32>(g * 255.0f + 0.5f) << IM_COL32_G_SHIFT) |
           (static_cast<ImU32>(r * 255.0f + 0.5f) << IM_COL32_R_SHIFT);
  }
};

inline constexpr Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Colour kTitleBlue{0.0f, 0.247f, 0.376f, 1.0f};
inline constexpr Colour kPlainOutline{0.345f, 0.478f, 0.69f, 1.0f};
inline constexpr Colour kPlainHover{0.941f, 0.961f, 0.984f, 1.0f};
inline constexpr Colour kPlainPressed{0.882f, 0.925f, 0.965f, 1.0f};
inline constexpr Colour kAccentOutline{1.0f, 0.439f, 0.2f, 1.0f};
inline constexpr Colour kAccentHover{0.992f, 0.925f, 0.851f, 1.0f};
inline constexpr Colour kAccentPressed{0.992f, 0.824f, 0.753f, 1.0f};
inline constexpr Colour kIconHover{0.537f, 0.568f, 0.662f, 1.0f};
inline constexpr Colour kCloseHover{0.192f, 0.243f, 0.471f, 1.0f};
inline constexpr Colour kCloseEdge{0.6f, 0.6f, 0.6f, 1.0f};
inline constexpr Colour kBlack{0.0f, 0.0f, 0.0f, 1.0f};
// The keyboard focus ring: the title band's blue, about 11:1 against white.
inline constexpr Colour kFocusRing = kTitleBlue;
inline constexpr Colour kToolMuted{0.514f, 0.62f, 0.737f, 1.0f};

}  // namespace palette
}  // namespace farhand
}  // namespace vuri
