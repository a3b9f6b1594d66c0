#pragma once

// The controller behind the connection dialog, the client's one permanent
// window. It turns network events into the dialog's state (code, status
// line, the operator's request for consent, the users' cards), turns the
// dialog's button events into application events (quit, disconnect, new
// registration, the consent decision), runs the two-minute consent
// countdown, and asks for a redraw after every change. A decision for a
// question that no longer stands (answered already, or asked about a session
// that ended) changes nothing; the end of a session closes the questions
// about it.
//
// Threads: built, destroyed and every handler run on the logic thread;
// Draw() on the main thread. The application mutex keeps them apart. The
// decision timer's thread and the picture loads only queue events.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/connection_dialog/avatar_loader.h"
#include "app/far-hand-client/implementation/connection_dialog/connection_dialog_model.h"
#include "app/far-hand-client/implementation/connection_dialog/connection_dialog_view.h"
#include "app/far-hand-client/implementation/events/app_events.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/events/network_events.h"
#include "app/far-hand-client/implementation/gui/sleeper.h"

namespace vuri {
namespace farhand {
namespace Events {
namespace ConnectionDialogController {
// A card's picture has been fetched (or failed: no picture). `mCard` is 0
// for the signed-in user, 1 for the operator; `mGeneration` tells a result
// for a card that was replaced since.
struct AvatarLoadedEvent {
  std::int32_t mCard;
  std::uint64_t mGeneration;
  std::optional<ImageInfo> mPicture;
};
}  // namespace ConnectionDialogController
}  // namespace Events

class ConnectionDialogController final : public IController {
 public:
  explicit ConnectionDialogController(AppContext& context, AvatarLimits avatarLimits = AvatarLimits());
  ~ConnectionDialogController() override;

  void Draw() override;

  // For tests and the main thread's readers (under the application mutex).
  const ConnectionDialogModel& Model() const { return mModel; }

  void OnCloseButtonClicked(const Events::ConnectionDialogView::CloseButtonClickedEvent&);
  void OnCloseDeclined(const Events::ConnectionDialogView::CloseDecision<false>&);
  void OnCloseConfirmed(const Events::ConnectionDialogView::CloseDecision<true>&);
  void OnDisconnectButtonClicked(const Events::ConnectionDialogView::DisconnectButtonClickedEvent&);
  void OnDisconnectDeclined(const Events::ConnectionDialogView::DisconectDecision<false>&);
  void OnDisconnectConfirmed(const Events::ConnectionDialogView::DisconectDecision<true>&);
  void OnAuthAccepted(const Events::ConnectionDialogView::AuthDecision<true>&);
  void OnAuthRejected(const Events::ConnectionDialogView::AuthDecision<false>&);
  void OnCopyButtonClicked(const Events::ConnectionDialogView::CopyButtonClickedEvent&);
  void OnUpdateButtonClicked(const Events::ConnectionDialogView::UpdateButtonClickedEvent&);
  void OnNetworkStatusChange(const Events::Network::Status&);
  void OnRequireAuthentication(const Events::Network::RequireAuthentication&);
  void OnLocalIdChange(const Events::Network::LocalIdChange&);
  void OnConnected(const Events::Network::Connected&);
  void OnStartConnection(const Events::Network::StartConnection&);
  void OnStopConnection(const Events::Network::StopConnection&);
  void OnReconnect(const Events::Network::Reconnect&);
  void OnSelfProfileDataReceived(const Events::Network::SelfProfileDataReceived&);
  void OnRemoteProfileDataReceived(const Events::Network::RemoteProfileDataReceived&);
  void OnIncorrectGuid(const Events::GeneralEvents::IncorrectGuid&);
  void OnDecisionTimer(const Events::ConnectionDialogController::DecisionTimerEvent&);
  void OnAvatarLoaded(const Events::ConnectionDialogController::AvatarLoadedEvent&);

 private:
  void Redraw();
  void CancelAuthentication();
  void RejectAuthentication();
  void ResetConnection();
  // A card from a profile, without its picture; the picture, when the
  // profile names one, is fetched off this thread and arrives later.
  UserInfo MakeUserInfo(const UserProfileData& profile, std::int32_t card);
  void EnsureAvatarTexture(std::optional<UserInfo>& card);

  AppContext& mContext;
  EventSubscriptionList mSubscriptions;
  ConnectionDialogModel mModel;
  std::unique_ptr<ConnectionDialogView> mView;
  std::unique_ptr<Ticker> mDecisionTimer;
  std::uint64_t mCardGeneration[2] = {0, 0};
  // Set while a close request that needs no question is answered.
  bool mCloseUnasked = false;
  // Declared last, destroyed first: it waits for the running loads; their
  // queued results find no subscriber once this controller is gone.
  AvatarLoader mAvatars;
};

}  // namespace farhand
}  // namespace vuri
