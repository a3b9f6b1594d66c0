// The virtual key codes of the operator's key table, named by the XKB names
// of the physical keys at the same place on a PC keyboard ("AC01" is the key
// right of Caps Lock, A on a US layout).
#pragma once

#include <cstdint>

namespace vuri::os {

// The four-character XKB key name for `virtual_key`, or nullptr when the
// code names no key that a PC keyboard has (the Function key, for one).
const char* XkbNameOfVirtualKey(std::uint16_t virtual_key);

// Virtual key codes that the input rules single out.
enum VirtualKey : std::uint16_t {
  kVirtualKeyA = 0x00,
  kVirtualKeyReturn = 0x24,
  kVirtualKeyGrave = 0x32,
  kVirtualKeyRightCommand = 0x36,
  kVirtualKeyCommand = 0x37,
  kVirtualKeyShift = 0x38,
  kVirtualKeyCapsLock = 0x39,
  kVirtualKeyOption = 0x3a,
  kVirtualKeyControl = 0x3b,
  kVirtualKeyRightShift = 0x3c,
  kVirtualKeyRightOption = 0x3d,
  kVirtualKeyRightControl = 0x3e,
  kVirtualKeyFunction = 0x3f,
};

}  // namespace vuri::os
