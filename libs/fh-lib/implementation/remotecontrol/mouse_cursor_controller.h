#pragma once

// Keeps the operator informed of the shape of the mouse pointer.
//
// After each operator mouse message (ClientSendMouseState, raised by the
// emulation input controller) it reads the current pointer and, when its
// size, hot spot or bitmap differ from what was sent last, queues
// ClientSendCursor with the new description. No timer, no polling. The
// first check of a session sends the shape unless there is no pointer
// image. Owned by the root controller for one session; logic thread only.

#include <memory>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"

namespace vuri {
namespace farhand {

// The platform's pointer.
class ICursor {
 public:
  virtual ~ICursor() = default;
  // The empty description when there is no pointer image.
  virtual CursorDescription GetCursorDescription() = 0;
};

// The pointer through the exported GetCurrentMouseImage.
class CursorApple final : public ICursor {
 public:
  CursorDescription GetCursorDescription() override;
};

std::unique_ptr<ICursor> CreateCursor();

class MouseCursorController final : public IController {
 public:
  explicit MouseCursorController(AppContext& context, std::unique_ptr<ICursor> cursor = CreateCursor());
  ~MouseCursorController() override;

  void Draw() override {}

  void SendMouseState();
  // Writes the description to the log at the debug level.
  void LogCursorDescription(const CursorDescription& description) const;

 private:
  AppContext& mAppContext;
  EventSystem& mEventSystem;
  EventSubscriptionList mSubscriptions;
  std::unique_ptr<ICursor> mCursor;
  CursorDescription mLastDescription;
};

}  // namespace farhand
}  // namespace vuri
