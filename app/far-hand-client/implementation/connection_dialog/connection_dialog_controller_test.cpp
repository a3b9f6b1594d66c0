// The dialog's controller: what each event does to the state, what it
// raises, answers that come after their question went, the consent
// countdown, the clipboard hand-over to the main thread and the card
// pictures fetched off the logic thread.

#include <chrono>
#include <functional>
#include <thread>

#include "app/far-hand-client/implementation/connection_dialog/dialog_test_fixture.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "app/far-hand-client/implementation/testing/loopback_picture_server.h"
#include "libs/devices-generic/codecs/picture_test_files.h"

namespace vuri {
namespace farhand {
namespace testing {
namespace {

namespace CDV = Events::ConnectionDialogView;
namespace CDC = Events::ConnectionDialogController;
namespace Net = Events::Network;

// A PNG file of w x h RGB pixels, all of one colour.
std::string MakePng(std::uint32_t w, std::uint32_t h) {
  const PictureBytes png = MakeRgbPng(w, h, 0x20, 0x80, 0xC0);
  return std::string(png.begin(), png.end());
}

UserProfileData ProfileData(const std::string& name, const std::string& company,
                        std::optional<std::string> photo = std::nullopt) {
  UserProfileData p;
  p.fullName = name;
  p.companyName = company;
  p.extra = "Отдел";
  p.photoLink = std::move(photo);
  return p;
}

class ConnectionDialogControllerTest : public DialogFixture {
 protected:
  ConnectionDialogControllerTest() {
    Record<Events::UIEvents::ShouldQuit>("quit");
    Record<Events::UIEvents::DisconnectClicked>("disconnect");
    Record<Events::UIEvents::UpdateRegistration>("update");
    Record<Events::GeneralEvents::GetUserInfo>("get-user-info");
    Record<CDC::AvatarLoadedEvent>("avatar");
    recorder.Connect<Events::UIEvents::Authorization>(
        [this](const Events::UIEvents::Authorization& a) { seen.push_back(a.allowed ? "allowed" : "refused"); });
  }

