// Input through XTEST. Keys are found by their XKB names in the server's
// keymap, so the layout (group) in effect decides the character. A character
// that no key gives is typed through a spare keycode that is remapped to it
// for the time being; the spare keycodes get their empty mapping back when
// the injector is destroyed.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBstr.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "libs/os-layer/input_injector.h"
#include "libs/os-layer/virtual_key_names.h"
#include "libs/os-layer/x11_connection.h"

namespace vuri::os {
namespace {

constexpr std::int32_t kPixelsPerWheelStep = 120;
constexpr std::size_t kSpareKeycodes = 4;

KeySym KeySymOfCharacter(char32_t c) {
  if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return static_cast<KeySym>(c);
  return static_cast<KeySym>(0x01000000u | c);
}

class InputInjectorX11 : public InputInjector {
 public:
  explicit InputInjectorX11(std::unique_ptr<x11::Connection> connection) : connection_(std::move(connection)) {
    RefreshOrigin();
    LoadKeycodes();
  }

  ~InputInjectorX11() override {
    ReleaseAll();
    RestoreSpares();
  }

  bool MoveMouse(Point position) override {
    RefreshOrigin();
    const long x = static_cast<long>(position.x) + origin_.x;
    const long y = static_cast<long>(position.y) + origin_.y;
    const int clamped_x = static_cast<int>(std::clamp(x, -0x8000L, 0x7fffL));
    const int clamped_y = static_cast<int>(std::clamp(y, -0x8000L, 0x7fffL));
    return Post(XTestFakeMotionEvent(connection_->display(), -1, clamped_x, clamped_y, CurrentTime));
  }

  bool Button(MouseButton button, bool pressed) override {
    const unsigned number = button == MouseButton::kLeft ? 1 : button == MouseButton::kMiddle ? 2 : 3;
    if (pressed) {
      held_buttons_.insert(number);
    } else {
      held_buttons_.erase(number);
    }
    return Post(XTestFakeButtonEvent(connection_->display(), number, pressed, CurrentTime));
  }

  bool Scroll(std::int32_t vertical, std::int32_t horizontal) override {
    bool ok = Steps(vertical, vertical_rest_, 4, 5);
    ok = Steps(horizontal, horizontal_rest_, 6, 7) && ok;
    return ok;
  }

  bool Key(std::uint16_t virtual_key, bool pressed) override {
    const auto it = keycodes_.find(virtual_key);
    if (it == keycodes_.end()) return false;
    return PostKey(it->second, pressed);
  }

  bool KeyWithText(std::uint16_t virtual_key, char32_t character, bool pressed) override {
    if (keycodes_.find(virtual_key) == keycodes_.end()) return false;
    if (!pressed) {
      const auto it = text_keys_.find(virtual_key);
      if (it == text_keys_.end()) return false;
      const KeyCode code = it->second;
      text_keys_.erase(it);
      return PostKey(code, false);
    }
    const KeyCode code = SpareFor(KeySymOfCharacter(character));
    if (code == 0) return false;
    text_keys_[virtual_key] = code;
    return PostKey(code, true);
  }

  std::string ActiveLayoutName() override {
    Display* display = connection_->display();
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return {};
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (!keyboard) return {};
    std::string name;
    if (XkbGetNames(display, XkbGroupNamesMask, keyboard) == Success && keyboard->names &&
        state.group < XkbNumKbdGroups && keyboard->names->groups[state.group] != None) {
      if (char* text = XGetAtomName(display, keyboard->names->groups[state.group])) {
        name = text;
        XFree(text);
      }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return name;
  }

  bool ReleaseAll() override {
    bool ok = true;
    const std::set<KeyCode> keys = held_keys_;
    for (KeyCode code : keys) ok = PostKey(code, false) && ok;
    text_keys_.clear();
    const std::set<unsigned> buttons = held_buttons_;
    for (unsigned number : buttons) ok = Post(XTestFakeButtonEvent(connection_->display(), number, False, CurrentTime)) && ok;
    held_buttons_.clear();
    return ok;
  }

 private:
  // Waits until the server has handled what was posted: readers on other
  // connections (the cursor source, a program's window) see its effects as
  // soon as the call returns. A flush alone only writes the requests; the
  // server may then answer another client's request before it reads them.
  bool Post(int status) {
    XSync(connection_->display(), False);
    return status != 0;
  }

  bool PostKey(KeyCode code, bool pressed) {
    if (pressed) {
      held_keys_.insert(code);
    } else {
      held_keys_.erase(code);
    }
    return Post(XTestFakeKeyEvent(connection_->display(), code, pressed, CurrentTime));
  }

  // Whole wheel steps of `pixels` plus what was left over last time, as
  // clicks of `positive` (for a positive amount) or `negative`.
  bool Steps(std::int32_t pixels, std::int64_t& rest, unsigned positive, unsigned negative) {
    if (pixels == 0) return true;
    if ((rest > 0 && pixels < 0) || (rest < 0 && pixels > 0)) rest = 0;  // a turn of direction starts afresh
    rest += pixels;
    const std::int64_t steps = rest / kPixelsPerWheelStep;
    rest -= steps * kPixelsPerWheelStep;
    const unsigned number = steps > 0 ? positive : negative;
    bool ok = true;
    for (std::int64_t i = 0; i < (steps > 0 ? steps : -steps); ++i) {
      ok = XTestFakeButtonEvent(connection_->display(), number, True, CurrentTime) && ok;
      ok = XTestFakeButtonEvent(connection_->display(), number, False, CurrentTime) && ok;
    }
    return Post(ok ? 1 : 0);
  }

  // Follows a move of the primary monitor. The injector selects no events
  // on its connection, so the monitors are read again, at most every
  // 250 ms: one round trip then instead of one per motion.
  void RefreshOrigin() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_origin_check_ < std::chrono::milliseconds(250)) return;
    last_origin_check_ = now;
    origin_ = x11::GlobalOrigin(x11::ListMonitors(connection_->display()));
  }

