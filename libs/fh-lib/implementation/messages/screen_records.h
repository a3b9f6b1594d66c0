#pragma once

// The records that screen streaming and remote input pass around and that
// the peer messages carry. Records that travel list their members in wire
// order through a static Members(self, visit) (see peer_serialization.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vuri {
namespace farhand {
namespace remotecontrol {

// One display of the client. Members in declaration order, which is also
// their wire order.
struct DisplayInfo {
  std::uint32_t mIndex = 0;
  std::string mName;
  std::uint32_t mSpare1 = 0;
  std::uint32_t mSpare2 = 0;
  std::int32_t mX = 0;
  std::int32_t mY = 0;
  std::uint32_t mWidth = 0;
  std::uint32_t mHeight = 0;
  std::uint32_t mScale = 0;

  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mIndex), v(s.mName), v(s.mSpare1), v(s.mSpare2), v(s.mX), v(s.mY), v(s.mWidth), v(s.mHeight), v(s.mScale);
  }
  friend bool operator==(const DisplayInfo& a, const DisplayInfo& b) {
    return a.mIndex == b.mIndex && a.mName == b.mName && a.mSpare1 == b.mSpare1 && a.mSpare2 == b.mSpare2 &&
           a.mX == b.mX && a.mY == b.mY && a.mWidth == b.mWidth && a.mHeight == b.mHeight && a.mScale == b.mScale;
  }
  friend bool operator!=(const DisplayInfo& a, const DisplayInfo& b) { return !(a == b); }
};

}  // namespace remotecontrol

using remotecontrol::DisplayInfo;

// One captured picture; moved, not copied, from capture to encoder.
struct Image {
  static constexpr std::uint32_t kFormatBgrx = 3;  // blue, green, red, unused

  std::uint32_t mWidth = 0;
  std::uint32_t mHeight = 0;
  std::uint32_t mFormat = 0;
  std::vector<std::uint8_t> mData;  // rows top to bottom, mWidth * 4 bytes each
};

// The encoded output of one frame.
using VideoPacket = std::vector<std::byte>;

// The kind of a mouse action.
enum class MouseButton : std::int32_t { Move = 0, Left = 1, Right = 2, Middle = 3, Wheel = 4 };

// One mouse action of the operator, in the client's global display space.
struct MouseState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool pressed = false;
  MouseButton button = MouseButton::Move;
  std::int16_t wheelDelta = 0;

  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.x), v(s.y), v(s.pressed), v(s.button), v(s.wheelDelta);
  }
  friend bool operator==(const MouseState& a, const MouseState& b) {
    return a.x == b.x && a.y == b.y && a.pressed == b.pressed && a.button == b.button && a.wheelDelta == b.wheelDelta;
  }
};

// One key press or release of the operator. Key 255 asks to release every
// held key.
struct KeyboardButtonState {
  static constexpr std::uint8_t kReleaseAll = 255;

  std::uint8_t key = 0;
  bool pressed = false;

  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.key), v(s.pressed);
  }
  friend bool operator==(const KeyboardButtonState& a, const KeyboardButtonState& b) {
    return a.key == b.key && a.pressed == b.pressed;
  }
};

struct IntPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const IntPoint& a, const IntPoint& b) { return a.x == b.x && a.y == b.y; }
};

// The shape of the mouse pointer. Stored as image, size, hot spot; written
// as hot spot, size, image. All empty: no cursor image.
struct CursorDescription {
  std::vector<std::uint8_t> mTexture;
  IntPoint mSize;
  IntPoint mHotspot;

  template <class S, class V>
  static void Members(S& s, V& v) {
    v(s.mHotspot.x), v(s.mHotspot.y), v(s.mSize.x), v(s.mSize.y), v(s.mTexture);
  }
  bool Empty() const { return mTexture.empty() && mSize == IntPoint{} && mHotspot == IntPoint{}; }
  friend bool operator==(const CursorDescription& a, const CursorDescription& b) {
    return a.mSize == b.mSize && a.mHotspot == b.mHotspot && a.mTexture == b.mTexture;
  }
  friend bool operator!=(const CursorDescription& a, const CursorDescription& b) { return !(a == b); }
};

}  // namespace farhand
}  // namespace vuri
