#pragma once

// Applies the operator's mouse and keyboard messages to this computer while
// a session is connected.
//
// Asks for an input emulator (GetEmulationInput) and replays every
// Messages::Mouse::State and Messages::Keyboard::State through it. It keeps
// its own record of the keys the operator holds: key 255 releases them all,
// and so does the end of the session. After each mouse message it raises
// ClientSendMouseState for the cursor controller. While the operator offers
// files, V with a Command key (Super here) is not typed but raised as
// PressedCtrlV for the file transfer.
//
// Owned by the remote-control controller; everything runs on the logic
// thread.

#include <map>
#include <memory>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/fh-lib/implementation/messages/peer_messages.h"
#include "libs/fh-lib/implementation/remotecontrol/emulation_input.h"

namespace vuri {
namespace farhand {

class EmulationInputController final : public IController {
 public:
  explicit EmulationInputController(AppContext& context);
  // Releases every key the operator still holds.
  ~EmulationInputController() override;

  void Draw() override {}

  void OnGetEmulationInput(const std::shared_ptr<remotecontrol::EmulationInput>& input);
  void OnMouse(const MouseState& state);
  void OnKeyboard(const KeyboardButtonState& state);
  // Releases every key code from 0 to 172, held or not; the record of held
  // keys is not changed.
  void EmulationForceAllUpKeyboardInput();

 private:
  bool UnpressAllKeys();
  bool ProcessKey(const KeyboardButtonState& state);

  static constexpr std::uint8_t kKeyV = 69;
  static constexpr std::uint8_t kKeyLeftSuper = 74;
  static constexpr std::uint8_t kKeyRightSuper = 75;

  AppContext& mAppContext;
  std::shared_ptr<remotecontrol::EmulationInput> mEmulationInput;
  EventSubscriptionList mSubscriptions;
  bool mRemoteFilesAvailable = false;
  std::map<std::uint8_t, bool> mKeyStates;
};

}  // namespace farhand
}  // namespace vuri