  // Virtual key code -> keycode, through the XKB names (aliases resolved).
  void LoadKeycodes() {
    Display* display = connection_->display();
    XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
    if (!keyboard) return;
    if (XkbGetNames(display, XkbKeyNamesMask | XkbKeyAliasesMask, keyboard) == Success && keyboard->names) {
      auto find = [&](const char* wanted) -> KeyCode {
        char name[XkbKeyNameLength + 1] = {};
        std::strncpy(name, wanted, XkbKeyNameLength);
        for (int i = 0; keyboard->names->key_aliases && i < keyboard->names->num_key_aliases; ++i) {
          const XkbKeyAliasRec& alias = keyboard->names->key_aliases[i];
          if (std::strncmp(alias.alias, name, XkbKeyNameLength) == 0) {
            std::strncpy(name, alias.real, XkbKeyNameLength);
            break;
          }
        }
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; ++code) {
          if (std::strncmp(keyboard->names->keys[code].name, name, XkbKeyNameLength) == 0) {
            return static_cast<KeyCode>(code);
          }
        }
        return 0;
      };
      for (std::uint16_t vk = 0; vk < 0x80; ++vk) {
        if (const char* name = XkbNameOfVirtualKey(vk)) {
          if (KeyCode code = find(name)) keycodes_[vk] = code;
        }
      }
    }
    XkbFreeKeyboard(keyboard, 0, True);
  }

  // A keycode without symbols, mapped to `symbol` on every level and group.
  KeyCode SpareFor(KeySym symbol) {
    Display* display = connection_->display();
    for (const auto& [code, mapped] : spares_) {
      if (mapped == symbol) return code;
    }
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(display, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
    if (!map) return 0;
    KeyCode chosen = 0;
    if (spares_.size() < kSpareKeycodes) {
      for (int code = max_code; code >= min_code && !chosen; --code) {
        const KeySym* row = map + static_cast<std::size_t>(code - min_code) * per_code;
        if (std::all_of(row, row + per_code, [](KeySym s) { return s == NoSymbol; }) &&
            std::none_of(spares_.begin(), spares_.end(), [&](const auto& s) { return s.first == code; }) &&
            held_keys_.count(static_cast<KeyCode>(code)) == 0) {
          chosen = static_cast<KeyCode>(code);
        }
      }
      if (chosen) spares_.emplace_back(chosen, NoSymbol);
    } else {
      // Reuse the oldest spare that is not held down.
      for (auto it = spares_.begin(); it != spares_.end(); ++it) {
        if (held_keys_.count(it->first) == 0) {
          chosen = it->first;
          spares_.erase(it);
          spares_.emplace_back(chosen, NoSymbol);
          break;
        }
      }
    }
    XFree(map);
    if (!chosen) return 0;
    std::vector<KeySym> row(2, symbol);
    XChangeKeyboardMapping(display, chosen, 2, row.data(), 1);
    XSync(display, False);
    spares_.back().second = symbol;
    return chosen;
  }

  void RestoreSpares() {
    Display* display = connection_->display();
    for (const auto& spare : spares_) {
      KeySym none[2] = {NoSymbol, NoSymbol};
      XChangeKeyboardMapping(display, spare.first, 2, none, 1);
    }
    spares_.clear();
    XSync(display, False);
  }

  std::unique_ptr<x11::Connection> connection_;
  Point origin_;
  std::chrono::steady_clock::time_point last_origin_check_{};
  std::map<std::uint16_t, KeyCode> keycodes_;
  std::set<KeyCode> held_keys_;
  std::set<unsigned> held_buttons_;
  std::map<std::uint16_t, KeyCode> text_keys_;  // virtual key -> spare keycode pressed for it
  std::vector<std::pair<KeyCode, KeySym>> spares_;  // oldest first
  std::int64_t vertical_rest_ = 0;
  std::int64_t horizontal_rest_ = 0;
};

}  // namespace

std::unique_ptr<InputInjector> CreateInputInjector(const std::string& x_display) {
  auto connection = x11::Connection::Open(x_display);
  if (!connection) return nullptr;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(connection->display(), &event_base, &error_base, &major, &minor)) return nullptr;
  return std::make_unique<InputInjectorX11>(std::move(connection));
}

}  // namespace vuri::os
