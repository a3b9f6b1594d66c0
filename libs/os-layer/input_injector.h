// Synthetic mouse and keyboard input, delivered to the desktop as if it came
// from the devices.
//
// Keys are named by the virtual key codes that the operator's protocol key
// table maps to (0 is A, 36 Return, 50 the grave accent key, 56 Shift, ...;
// virtual_key_names.cpp lists them all). They are mapped to physical keys, not to characters, so
// the active layout decides which character a key gives: key 0 gives "a" under
// a US layout and "ф" under a Russian one.
//
// Each call returns once the desktop has handled what it posted, so that
// what is read from the desktop next (the pointer's shape under the new
// position, for one) already reflects it, whichever connection reads it.
//
// An injector is used by one thread at a time; the X11 backend may be used
// from a thread other than the one that created it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "libs/os-layer/geometry.h"

namespace vuri::os {

enum class MouseButton { kLeft, kRight, kMiddle };

class InputInjector {
 public:
  virtual ~InputInjector() = default;

  // Moves the pointer to `position` (global coordinates, used unclamped).
  virtual bool MoveMouse(Point position) = 0;
  // Presses or releases a button where the pointer is.
  virtual bool Button(MouseButton button, bool pressed) = 0;
  // Scrolls by `vertical` and `horizontal` pixels, 120 pixels to a wheel step
  // (positive: up and left). Remainders below a step are kept for the next
  // call in the same direction.
  virtual bool Scroll(std::int32_t vertical, std::int32_t horizontal) = 0;
  // Presses or releases the key with virtual key code `virtual_key`. False
  // when the code names no key of this keyboard (nothing is posted).
  virtual bool Key(std::uint16_t virtual_key, bool pressed) = 0;
  // Presses or releases `virtual_key` so that it types `character` whatever
  // the layout says (a character outside the layout included). A press must
  // be followed by the release of the same key before another KeyWithText.
  virtual bool KeyWithText(std::uint16_t virtual_key, char32_t character, bool pressed) = 0;
  // The name of the active keyboard layout (for instance "English (US)" or
  // "Russian"); empty when unknown.
  virtual std::string ActiveLayoutName() = 0;
  // Releases every key and button that this injector pressed and has not
  // released. True when everything could be posted.
  virtual bool ReleaseAll() = 0;
};

// An injector for the X server `x_display` (empty: $DISPLAY) through the XTEST
// extension; null when the server cannot be reached or lacks XTEST.
std::unique_ptr<InputInjector> CreateInputInjector(const std::string& x_display = {});

}  // namespace vuri::os
