#include "libs/fh-lib/implementation/remotecontrol/emulation_input_controller.h"

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"

namespace vuri {
namespace farhand {

EmulationInputController::EmulationInputController(AppContext& context)
    : mAppContext(context), mSubscriptions(context.events) {
  FH_LOG(kDebug, L"CONSTRUCTOR");
  mSubscriptions
      .Connect<Messages::Mouse::State>([this](const Messages::Mouse::State& m) { OnMouse(m); })
      .Connect<Messages::Keyboard::State>([this](const Messages::Keyboard::State& m) { OnKeyboard(m); })
      .Connect<files::events::NotifyGetRemoteFiles>(
          [this](const files::events::NotifyGetRemoteFiles&) { mRemoteFilesAvailable = true; })
      .Connect<files::events::NotifyResetRemoteFiles>(
          [this](const files::events::NotifyResetRemoteFiles&) { mRemoteFilesAvailable = false; })
      .Connect<files::events::NotifyGetLocalFiles>(
          [this](const files::events::NotifyGetLocalFiles&) { mRemoteFilesAvailable = false; })
      .Connect<remotecontrol::events::ReturnEmulationInput>(
          [this](const remotecontrol::events::ReturnEmulationInput& e) { OnGetEmulationInput(e.input); })
      .Connect<Events::UIEvents::ForceUnpressAllHostKeys>(
          [this](const Events::UIEvents::ForceUnpressAllHostKeys&) { EmulationForceAllUpKeyboardInput(); });
  EventQueuer(context.queue, context.events).Emit<remotecontrol::events::GetEmulationInput>();
  context.events.DisableLog<Messages::Mouse::State>();
  context.events.DisableLog<Messages::Keyboard::State>();
}

EmulationInputController::~EmulationInputController() {
  FH_LOG(kInfo, L"Press up all keys in destructor.");
  try {
    UnpressAllKeys();
  } catch (...) {
    FH_LOG(kError, L"Exception in destructor. Some keys may stay pressed!");
  }
  mKeyStates.clear();
  mSubscriptions.DisconnectAll();
  mEmulationInput.reset();
}

void EmulationInputController::OnGetEmulationInput(const std::shared_ptr<remotecontrol::EmulationInput>& input) {
  if (!input) {
    FH_LOG(kError, L"Get empty emulation input");
    return;
  }
  mEmulationInput = input;
}

void EmulationInputController::OnMouse(const MouseState& state) {
  const auto button = static_cast<std::int32_t>(state.button);
  try {
    if (state.button != MouseButton::Move) {
      MouseState move;
      move.x = state.x;
      move.y = state.y;
      move.button = MouseButton::Move;
      if (!mEmulationInput || !mEmulationInput->EmulationMouseInput(move)) {
        FH_LOG(kDebug, L"Эмуляция действий мыши: %1% закончилось с ошибкой.", button);
      }
    }
    if (!mEmulationInput || !mEmulationInput->EmulationMouseInput(state)) {
      FH_LOG(kDebug, L"Эмуляция действий мыши: %1% закончилось с ошибкой.", button);
    }
  } catch (const std::exception& e) {
    FH_LOG(kError, L"Exception: %1%", ExceptionText(e));
  } catch (...) {
    FH_LOG(kError, L"onMouseReceivedEvent: Не обработанная ошибка.");
  }
  EventQueuer(mAppContext.queue, mAppContext.events).Emit<Events::UIEvents::ClientSendMouseState>();
}

void EmulationInputController::OnKeyboard(const KeyboardButtonState& state) {
  const bool debug = mAppContext.options.debug;
  const unsigned key = state.key;
  try {
    if (debug) {
      FH_LOG(kDebug, L"Событие клавиатуры от оператора: key %1% %2%",
             std::wstring(state.pressed ? L"Press" : L"Release"), key);
    }
    bool result;
    if (state.key == KeyboardButtonState::kReleaseAll) {
      FH_LOG(kInfo, L"Emulation unpress all keys on client");
      result = UnpressAllKeys();
    } else {
      result = ProcessKey(state);
    }
    if (result && debug) {
      FH_LOG(kDebug, L"Эмуляция действий кнопки клавиатуры: %1% Press: %2% успешно.", key, state.pressed);
    } else if (!result) {
      FH_LOG(kDebug, L"Эмуляция действий кнопки клавиатуры: %1% Press: %2% закончилось с ошибкой.", key,
             state.pressed);
    }
  } catch (const std::exception& e) {
    FH_LOG(kError, L"Exception: %1%", ExceptionText(e));
  } catch (...) {
    FH_LOG(kError, L"onKeyboardReceivedEvent: Не обработанная ошибка.");
  }
}

bool EmulationInputController::UnpressAllKeys() {
  if (!mEmulationInput) return false;
  for (auto& [key, held] : mKeyStates) {
    if (!held) continue;
    KeyboardButtonState release;
    release.key = key;
    release.pressed = false;
    if (mEmulationInput->EmulationKeyboardInput(release)) held = false;
  }
  return true;
}

bool EmulationInputController::ProcessKey(const KeyboardButtonState& state) {
  if (!mEmulationInput) return false;
  mKeyStates[state.key] = state.pressed;
  auto held = [this](std::uint8_t key) {
    auto it = mKeyStates.find(key);
    return it != mKeyStates.end() && it->second;
  };
  if (state.key == kKeyV && mRemoteFilesAvailable && (held(kKeyLeftSuper) || held(kKeyRightSuper))) {
    // The paste shortcut: the local application never sees it; the file
    // transfer receives the operator's files instead.
    if (state.pressed) {
      EventQueuer(mAppContext.queue, mAppContext.events).Emit<Events::KeyboardHook::PressedCtrlV>();
      return false;
    }
    return true;
  }
  return mEmulationInput->EmulationKeyboardInput(state);
}

void EmulationInputController::EmulationForceAllUpKeyboardInput() {
  if (!mEmulationInput) {
    FH_LOG(kWarning, L"no real mEmulationInput");
    return;
  }
  for (unsigned key = 0; key <= 172; ++key) {
    KeyboardButtonState release;
    release.key = static_cast<std::uint8_t>(key);
    release.pressed = false;
    mEmulationInput->EmulationKeyboardInput(release);
  }
}

}  // namespace farhand
}  // namespace vuri
