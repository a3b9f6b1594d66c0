#pragma once

// Events of the frame, the connection dialog and the session notifications.

#include <string>

#include "app/far-hand-client/implementation/events/payloads/payloads.h"

namespace vuri {
namespace farhand {
namespace Events {

namespace UIEvents {
struct UpdateRegistration {};
struct DisconnectClicked {};
struct ShouldQuit {};
// True when the user allows the operator's request.
struct Authorization {
  bool allowed;
};
struct ClientSendMouseState {};
struct ClientSendCursor {
  CursorDescription cursor;
};
struct ForceUnpressAllHostKeys {};
}  // namespace UIEvents

namespace System {
// Ends the logic thread after its current batch.
struct Exit {};
// Asks the window loop for a frame.
struct RedrawUiEvent {};
struct DisplayChangeEvent {};
}  // namespace System

namespace ConnectionDialogView {
struct CloseButtonClickedEvent {};
template <bool Confirmed>
struct CloseDecision {};
struct DisconnectButtonClickedEvent {};
template <bool Confirmed>
struct DisconectDecision {};
struct UpdateButtonClickedEvent {};
// The access code as shown (UTF-8).
struct CopyButtonClickedEvent {
  std::string code;
};
template <bool Allowed>
struct AuthDecision {};
}  // namespace ConnectionDialogView

namespace ConnectionDialogController {
struct DecisionTimerEvent {};
}  // namespace ConnectionDialogController

namespace GeneralEvents {
struct GetUserInfo {};
struct IncorrectGuid {};
}  // namespace GeneralEvents

namespace KeyboardHook {
struct PressedCtrlV {};
}  // namespace KeyboardHook

namespace SessionEvents {
struct SessionStateChangeEvent {
  bool state;
};
struct VirtualDesktopChangeEvent {};
struct ElevatedWindowFocusedEvent {
  bool focused;
};
}  // namespace SessionEvents

}  // namespace Events
}  // namespace farhand
}  // namespace vuri
