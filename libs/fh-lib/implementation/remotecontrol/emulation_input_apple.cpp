#include "libs/fh-lib/implementation/remotecontrol/emulation_input.h"

#include <chrono>
#include <cstdlib>

#include "app/far-hand-client/implementation/app/main_dispatch_queue.h"
#include "app/far-hand-client/implementation/events/event_system.h"
#include "app/far-hand-client/implementation/gui/key_mapper.h"
#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/exception.h"

namespace vuri {
namespace farhand {
namespace remotecontrol {
namespace {

// Native key codes of the modifier keys.
constexpr std::uint16_t kRightCommand = 54, kCommand = 55, kShift = 56, kCapsLock = 57, kOption = 58,
                        kControl = 59, kRightShift = 60, kRightOption = 61, kRightControl = 62;
constexpr std::uint16_t kGrave = 50;

const AppleKeyMapper& Mapper() {
  static const AppleKeyMapper mapper;
  return mapper;
}

}  // namespace

bool EmulationInputBase::EmulationAllUpKeyboardInput() {
  try {
    for (std::size_t key = 0; key < mKeyTable.size(); ++key) {
      if (!KeyState(key)) continue;
      KeyboardButtonState release;
      release.key = static_cast<std::uint8_t>(key);
      release.pressed = false;
      if (!EmulationKeyboardInput(release)) {
        FH_LOG(kError, L"Эмуляция действий кнопки клавиатуры: %1% закончилось с ошибкой.", key);
      }
    }
    return true;
  } catch (const ::vuri::Exception& e) {
    FH_LOG(kError, L"VURI Exception: %1%", e.ErrorMessage());
  } catch (const std::exception& e) {
    FH_LOG(kError, L"Exception: %1%", ExceptionText(e));
  } catch (...) {
    FH_LOG(kError, L"Исключение неизвестного типа в функции EmulationAllUpKeyboardInput");
  }
  return false;
}

EmulationInputApple::EmulationInputApple(std::unique_ptr<os::InputInjector> injector, MainThreadPoster post,
                                         SteadyClock& clock)
    : mShared(std::make_shared<Shared>()), mPost(std::move(post)), mClock(clock) {
  mShared->injector = std::move(injector);
  if (!mShared->injector) FH_LOG(kError, L"CGEventSourceCreate() failed");
  if (!mPost) {
    mPost = [](std::function<void()> task) { return MainDispatchQueue().Post(std::move(task)); };
  }
}

EmulationInputApple::~EmulationInputApple() = default;

os::Point EmulationInputApple::DoubleClickRule(MouseButton kind, bool pressed, os::Point at) {
  const SteadyClock::TimePoint now = mClock.Now();
  os::Point spot = at;
  if (kind == MouseButton::Left) {
    // Within the X programs' usual distance of 5 pixels, on both axes.
    constexpr std::int32_t kSlip = 4;
    const bool near = mLastLeftPress && std::abs(at.x - mLastLeftPress->x) <= kSlip &&
                      std::abs(at.y - mLastLeftPress->y) <= kSlip;
    if (pressed) {
      const bool quick = mLastLeftEvent && std::chrono::duration<double, std::milli>(now - *mLastLeftEvent).count() < 250.0;
      mDoubleClickPending = quick;
      if (quick && near) spot = *mLastLeftPress;
      mLastLeftPress = spot;
    } else if (mDoubleClickPending) {
      mDoubleClickPending = false;
      if (near) spot = *mLastLeftPress;
    }
  }
  mLastLeftEvent = now;
  return spot;
}

bool EmulationInputApple::EmulationMouseInput(const MouseState& state) {
  std::lock_guard<std::mutex> lock(mShared->mutex);
  os::InputInjector* injector = mShared->injector.get();
  if (!injector) return false;
  os::Point at{state.x, state.y};
  // Left-button events and the moves of an unknown kind take part in the
  // double-click rule (the latter only with their time).
  const bool known = state.button >= MouseButton::Move && state.button <= MouseButton::Wheel;
  if (state.button == MouseButton::Left || !known) at = DoubleClickRule(state.button, state.pressed, at);
  // A button event happens where the operator's pointer is; the pointer is
  // moved there first unless it is there already.
  auto move_to = [&] {
    if (mShared->position && *mShared->position == at) return true;
    if (!injector->MoveMouse(at)) return false;
    mShared->position = at;
    return true;
  };
  switch (state.button) {
    case MouseButton::Move:
      // A move with a button held is a drag: the desktop sees the held
      // button and makes it one.
      if (!injector->MoveMouse(at)) return false;
      mShared->position = at;
      return true;
    case MouseButton::Left:
      return move_to() && injector->Button(os::MouseButton::kLeft, state.pressed);
    case MouseButton::Right:
      return move_to() && injector->Button(os::MouseButton::kRight, state.pressed);
    case MouseButton::Middle:
      return move_to() && injector->Button(os::MouseButton::kMiddle, state.pressed);
    case MouseButton::Wheel:
      // One wheel step scrolls 120 pixels; positive is up.
      return injector->Scroll(static_cast<std::int32_t>(state.wheelDelta) * 120, 0);
  }
  // Any other kind is replayed as a plain move.
  if (!injector->MoveMouse(at)) return false;
  mShared->position = at;
  return true;
}

bool EmulationInputApple::EmulationKeyboardInput(const KeyboardButtonState& state) {
  if (!mShared->injector) return false;
  const auto native = Mapper().ToNativeKey(state.key);
  if (!native) {
    FH_LOG(kWarning, L"Неизвестная клавиша: код %1%", static_cast<unsigned>(state.key));
    return false;
  }
  const auto key = static_cast<std::uint16_t>(*native);
  const bool pressed = state.pressed;
  return mPost([shared = mShared, key, pressed] { RunKeyTask(*shared, key, pressed); });
}

void RunKeyTask(EmulationInputApple::Shared& shared, std::uint16_t key, bool pressed) {
  std::lock_guard<std::mutex> lock(shared.mutex);
  os::InputInjector* injector = shared.injector.get();
  if (!injector) return;

  // Modifier keys keep the event flags that the layout rule reads.
  if (key >= kRightCommand && key <= kRightControl) {
    if (key == kCapsLock) {
      if (pressed) shared.modifiers[kCapsLock] = !shared.modifiers[kCapsLock];
    } else {
      shared.modifiers[key] = pressed;
    }
    auto held = [&](std::uint16_t k) {
      auto it = shared.modifiers.find(k);
      return it != shared.modifiers.end() && it->second;
    };
    std::uint64_t flags = shared.flags;
    auto set = [&](std::uint64_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); };
    set(EmulationInputApple::kFlagShift, held(kShift) || held(kRightShift));
    set(EmulationInputApple::kFlagControl, held(kControl) || held(kRightControl));
    set(EmulationInputApple::kFlagOption, held(kOption) || held(kRightOption));
    set(EmulationInputApple::kFlagCommand, held(kCommand) || held(kRightCommand));
    set(EmulationInputApple::kFlagCapsLock, held(kCapsLock));
    shared.flags = flags;
  }

  bool posted;
  if (key == kGrave && injector->ActiveLayoutName().find("Russian") != std::string::npos) {
    // Under a Russian layout this key types Ё or ё by the Shift and Caps
    // Lock state the operator set, whatever the local state says.
    const std::uint64_t flags = shared.flags;
    const bool upper =
        ((flags & EmulationInputApple::kFlagCapsLock) != 0) != ((flags & EmulationInputApple::kFlagShift) != 0);
    posted = injector->KeyWithText(key, upper ? U'\u0401' : U'\u0451', pressed);
  } else {
    posted = injector->Key(key, pressed);
  }
  if (!posted) FH_LOG(kError, L"CGEventCreateKeyboardEvent(mEventSource, %1%, %2%) failed", key, pressed);
}

}  // namespace remotecontrol
}  // namespace farhand
}  // namespace vuri
