#include "libs/fh-lib/implementation/remotecontrol/mouse_cursor_controller.h"

#include <cstdlib>
#include <sstream>

#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "libs/fh-lib/implementation/remotecontrol/cursor_exports.h"

namespace vuri {
namespace farhand {

CursorDescription CursorApple::GetCursorDescription() {
  CursorDescription description;
  std::int32_t length = 0;
  double width = 0, height = 0, hot_x = 0, hot_y = 0;
  unsigned char* buffer = GetCurrentMouseImage(&length, &width, &height, &hot_x, &hot_y);
  if (!buffer) return description;
  description.mTexture.assign(buffer, buffer + length);
  std::free(buffer);
  description.mSize = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  description.mHotspot = {static_cast<std::int32_t>(hot_x), static_cast<std::int32_t>(hot_y)};
  return description;
}

std::unique_ptr<ICursor> CreateCursor() { return std::make_unique<CursorApple>(); }

MouseCursorController::MouseCursorController(AppContext& context, std::unique_ptr<ICursor> cursor)
    : mAppContext(context), mEventSystem(context.events), mSubscriptions(context.events), mCursor(std::move(cursor)) {
  mEventSystem.DisableLog<Events::UIEvents::ClientSendMouseState>();
  mEventSystem.DisableLog<Events::UIEvents::ClientSendCursor>();
  mSubscriptions.Connect<Events::UIEvents::ClientSendMouseState>(
      [this](const Events::UIEvents::ClientSendMouseState&) { SendMouseState(); });
}

MouseCursorController::~MouseCursorController() {
  mLastDescription = CursorDescription();
  mCursor.reset();
  mSubscriptions.DisconnectAll();
}

void MouseCursorController::SendMouseState() {
  try {
    CursorDescription description = mCursor->GetCursorDescription();
    if (description == mLastDescription) return;
    mLastDescription = std::move(description);
    EventQueuer(mAppContext.queue, mAppContext.events).Emit<Events::UIEvents::ClientSendCursor>(mLastDescription);
  } catch (const std::exception& e) {
    FH_LOG(kError, L"Cannot send mouse state. exception: %1%", ExceptionText(e));
  } catch (...) {
    FH_LOG(kError, L"Cannot send mouse state");
  }
}

void MouseCursorController::LogCursorDescription(const CursorDescription& d) const {
  std::wostringstream texture;
  texture << L"[";
  for (std::size_t i = 0; i < d.mTexture.size(); ++i) {
    texture << (i == 0 ? L" " : L", ") << static_cast<unsigned>(d.mTexture[i]);
  }
  texture << (d.mTexture.empty() ? L"]" : L" ]");
  FH_LOG(kDebug, L"Cursor description:\n  mHotspot: {%1%, %2%}\n  mSize: {%3%, %4%}\n  mTexture(%5%): %6%",
         d.mHotspot.x, d.mHotspot.y, d.mSize.x, d.mSize.y, d.mTexture.size(), texture.str());
}

}  // namespace farhand
}  // namespace vuri