  // Pumps the logic queue until `name` was seen, for at most 10 s.
  bool PumpUntil(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      Pump();
      if (Count(name) > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(ConnectionDialogControllerTest, StartAsksForTheUserAndShowsTheVersion) {
  MakeDialog();
  EXPECT_EQ(seen, (std::vector<std::string>{"get-user-info"}));
  EXPECT_EQ(Model().mVersionText, "3.0.22.4113");
  EXPECT_FALSE(Model().mStartedWithConnection);
  dialog.reset();
  options.connect = 7;
  MakeDialog();
  EXPECT_TRUE(Model().mStartedWithConnection);
}

TEST_F(ConnectionDialogControllerTest, StatusTexts) {
  MakeDialog();
  const std::pair<NetworkStatus, const char*> cases[] = {
      {1, "Не удалось установить соединение с сервером"},
      {9, "Создание peer соединения"},
      {17, "Отправка данных о пользователе"},
      {0, "Установка соединения с сервером"},
      {18, "Установка соединения с сервером"},
  };
  for (const auto& [status, text] : cases) {
    events.Emit<Net::Status>(status);
    EXPECT_EQ(Model().mStatusText, text) << status;
  }
}

TEST_F(ConnectionDialogControllerTest, ClosingAsksOnlyWhileConnected) {
  MakeDialog();
  seen.clear();
  events.Emit<CDV::CloseButtonClickedEvent>();
  EXPECT_EQ(seen, (std::vector<std::string>{"quit"}));
  EXPECT_FALSE(Model().mCloseBox.mShow);

  seen.clear();
  events.Emit<Net::Connected>();
  events.Emit<CDV::CloseButtonClickedEvent>();
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(Model().mCloseBox.mShow);
  events.Emit<CDV::CloseDecision<false>>();
  EXPECT_FALSE(Model().mCloseBox.mShow);
  events.Emit<CDV::CloseButtonClickedEvent>();
  events.Emit<CDV::CloseDecision<true>>();
  EXPECT_EQ(seen, (std::vector<std::string>{"quit"}));
  EXPECT_FALSE(Model().mCloseBox.mShow);
}

// An answer reaches the controller after its question went: answered
// already (a box that a held-up client answered twice), or asked about a
// session that ended meanwhile. It changes nothing and raises nothing.
TEST_F(ConnectionDialogControllerTest, DecisionsForQuestionsNoLongerPendingChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(EventSystem&)> before;
    std::function<void(EventSystem&)> decision;
  } cases[] = {
      {"consent allowed, none asked", [](EventSystem&) {},
       [](EventSystem& e) { e.Emit<CDV::AuthDecision<true>>(); }},
      {"consent allowed after it was refused",
       [](EventSystem& e) {
         e.Emit<Net::RequireAuthentication>();
         e.Emit<CDV::AuthDecision<false>>();
       },
       [](EventSystem& e) { e.Emit<CDV::AuthDecision<true>>(); }},
      {"consent refused in a session", [](EventSystem& e) { e.Emit<Net::Connected>(); },
       [](EventSystem& e) { e.Emit<CDV::AuthDecision<false>>(); }},
      {"consent allowed after the request was withdrawn",
       [](EventSystem& e) {
         e.Emit<Net::RequireAuthentication>();
         e.Emit<Net::StopConnection>();
       },
       [](EventSystem& e) { e.Emit<CDV::AuthDecision<true>>(); }},
      {"disconnect confirmed, no session", [](EventSystem&) {},
       [](EventSystem& e) { e.Emit<CDV::DisconectDecision<true>>(); }},
      {"disconnect confirmed after the session ended",
       [](EventSystem& e) {
         e.Emit<Net::Connected>();
         e.Emit<CDV::DisconnectButtonClickedEvent>();
         e.Emit<Net::StopConnection>();
       },
       [](EventSystem& e) { e.Emit<CDV::DisconectDecision<true>>(); }},
      {"disconnect confirmed after it was declined",
       [](EventSystem& e) {
         e.Emit<Net::Connected>();
         e.Emit<CDV::DisconnectButtonClickedEvent>();
         e.Emit<CDV::DisconectDecision<false>>();
       },
       [](EventSystem& e) { e.Emit<CDV::DisconectDecision<true>>(); }},
      {"disconnect confirmed twice",
       [](EventSystem& e) {
         e.Emit<Net::Connected>();
         e.Emit<CDV::DisconnectButtonClickedEvent>();
         e.Emit<CDV::DisconectDecision<true>>();
         e.Emit<Net::Connected>();
       },
       [](EventSystem& e) { e.Emit<CDV::DisconectDecision<true>>(); }},
      {"close confirmed after it was declined",
       [](EventSystem& e) {
         e.Emit<Net::Connected>();
         e.Emit<CDV::CloseButtonClickedEvent>();
         e.Emit<CDV::CloseDecision<false>>();
       },
       [](EventSystem& e) { e.Emit<CDV::CloseDecision<true>>(); }},
      {"close confirmed after the session ended",
       [](EventSystem& e) {
         e.Emit<Net::Connected>();
         e.Emit<CDV::CloseButtonClickedEvent>();
         e.Emit<Net::StopConnection>();
       },
       [](EventSystem& e) { e.Emit<CDV::CloseDecision<true>>(); }},
      {"close confirmed, none asked", [](EventSystem&) {},
       [](EventSystem& e) { e.Emit<CDV::CloseDecision<true>>(); }},
  };
  for (const Case& c : cases) {
    MakeDialog();
    c.before(events);
    const bool connected = Model().mIsConnected;
    const std::string status = Model().mStatusText;
    seen.clear();
    c.decision(events);
    EXPECT_EQ(seen, std::vector<std::string>()) << c.name;
    EXPECT_EQ(Model().mIsConnected, connected) << c.name;
    EXPECT_FALSE(Model().mAuthBox.mShow) << c.name;
    dialog.reset();
  }
}

// The questions about a session close when it ends, however it ends; the
// next operator's request is then the one question standing.
TEST_F(ConnectionDialogControllerTest, SessionEndClosesItsQuestions) {
  struct Case {
    const char* name;
    std::function<void(EventSystem&)> ask;
    std::function<void(EventSystem&)> end;
  } cases[] = {
      {"disconnect question, the operator leaves",
       [](EventSystem& e) { e.Emit<CDV::DisconnectButtonClickedEvent>(); },
       [](EventSystem& e) { e.Emit<Net::StopConnection>(); }},
      {"disconnect question, the connection is made again",
       [](EventSystem& e) { e.Emit<CDV::DisconnectButtonClickedEvent>(); },
       [](EventSystem& e) { e.Emit<Net::Reconnect>(); }},
      {"close question, the operator leaves", [](EventSystem& e) { e.Emit<CDV::CloseButtonClickedEvent>(); },
       [](EventSystem& e) { e.Emit<Net::StopConnection>(); }},
      {"close question, the connection is made again",
       [](EventSystem& e) { e.Emit<CDV::CloseButtonClickedEvent>(); },
       [](EventSystem& e) { e.Emit<Net::Reconnect>(); }},
  };
  for (const Case& c : cases) {
    MakeDialog();
    events.Emit<Net::Connected>();
    c.ask(events);
    ASSERT_TRUE(Model().mDisconnectBox.mShow || Model().mCloseBox.mShow) << c.name;
    c.end(events);
    EXPECT_FALSE(Model().mDisconnectBox.mShow) << c.name;
    EXPECT_FALSE(Model().mCloseBox.mShow) << c.name;
    events.Emit<Net::RequireAuthentication>();
    EXPECT_TRUE(Model().mAuthBox.mShow) << c.name;
    seen.clear();
    events.Emit<CDV::AuthDecision<true>>();
    EXPECT_EQ(seen, std::vector<std::string>{"allowed"}) << c.name;
    EXPECT_TRUE(Model().mIsConnected) << c.name;
    dialog.reset();
  }
}

TEST_F(ConnectionDialogControllerTest, ConfirmedDisconnectClearsTheStateBeforeTheRequestGoesOut) {
  MakeDialog();
  events.Emit<Net::Connected>();
  events.Emit<CDV::DisconnectButtonClickedEvent>();
  ASSERT_TRUE(Model().mDisconnectBox.mShow);
  bool connectedWhenAsked = true;
  recorder.Connect<Events::UIEvents::DisconnectClicked>(
      [&](const Events::UIEvents::DisconnectClicked&) { connectedWhenAsked = Model().mIsConnected; });
  events.Emit<CDV::DisconectDecision<true>>();
  EXPECT_FALSE(connectedWhenAsked);
  EXPECT_FALSE(Model().mDisconnectBox.mShow);
  EXPECT_EQ(Count("disconnect"), 1u);
}

TEST_F(ConnectionDialogControllerTest, UnansweredConsentIsRefusedByTheLastTick) {
  MakeDialog();
  seen.clear();
  events.Emit<Net::RemoteProfileDataReceived>(ProfileData("Оператор Один", "Служба"));
  events.Emit<Net::RequireAuthentication>();
  ASSERT_TRUE(Model().mAuthBox.mShow);
  EXPECT_EQ(Model().mAuthBox.mTexts.mCountdown->mSuffix, " (02:00)");
  for (int tick = 1; tick <= 120; ++tick) {
    events.Emit<CDC::DecisionTimerEvent>();
    if (tick == 61) {
      EXPECT_EQ(Model().mAuthBox.mTexts.mCountdown->mSuffix, " (00:59)");
    }
  }
  ASSERT_TRUE(Model().mAuthBox.mTexts.mCountdown);
  EXPECT_EQ(Model().mAuthBox.mTexts.mCountdown->mSuffix, " (00:00)");
  EXPECT_TRUE(seen.empty());
  events.Emit<CDC::DecisionTimerEvent>();
  EXPECT_FALSE(Model().mAuthBox.mShow);
  EXPECT_FALSE(Model().mAuthBox.mTexts.mCountdown);
  EXPECT_EQ(seen, (std::vector<std::string>{"refused"}));
  EXPECT_EQ(Model().mRemoteUser->mCaption, "Вам хотел оказать помощь");
  // A late tick of the stopped timer changes nothing.
  events.Emit<CDC::DecisionTimerEvent>();
  EXPECT_EQ(seen.size(), 1u);

  // A new request starts again at two minutes.
  events.Emit<Net::RequireAuthentication>();
  events.Emit<CDC::DecisionTimerEvent>();
  events.Emit<Net::RequireAuthentication>();
  EXPECT_EQ(Model().mAuthBox.mTexts.mCountdown->mSuffix, " (02:00)");
  events.Emit<Net::Connected>();
  EXPECT_FALSE(Model().mAuthBox.mShow);
  EXPECT_TRUE(Model().mIsConnected);
}

TEST_F(ConnectionDialogControllerTest, ConsentTextsNameTheOperator) {
  MakeDialog();
  events.Emit<Net::StartConnection>(std::string("op-17"));
  EXPECT_EQ(Model().mAuthBox.mTexts.mTitle, "Подтверждение подключения: op-17");
  EXPECT_EQ(Model().mAuthBox.mTexts.mText,
            "Оператор op-17 хочет управлять вашим рабочим столом.\nРазрешить подключиться?");
  events.Emit<Net::RemoteProfileDataReceived>(ProfileData("Анна Смирнова", "Служба поддержки"));
  events.Emit<Net::StartConnection>(std::string("op-17"));
  EXPECT_EQ(Model().mAuthBox.mTexts.mText,
            "Оператор Анна Смирнова из Служба поддержки хочет управлять вашим рабочим столом.\n"
            "Разрешить подключиться?");
  EXPECT_EQ(Model().mRemoteUser->mCaption, "Вам оказывает помощь");
}

TEST_F(ConnectionDialogControllerTest, CardsHoldTheProfileInTheirNamedMembers) {
  // The card's members in their order: caption, full name, details,
  // company name, picture, texture.
  const UserInfo made{"caption", "full name", "details", "company", std::nullopt, nullptr};
  EXPECT_EQ(made.mCaption, "caption");
  EXPECT_EQ(made.mFullName, "full name");
  EXPECT_EQ(made.mDetails, "details");
  EXPECT_EQ(made.mCompanyName, "company");
  EXPECT_FALSE(made.mPicture);
  EXPECT_FALSE(made.mTexture);

  MakeDialog();
  UserProfileData p;
  p.fullName = "Анна Смирнова";
  p.companyName = "Служба поддержки";
  p.extra = "Старший специалист";
  events.Emit<Net::RemoteProfileDataReceived>(Net::RemoteProfileDataReceived{p});
  const UserInfo& card = *Model().mRemoteUser;
  EXPECT_EQ(card.mCaption, "Вам хочет оказать помощь");
  EXPECT_EQ(card.mFullName, "Анна Смирнова");
  EXPECT_EQ(card.mDetails, "Старший специалист");
  EXPECT_EQ(card.mCompanyName, "Служба поддержки");
}

TEST_F(ConnectionDialogControllerTest, OperatorTextsAreBoundedInTheDialogAndWholeInTheLog) {
  testing::LogCapture log;
  MakeDialog();
  std::string name = "Иван\nПетров\t\x01";
  for (int i = 0; i < 100; ++i) name += "Ш";
  events.Emit<Net::RemoteProfileDataReceived>(ProfileData(name, "ООО \"Ромашка\"\r\n"));
  events.Emit<Net::StartConnection>(std::string("op\n17"));
  // The question and the title take a bounded line of each text.
  const std::string cut = "\xE2\x80\xA6";
  const std::string unshown = "\xEF\xBF\xBD";
  std::string shownName = "Иван Петров " + unshown;
  for (int i = 0; i < 32 - 14; ++i) shownName += "Ш";
  EXPECT_EQ(Model().mAuthBox.mTexts.mText, "Оператор " + shownName + cut + " из ООО \"Ромашка\"   хочет " +
                                               "управлять вашим рабочим столом.\nРазрешить подключиться?");
  EXPECT_EQ(Model().mAuthBox.mTexts.mTitle, "Подтверждение подключения: op 17");
  // The log keeps the whole texts, each on the line it was logged on.
  std::wstring loggedName = L"Иван\\nПетров\\t\\u{0001}";
  for (int i = 0; i < 100; ++i) loggedName += L"Ш";
  EXPECT_TRUE(log.Has(L"User card: full name \"" + loggedName + L"\", company name \"ООО \"Ромашка\"\\r\\n\""))
      << log.Dump();
  EXPECT_TRUE(log.Has(L"Connection requested by \"op\\n17\"")) << log.Dump();
}

TEST_F(ConnectionDialogControllerTest, StopReconnectAndNewCodeReshapeTheOperatorCard) {
  struct Case {
    const char* name;
    bool connected;
    bool reconnect;
    const char* caption;
  } cases[] = {
      {"stop while connected", true, false, "Вам оказывал помощь"},
      {"reconnect while connected", true, true, "Вам оказывал помощь"},
      {"stop while not connected", false, false, "Вам хотел оказать помощь"},
  };
  for (const Case& c : cases) {
    MakeDialog();
    events.Emit<Net::LocalIdChange>(std::string("987654321"));
    events.Emit<Net::RemoteProfileDataReceived>(ProfileData("Анна", "Служба"));
    if (c.connected) events.Emit<Net::Connected>();
    if (c.reconnect) {
      events.Emit<Net::Reconnect>();
    } else {
      events.Emit<Net::StopConnection>();
    }
    EXPECT_EQ(Model().mRemoteUser->mCaption, c.caption) << c.name;
    EXPECT_FALSE(Model().mIsConnected) << c.name;
    EXPECT_FALSE(Model().mLocalId) << c.name;
    events.Emit<Net::LocalIdChange>(std::string("111"));
    EXPECT_FALSE(Model().mRemoteUser) << c.name << ": a new code drops the operator card";
    dialog.reset();
  }
}

TEST_F(ConnectionDialogControllerTest, UpdateForgetsTheCode) {
  MakeDialog();
  events.Emit<Net::LocalIdChange>(std::string("123"));
  events.Emit<CDV::UpdateButtonClickedEvent>();
  EXPECT_FALSE(Model().mLocalId);
  EXPECT_EQ(Count("update"), 1u);
}

// The clipboard belongs to the window's thread: the logic thread's handler
// only hands the text over, the next frame puts it on the clipboard.
TEST_F(ConnectionDialogControllerTest, CopiedCodeReachesTheClipboardFromTheFrameOnly) {
  MakeDialog();
  events.Emit<CDV::CopyButtonClickedEvent>(std::string("123456789"));
  EXPECT_FALSE(gui.clipboard.GetText()) << "the logic thread touched the clipboard";
  imgui.Frame(Drawer());
  EXPECT_EQ(gui.clipboard.GetText(), std::optional<std::string>("123456789"));
  gui.clipboard.SetText("other");
  imgui.Frame(Drawer());
  EXPECT_EQ(gui.clipboard.GetText(), std::optional<std::string>("other")) << "the text is applied once";
}

TEST_F(ConnectionDialogControllerTest, CardPictureArrivesWithoutHoldingTheLogicThread) {
  LoopbackPictureServer server(/*hold=*/true);
  server.Set("/face.png", MakePng(30, 20));
  MakeDialog();
  events.Emit<Net::RequireAuthentication>();
  events.Emit<Net::RemoteProfileDataReceived>(ProfileData("Анна", "Служба", server.Url("/face.png")));
  // The handler returned while the server still holds the answer: the
  // countdown and every other event go on meanwhile.
  ASSERT_TRUE(Model().mRemoteUser);
  EXPECT_FALSE(Model().mRemoteUser->mPicture);
  events.Emit<CDC::DecisionTimerEvent>();
  EXPECT_EQ(Model().mAuthBox.mTexts.mCountdown->mSuffix, " (01:59)");
  imgui.Frame(Drawer());
  ASSERT_TRUE(Model().mRemoteUser->mTexture) << "a blank picture stands in while loading";

  server.Release();
  ASSERT_TRUE(PumpUntil("avatar"));
  ASSERT_TRUE(Model().mRemoteUser->mPicture);
  EXPECT_EQ(Model().mRemoteUser->mPicture->mWidth, 30);
  imgui.Frame(Drawer());
  const auto* texture = dynamic_cast<const FakeTexture*>(Model().mRemoteUser->mTexture.get());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width, 30u);
  EXPECT_EQ(texture->height, 20u);
  EXPECT_EQ(texture->uploads, 1);
}

TEST_F(ConnectionDialogControllerTest, RefusedPicturesLeaveTheBlankCard) {
  LoopbackPictureServer server;
  server.Set("/big.png", MakePng(1100, 1));
  server.Set("/heavy.png", std::string(5000, 'x'));
  server.Set("/junk.png", "this is not a picture");
  server.Set("/bad.png", MakePng(3, 3), 500);
  struct Case {
    const char* name;
    std::string url;
  } cases[] = {
      {"wider than the cap", server.Url("/big.png")},
      {"body over the byte cap", server.Url("/heavy.png")},
      {"neither PNG nor JPEG", server.Url("/junk.png")},
      {"missing", server.Url("/none.png")},
      {"not http", "ftp://127.0.0.1/face.png"},
      {"local file", "file:///etc/passwd"},
  };
  AvatarLimits limits;
  limits.mDownload.maxBodyBytes = 4000;
  limits.mDownload.totalTimeout = std::chrono::milliseconds(5000);
  for (const Case& c : cases) {
    seen.clear();
    MakeDialog(limits);
    events.Emit<Net::SelfProfileDataReceived>(ProfileData("Иван", "КОВУ", c.url));
    ASSERT_TRUE(PumpUntil("avatar")) << c.name;
    EXPECT_FALSE(Model().mSelfUser->mPicture) << c.name;
    imgui.Frame(Drawer());
    const auto* texture = dynamic_cast<const FakeTexture*>(Model().mSelfUser->mTexture.get());
    ASSERT_NE(texture, nullptr) << c.name;
    EXPECT_EQ(texture->width, 64u) << c.name;
    EXPECT_EQ(texture->format, TextureFormat::RGB) << c.name;
    EXPECT_EQ(texture->uploads, 0) << c.name;
    dialog.reset();
  }
}

TEST(PeekPictureSizeTest, ReadsHeadersAndRefusesBrokenOnes) {
  const std::string png = MakePng(7, 5);
  const std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0,
                               0x00, 0x11, 0x08, 0x01, 0x02, 0x03, 0x04, 0x03};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  } cases[] = {
      {"png", std::vector<std::uint8_t>(png.begin(), png.end()), std::make_pair(7u, 5u)},
      {"jpeg after APP0", std::vector<std::uint8_t>(std::begin(jpeg), std::end(jpeg)), std::make_pair(0x304u, 0x102u)},
      {"png cut short", std::vector<std::uint8_t>(png.begin(), png.begin() + 20), std::nullopt},
      {"jpeg cut in its frame header", std::vector<std::uint8_t>(std::begin(jpeg), std::begin(jpeg) + 14), std::nullopt},
      {"jpeg with a zero length", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xC0}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PeekPictureSize(c.bytes), c.size) << c.name;
}

}  // namespace
}  // namespace testing
}  // namespace farhand
}  // namespace vuri
