#include "libs/os-layer/virtual_key_names.h"

namespace vuri::os {
namespace {

// Indexed by virtual key code; nullptr where no PC key corresponds.
constexpr const char* kNames[0x80] = {
    "AC01", "AC02", "AC03", "AC04", "AC06", "AC05", "AB01", "AB02",  // 00 A S D F H G Z X
    "AB03", "AB04", "LSGT", "AB05", "AD01", "AD02", "AD03", "AD04",  // 08 C V (section) B Q W E R
    "AD06", "AD05", "AE01", "AE02", "AE03", "AE04", "AE06", "AE05",  // 10 Y T 1 2 3 4 6 5
    "AE12", "AE09", "AE07", "AE11", "AE08", "AE10", "AD12", "AD09",  // 18 = 9 7 - 8 0 ] O
    "AD07", "AD11", "AD08", "AD10", "RTRN", "AC09", "AC07", "AC11",  // 20 U [ I P Return L J '
    "AC08", "AC10", "BKSL", "AB08", "AB10", "AB06", "AB07", "AB09",  // 28 K ; \ , / N M .
    "TAB",  "SPCE", "TLDE", "BKSP", nullptr, "ESC", "RWIN", "LWIN",  // 30 Tab Space ` Delete - Esc RCmd Cmd
    "LFSH", "CAPS", "LALT", "LCTL", "RTSH", "RALT", "RCTL", nullptr, // 38 Shift Caps Option Control RShift ROption RControl Fn
    "FK17", "KPDL", nullptr, "KPMU", nullptr, "KPAD", nullptr, "NMLK",  // 40 F17 Kp. - Kp* - Kp+ - Clear
    "VOL+", "VOL-", "MUTE", "KPDV", "KPEN", nullptr, "KPSU", "FK18",  // 48 VolUp VolDown Mute Kp/ KpEnter - Kp- F18
    "FK19", "KPEQ", "KP0",  "KP1",  "KP2",  "KP3",  "KP4",  "KP5",   // 50 F19 Kp= Kp0..Kp5
    "KP6",  "KP7",  "FK20", "KP8",  "KP9",  "AE13", "AB11", "KPCO",  // 58 Kp6 Kp7 F20 Kp8 Kp9 Yen Underscore KpComma
    "FK05", "FK06", "FK07", "FK03", "FK08", "FK09", "MUHE", "FK11",  // 60 F5 F6 F7 F3 F8 F9 Eisu F11
    "HENK", "FK13", "FK16", "FK14", nullptr, "FK10", "COMP", "FK12", // 68 Kana F13 F16 F14 - F10 Menu F12
    nullptr, "FK15", "INS",  "HOME", "PGUP", "DELE", "FK04", "END",  // 70 - F15 Help Home PageUp ForwardDelete F4 End
    "FK02", "PGDN", "FK01", "LEFT", "RGHT", "DOWN", "UP",   nullptr, // 78 F2 PageDown F1 Left Right Down Up -
};

}  // namespace

const char* XkbNameOfVirtualKey(std::uint16_t virtual_key) {
  return virtual_key < 0x80 ? kNames[virtual_key] : nullptr;
}

}  // namespace vuri::os
