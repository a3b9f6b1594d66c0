#pragma once

// The connection dialog as drawn from ConnectionDialogModel once per frame
// on the main thread: the signed-in user's card, the code with "Скопировать"
// and "Обновить", the waiting or error line, "Отключиться", the operator's
// card, the status line, the version and the three question boxes. It
// changes no state: every click leaves as an event queued for the logic
// thread.

#include <string>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/connection_dialog/connection_dialog_model.h"
#include "app/far-hand-client/implementation/connection_dialog/shown_code_layout.h"
#include "app/far-hand-client/implementation/events/app_events.h"
#include "app/far-hand-client/implementation/views/i_view.h"
#include "app/far-hand-client/implementation/views/message_box.h"
#include "app/far-hand-client/implementation/views/view_draw_context.h"

namespace vuri {
namespace farhand {

// One user's card: caption, picture, name, details and company.
class UserIdentificationView final : public IView {
 public:
  UserIdentificationView(const std::string& name, const std::optional<UserInfo>& user, ViewDrawContext& draw);
  void Draw() override;

 private:
  // One text of the card on one line of its own.
  void DrawCardLine(const std::string& text);

  const std::optional<UserInfo>& mUser;
  ViewDrawContext& mDraw;
  std::string mViewId;
  std::string mInfoId;
};

class ConnectionDialogView final : public IView {
 public:
  static constexpr float kWidth = 415.0f;

  // `measure`: the width of a text of the code in the current font; empty
  // for the interface context's own (tests count the measuring with it).
  ConnectionDialogView(AppContext& context, const ConnectionDialogModel& model,
                       ShownCodeLayout::Measure measure = {});
  void Draw() override;

  // The dialog's height for the model's state.
  static float Height(const ConnectionDialogModel& model);

 private:
  void Content();
  // The connection code, centred, in the band of one line of the code's size.
  void DrawCode(const std::string& code);

  AppContext& mContext;
  const ConnectionDialogModel& mModel;
  ViewDrawContext mDraw;
  WindowState mWindow;
  ShownCodeLayout::Measure mMeasure;
  ShownCodeLayout mCodeLayout;
  UserIdentificationView mSelfView;
  UserIdentificationView mRemoteView;
  MessageBoxView<Events::ConnectionDialogView::DisconectDecision<true>,
                 Events::ConnectionDialogView::DisconectDecision<false>,
                 Events::ConnectionDialogView::DisconectDecision<false>>
      mDisconnectBox;
  MessageBoxView<Events::ConnectionDialogView::CloseDecision<true>, Events::ConnectionDialogView::CloseDecision<false>,
                 Events::ConnectionDialogView::CloseDecision<false>>
      mCloseBox;
  MessageBoxView<Events::ConnectionDialogView::AuthDecision<true>, Events::ConnectionDialogView::AuthDecision<false>,
                 Events::ConnectionDialogView::AuthDecision<false>>
      mAuthBox;
};

}  // namespace farhand
}  // namespace vuri
