#include "libs/os-layer/input_injector_memory.h"

#include <utility>

#include "libs/os-layer/virtual_key_names.h"

namespace vuri::os {

InputInjectorMemory::InputInjectorMemory(std::string layout) : layout_(std::move(layout)) {}

bool InputInjectorMemory::MoveMouse(Point position) {
  pointer_ = position;
  InjectedEvent e;
  e.kind = InjectedEvent::Kind::kMove;
  e.position = position;
  events_.push_back(e);
  return true;
}

bool InputInjectorMemory::Button(MouseButton button, bool pressed) {
  if (pressed) {
    held_buttons_.insert(button);
  } else {
    held_buttons_.erase(button);
  }
  InjectedEvent e;
  e.kind = InjectedEvent::Kind::kButton;
  e.position = pointer_;
  e.button = button;
  e.pressed = pressed;
  events_.push_back(e);
  return true;
}

bool InputInjectorMemory::Scroll(std::int32_t vertical, std::int32_t horizontal) {
  InjectedEvent e;
  e.kind = InjectedEvent::Kind::kScroll;
  e.position = pointer_;
  e.vertical = vertical;
  e.horizontal = horizontal;
  events_.push_back(e);
  return true;
}

bool InputInjectorMemory::Key(std::uint16_t virtual_key, bool pressed) {
  if (!XkbNameOfVirtualKey(virtual_key)) return false;
  if (pressed) {
    held_keys_.insert(virtual_key);
  } else {
    held_keys_.erase(virtual_key);
  }
  InjectedEvent e;
  e.kind = InjectedEvent::Kind::kKey;
  e.virtual_key = virtual_key;
  e.pressed = pressed;
  events_.push_back(e);
  return true;
}

bool InputInjectorMemory::KeyWithText(std::uint16_t virtual_key, char32_t character, bool pressed) {
  if (!XkbNameOfVirtualKey(virtual_key)) return false;
  if (pressed) {
    held_keys_.insert(virtual_key);
  } else {
    if (held_keys_.erase(virtual_key) == 0) return false;
  }
  InjectedEvent e;
  e.kind = InjectedEvent::Kind::kKeyWithText;
  e.virtual_key = virtual_key;
  e.character = character;
  e.pressed = pressed;
  events_.push_back(e);
  return true;
}

std::string InputInjectorMemory::ActiveLayoutName() { return layout_; }

bool InputInjectorMemory::ReleaseAll() {
  const std::set<std::uint16_t> keys = held_keys_;
  for (std::uint16_t key : keys) Key(key, false);
  const std::set<MouseButton> buttons = held_buttons_;
  for (MouseButton button : buttons) Button(button, false);
  return true;
}

}  // namespace vuri::os
