#include "app/far-hand-client/implementation/connection_dialog/connection_dialog_controller.h"
#include "app/far-hand-client/implementation/connection_dialog/make_connection_dialog.h"
#include "app/far-hand-client/implementation/connection_dialog/operator_text.h"

#include <utility>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/app/version.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/encoding.h"

namespace vuri {
namespace farhand {

namespace CDV = Events::ConnectionDialogView;
namespace CDC = Events::ConnectionDialogController;
namespace Net = Events::Network;

namespace {
constexpr float kConsentSeconds = 120.0f;
constexpr std::int32_t kSelfCard = 0;
constexpr std::int32_t kRemoteCard = 1;
}  // namespace

ConnectionDialogController::ConnectionDialogController(AppContext& context, AvatarLimits avatarLimits)
    : mContext(context), mSubscriptions(context.events), mAvatars(avatarLimits) {
  mView = std::make_unique<ConnectionDialogView>(context, mModel);
  mModel.mCloseBox.mTexts = CloseQuestionTexts();
  mModel.mDisconnectBox.mTexts = DisconnectQuestionTexts();
  mModel.mAuthBox.mTexts = ConsentQuestionTexts();
  mModel.mVersionText = VersionToString(kClientVersion);

  EventSystem& events = mContext.events;
  mSubscriptions.Connect(&ConnectionDialogController::OnCloseButtonClicked, this)
      .Connect(&ConnectionDialogController::OnCloseDeclined, this)
      .Connect(&ConnectionDialogController::OnCloseConfirmed, this)
      .Connect(&ConnectionDialogController::OnDisconnectButtonClicked, this)
      .Connect(&ConnectionDialogController::OnDisconnectDeclined, this)
      .Connect(&ConnectionDialogController::OnDisconnectConfirmed, this)
      .Connect(&ConnectionDialogController::OnAuthAccepted, this)
      .Connect(&ConnectionDialogController::OnAuthRejected, this)
      .Connect(&ConnectionDialogController::OnCopyButtonClicked, this)
      .Connect(&ConnectionDialogController::OnUpdateButtonClicked, this)
      .Connect(&ConnectionDialogController::OnNetworkStatusChange, this)
      .Connect(&ConnectionDialogController::OnRequireAuthentication, this)
      .Connect(&ConnectionDialogController::OnLocalIdChange, this)
      .Connect(&ConnectionDialogController::OnConnected, this)
      .Connect(&ConnectionDialogController::OnStartConnection, this)
      .Connect(&ConnectionDialogController::OnStopConnection, this)
      .Connect(&ConnectionDialogController::OnReconnect, this)
      .Connect(&ConnectionDialogController::OnSelfProfileDataReceived, this)
      .Connect(&ConnectionDialogController::OnRemoteProfileDataReceived, this)
      .Connect(&ConnectionDialogController::OnIncorrectGuid, this)
      .Connect(&ConnectionDialogController::OnAvatarLoaded, this);
  events.Emit<Events::GeneralEvents::GetUserInfo>();
  mSubscriptions.Connect(&ConnectionDialogController::OnDecisionTimer, this);
  mModel.mStartedWithConnection = mContext.options.guid.has_value() || mContext.options.connect.has_value();
  Redraw();
}

ConnectionDialogController::~ConnectionDialogController() {
  mDecisionTimer.reset();
  mView.reset();
}

void ConnectionDialogController::Draw() {
  if (mModel.mClipboardText) {
    mContext.gui.GetTextClipboard().SetText(*mModel.mClipboardText);
    mModel.mClipboardText.reset();
  }
  EnsureAvatarTexture(mModel.mSelfUser);
  EnsureAvatarTexture(mModel.mRemoteUser);
  mView->Draw();
}

void ConnectionDialogController::EnsureAvatarTexture(std::optional<UserInfo>& card) {
  if (!card || card->mTexture) return;
  GraphicsDevice& device = mContext.gui.GetGraphicsDevice();
  if (card->mPicture) {
    const ImageInfo& picture = *card->mPicture;
    card->mTexture = device.CreateTexture(picture.mWidth, picture.mHeight, picture.mFormat);
    if (card->mTexture) card->mTexture->Update(picture.mData);
  } else {
    card->mTexture = device.CreateTexture(64, 64, TextureFormat::RGB);
  }
}

void ConnectionDialogController::Redraw() { mContext.events.Emit<Events::System::RedrawUiEvent>(); }

void ConnectionDialogController::OnCloseButtonClicked(const CDV::CloseButtonClickedEvent&) {
  if (mModel.mIsConnected) {
    mModel.mCloseBox.mAskedByPerson = true;
    mModel.mCloseBox.Ask();
  } else {
    mCloseUnasked = true;
    mContext.events.Emit<CDV::CloseDecision<true>>();
    mCloseUnasked = false;
  }
  Redraw();
}

void ConnectionDialogController::OnCloseConfirmed(const CDV::CloseDecision<true>&) {
  if (!mModel.mCloseBox.mShow && !mCloseUnasked) return;
  mModel.mCloseBox.mShow = false;
  mContext.events.Emit<Events::UIEvents::ShouldQuit>();
  Redraw();
}

void ConnectionDialogController::OnCloseDeclined(const CDV::CloseDecision<false>&) {
  mModel.mCloseBox.mShow = false;
  Redraw();
}

void ConnectionDialogController::OnDisconnectButtonClicked(const CDV::DisconnectButtonClickedEvent&) {
  mModel.mDisconnectBox.mAskedByPerson = true;
  mModel.mDisconnectBox.Ask();
  Redraw();
}

void ConnectionDialogController::OnDisconnectDeclined(const CDV::DisconectDecision<false>&) {
  mModel.mDisconnectBox.mShow = false;
  Redraw();
}

void ConnectionDialogController::OnDisconnectConfirmed(const CDV::DisconectDecision<true>&) {
  if (!mModel.mDisconnectBox.mShow || !mModel.mIsConnected) return;
  mModel.mIsConnected = false;
  mModel.mDisconnectBox.mShow = false;
  // The state is the one without a session before the request goes out.
  mContext.events.Emit<Events::UIEvents::DisconnectClicked>();
  Redraw();
}

void ConnectionDialogController::OnAuthAccepted(const CDV::AuthDecision<true>&) {
  if (!mModel.mAuthBox.mShow) return;
  CancelAuthentication();
  mModel.mIsConnected = true;
  mContext.events.Emit<Events::UIEvents::Authorization>(true);
  Redraw();
}

void ConnectionDialogController::OnAuthRejected(const CDV::AuthDecision<false>&) {
  if (!mModel.mAuthBox.mShow) return;
  RejectAuthentication();
  Redraw();
}

void ConnectionDialogController::OnCopyButtonClicked(const CDV::CopyButtonClickedEvent& event) {
  // The clipboard is the window's: the main thread applies the text on its
  // next frame, which the redraw request brings about.
  mModel.mClipboardText = event.code;
  Redraw();
}

void ConnectionDialogController::OnUpdateButtonClicked(const CDV::UpdateButtonClickedEvent&) {
  mModel.mLocalId.reset();
  mContext.events.Emit<Events::UIEvents::UpdateRegistration>();
  Redraw();
}

void ConnectionDialogController::OnNetworkStatusChange(const Net::Status& event) {
  const std::string text = NetworkStatusText(event.status);
  FH_LOG(kDebug, L"Network state: %1%", DecodeString(text, Encoding::UTF8));
  mModel.mStatusText = text;
  Redraw();
}

void ConnectionDialogController::OnRequireAuthentication(const Net::RequireAuthentication&) {
  mModel.mAuthBox.Ask();
  mModel.mAuthBox.mTexts.mCountdown = Countdown{2, kConsentSeconds, FormatCountdown(kConsentSeconds)};
  mDecisionTimer.reset();
  mDecisionTimer = std::make_unique<Ticker>(L"DecisionTimer");
  const EventQueuer queuer(mContext.queue, mContext.events);
  mDecisionTimer->Run([queuer] { queuer.Emit<CDC::DecisionTimerEvent>(); }, std::chrono::seconds(1));
  Redraw();
}

void ConnectionDialogController::OnDecisionTimer(const CDC::DecisionTimerEvent&) {
  auto& countdown = mModel.mAuthBox.mTexts.mCountdown;
  if (!countdown) return;
  countdown->mSeconds -= 1.0f;
  countdown->mSuffix = FormatCountdown(countdown->mSeconds);
  if (countdown->mSeconds < 0.0f) RejectAuthentication();
  Redraw();
}

void ConnectionDialogController::OnLocalIdChange(const Net::LocalIdChange& event) {
  mModel.mLocalId = event.id;
  mModel.mRemoteUser.reset();
  ++mCardGeneration[kRemoteCard];
  Redraw();
}

void ConnectionDialogController::OnConnected(const Net::Connected&) {
  CancelAuthentication();
  mModel.mIsConnected = true;
  Redraw();
}

void ConnectionDialogController::OnStartConnection(const Net::StartConnection& event) {
  // The operator's texts are another party's: the question and the title
  // take a bounded line of each, so that they stay the client's own.
  FH_LOG(kInfo, L"Connection requested by \"%1%\"", DecodeString(LoggedText(event.operator_id), Encoding::UTF8));
  MessageBoxTexts& texts = mModel.mAuthBox.mTexts;
  texts.mTitle = "Подтверждение подключения: " + BoundedLine(event.operator_id, kTitlePartChars);
  if (!mModel.mRemoteUser) {
    texts.mText = "Оператор " + BoundedLine(event.operator_id, kQuestionPartChars) +
                  " хочет управлять вашим рабочим столом.\n" + "Разрешить подключиться?";
  } else {
    texts.mText = "Оператор " + BoundedLine(mModel.mRemoteUser->mFullName, kQuestionPartChars) + " из " +
                  BoundedLine(mModel.mRemoteUser->mCompanyName, kQuestionPartChars) +
                  " хочет управлять вашим рабочим столом.\n" + "Разрешить подключиться?";
    mModel.mRemoteUser->mCaption = "Вам оказывает помощь";
  }
  Redraw();
}

void ConnectionDialogController::OnStopConnection(const Net::StopConnection&) {
  ResetConnection();
  Redraw();
}

void ConnectionDialogController::OnReconnect(const Net::Reconnect&) {
  ResetConnection();
  Redraw();
}

void ConnectionDialogController::OnSelfProfileDataReceived(const Net::SelfProfileDataReceived& event) {
  mModel.mSelfUser = MakeUserInfo(event.profile, kSelfCard);
  mModel.mSelfUser->mCaption = "Вы авторизованы как пользователь КОВУ";
  Redraw();
}

void ConnectionDialogController::OnRemoteProfileDataReceived(const Net::RemoteProfileDataReceived& event) {
  mModel.mRemoteUser = MakeUserInfo(event.profile, kRemoteCard);
  mModel.mRemoteUser->mCaption = "Вам хочет оказать помощь";
  Redraw();
}

void ConnectionDialogController::OnIncorrectGuid(const Events::GeneralEvents::IncorrectGuid&) {
  CancelAuthentication();
  mModel.mIsIncorrectGuid = true;
  Redraw();
}

void ConnectionDialogController::OnAvatarLoaded(const CDC::AvatarLoadedEvent& event) {
  if (event.mCard != kSelfCard && event.mCard != kRemoteCard) return;
  if (event.mGeneration != mCardGeneration[event.mCard]) return;  // the card was replaced or dropped
  std::optional<UserInfo>& card = event.mCard == kSelfCard ? mModel.mSelfUser : mModel.mRemoteUser;
  if (!card || !event.mPicture) return;  // a failed load keeps the blank picture
  card->mPicture = event.mPicture;
  card->mTexture.reset();  // made again from the picture on the next frame
  Redraw();
}

void ConnectionDialogController::CancelAuthentication() {
  mModel.mAuthBox.mShow = false;
  mModel.mAuthBox.mTexts.mCountdown.reset();
  mDecisionTimer.reset();
  Redraw();
}

void ConnectionDialogController::RejectAuthentication() {
  CancelAuthentication();
  if (mModel.mRemoteUser) mModel.mRemoteUser->mCaption = "Вам хотел оказать помощь";
  mContext.events.Emit<Events::UIEvents::Authorization>(false);
}

void ConnectionDialogController::ResetConnection() {
  mModel.mLocalId.reset();
  CancelAuthentication();
  if (mModel.mRemoteUser) {
    mModel.mRemoteUser->mCaption = mModel.mIsConnected ? "Вам оказывал помощь" : "Вам хотел оказать помощь";
  }
  mModel.mIsConnected = false;
  // Both questions ask about the session that ended.
  mModel.mDisconnectBox.mShow = false;
  mModel.mCloseBox.mShow = false;
}

UserInfo ConnectionDialogController::MakeUserInfo(const UserProfileData& profile, std::int32_t card) {
  UserInfo info;
  // The card keeps a bounded line of each text (its tooltip shows that);
  // the log keeps the whole texts.
  FH_LOG(kInfo, L"User card: full name \"%1%\", company name \"%2%\", details \"%3%\"",
         DecodeString(LoggedText(profile.fullName), Encoding::UTF8),
         DecodeString(LoggedText(profile.companyName), Encoding::UTF8),
         DecodeString(LoggedText(profile.extra), Encoding::UTF8));
  info.mFullName = BoundedLine(profile.fullName, kCardTextChars);
  info.mDetails = BoundedLine(profile.extra, kCardTextChars);
  info.mCompanyName = BoundedLine(profile.companyName, kCardTextChars);
  const std::uint64_t generation = ++mCardGeneration[card];
  if (profile.photoLink) {
    const EventQueuer queuer(mContext.queue, mContext.events);
    mAvatars.Load(*profile.photoLink, [queuer, card, generation](std::optional<ImageInfo> picture) {
      queuer.Emit<CDC::AvatarLoadedEvent>(card, generation, std::move(picture));
    });
  }
  return info;
}

std::unique_ptr<IController> MakeConnectionDialogController(AppContext& context) {
  return std::make_unique<ConnectionDialogController>(context);
}

}  // namespace farhand
}  // namespace vuri
