// A recording injector for tests: every call becomes an event in a list, and
// the pointer position, held buttons and held keys are tracked the way the
// desktop would track them.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "libs/os-layer/input_injector.h"

namespace vuri::os {

struct InjectedEvent {
  enum class Kind { kMove, kButton, kScroll, kKey, kKeyWithText };
  Kind kind = Kind::kMove;
  Point position;              // kMove: where to; kButton: where the pointer was
  MouseButton button = MouseButton::kLeft;
  bool pressed = false;        // kButton, kKey, kKeyWithText
  std::int32_t vertical = 0;   // kScroll
  std::int32_t horizontal = 0;
  std::uint16_t virtual_key = 0;  // kKey, kKeyWithText
  char32_t character = 0;         // kKeyWithText

  bool operator==(const InjectedEvent& o) const {
    return kind == o.kind && position == o.position && button == o.button && pressed == o.pressed &&
           vertical == o.vertical && horizontal == o.horizontal && virtual_key == o.virtual_key &&
           character == o.character;
  }
};

class InputInjectorMemory : public InputInjector {
 public:
  // `layout` is what ActiveLayoutName answers.
  explicit InputInjectorMemory(std::string layout = "English (US)");

  bool MoveMouse(Point position) override;
  bool Button(MouseButton button, bool pressed) override;
  bool Scroll(std::int32_t vertical, std::int32_t horizontal) override;
  bool Key(std::uint16_t virtual_key, bool pressed) override;
  bool KeyWithText(std::uint16_t virtual_key, char32_t character, bool pressed) override;
  std::string ActiveLayoutName() override;
  bool ReleaseAll() override;

  void SetLayout(std::string layout) { layout_ = std::move(layout); }
  const std::vector<InjectedEvent>& events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  Point pointer() const { return pointer_; }
  const std::set<std::uint16_t>& held_keys() const { return held_keys_; }
  const std::set<MouseButton>& held_buttons() const { return held_buttons_; }

 private:
  std::string layout_;
  std::vector<InjectedEvent> events_;
  Point pointer_;
  std::set<std::uint16_t> held_keys_;
  std::set<MouseButton> held_buttons_;
};

}  // namespace vuri::os
