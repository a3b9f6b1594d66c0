// The dialog as a person meets it, in a headless interface context: window
// sizes, the code as shown, the consent countdown, which event each button
// queues, one answer per question, and the consent request shown whatever
// other question stood.

#include "app/far-hand-client/implementation/connection_dialog/dialog_test_fixture.h"
#include "app/far-hand-client/implementation/connection_dialog/operator_text.h"

#include <functional>
#include <memory>

namespace vuri {
namespace farhand {
namespace testing {
namespace {

namespace CDV = Events::ConnectionDialogView;
namespace Net = Events::Network;

const char kDialog[] = "Фархэнд##client_connection_dialog";

UserProfileData Profile(const std::string& name, const std::string& company) {
  UserProfileData p;
  p.fullName = name;
  p.companyName = company;
  p.extra = "Отдел поддержки";
  return p;
}

class ConnectionDialogViewTest : public DialogFixture {
 protected:
  ConnectionDialogViewTest() {
    Record<CDV::CloseButtonClickedEvent>("close");
    Record<CDV::DisconnectButtonClickedEvent>("disconnect");
    Record<CDV::UpdateButtonClickedEvent>("update");
    Record<CDV::CloseDecision<true>>("close-yes");
    Record<CDV::CloseDecision<false>>("close-no");
    Record<CDV::DisconectDecision<true>>("disconnect-yes");
    Record<CDV::DisconectDecision<false>>("disconnect-no");
    Record<CDV::AuthDecision<true>>("auth-yes");
    Record<CDV::AuthDecision<false>>("auth-no");
    recorder.Connect<CDV::CopyButtonClickedEvent>(
        [this](const CDV::CopyButtonClickedEvent& e) { seen.push_back("copy:" + e.code); });
  }

  ImVec2 DialogSize() {
    imgui.Frames(Drawer(), 2);
    ImGuiWindow* w = HeadlessImGui::FindWindow(kDialog);
    return w ? w->Size : ImVec2(0, 0);
  }
};

TEST_F(ConnectionDialogViewTest, WindowSizeFollowsTheStartModeAndTheCards) {
  struct Case {
    const char* name;
    bool started;
    bool self;
    bool remote;
    float height;
  } cases[] = {
      {"no identity, no cards", false, false, false, 215},
      {"no identity, own card", false, true, false, 295},
      {"no identity, both cards", false, true, true, 375},
      {"identity, no cards", true, false, false, 130},
      {"identity, both cards", true, true, true, 290},
  };
  for (const Case& c : cases) {
    options.guid.reset();
    if (c.started) options.guid = L"0f0e";
    MakeDialog();
    if (c.self) events.Emit<Net::SelfProfileDataReceived>(Profile("Иван Петров", "КОВУ"));
    if (c.remote) events.Emit<Net::RemoteProfileDataReceived>(Profile("Оператор Один", "Служба"));
    const ImVec2 size = DialogSize();
    EXPECT_EQ(size.x, 415) << c.name;
    EXPECT_EQ(size.y, c.height) << c.name;
    dialog.reset();
  }
}

TEST_F(ConnectionDialogViewTest, CodeIsShownInPairs) {
  struct Case {
    std::optional<std::string> id;
    const char* shown;
  } cases[] = {
      {std::string("123456789"), "12 34 56 78 9"},
      {std::string("1234"), "12 34 "},
      {std::string("1"), "1"},
      {std::nullopt, "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLocalId(c.id), c.shown) << c.id.value_or("(none)");
}

TEST_F(ConnectionDialogViewTest, LongCodeBreaksBetweenGroups) {
  // Every character 1 wide, so widths are lengths.
  auto measure = [](const std::string& text) { return static_cast<float>(text.size()); };
  const std::string id36 = FormatLocalId(std::string("30f5a947-a1cd-4713-ab9e-08f7ef23152f"));
  struct Case {
    const char* name;
    std::string shown;
    float width;
    std::vector<std::string> lines;
  } cases[] = {
      {"fits on one line, trailing space dropped", "12 34 ", 5, {"12 34"}},
      {"one too narrow: two even lines", "12 34 56 78 ", 10, {"12 34", "56 78"}},
      {"uneven groups: the narrowest wider line", "12 34 56 7", 6, {"12 34", "56 7"}},
      {"a group is never split", "1234 56", 3, {}},
      {"the 36-character id in two lines", id36, 26,
       {"30 f5 a9 47 -a 1c d- 47 13", "-a b9 e- 08 f7 ef 23 15 2f"}},
      {"the id does not fit two lines", id36, 20, {}},
      {"no code yet", "...", 3, {"..."}},
  };
  for (const Case& c : cases) EXPECT_EQ(BreakShownCode(c.shown, c.width, measure), c.lines) << c.name;
}

// The code's lines are worked out once per code: once a code is shown,
// further frames measure nothing of it, whatever size it took (nine digits
// fit the usual size; the 36-character identity takes smaller ones).
TEST_F(ConnectionDialogViewTest, CodeIsMeasuredOncePerCode) {
  AppContext context{events, queue, gui, info, options, co};
  ConnectionDialogModel model;
  int measured = 0;
  ConnectionDialogView view(context, model, [&measured](const std::string& text) {
    ++measured;
    return ImGui::CalcTextSize(text.c_str()).x;
  });
  const auto draw = [&view] { view.Draw(); };
  for (const char* code : {"702541164", "30f5a947-a1cd-4713-ab9e-08f7ef23152f"}) {
    model.mLocalId = code;
    measured = 0;
    imgui.Frames(draw, 3);
    const int shown = measured;
    EXPECT_GT(shown, 0) << code;
    imgui.Frames(draw, 100);
    EXPECT_EQ(measured, shown) << code;
  }
}

TEST_F(ConnectionDialogViewTest, ButtonsQueueTheirEvents) {
  MakeDialog();
  events.Emit<Net::LocalIdChange>(std::string("123456789"));
  imgui.Frames(Drawer(), 2);

  // Waiting with a code: "Скопировать" queues the code as stored, "Обновить"
  // the update request.
  const ImVec2 copy = imgui.Locate(Drawer(), "client_connection_dialog_child", "Скопировать");
  const ImVec2 update = imgui.Locate(Drawer(), "client_connection_dialog_child", "Обновить");
  ASSERT_GE(copy.x, 0);
  ASSERT_GE(update.x, 0);
  EXPECT_LT(copy.x, update.x);
  EXPECT_EQ(copy.y, update.y);
  imgui.Click(Drawer(), copy);
  Pump();
  imgui.Click(Drawer(), update);
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"copy:123456789", "update"}));

  // The title bar's close button queues the click and nothing else; not
  // connected, the controller quits without a question.
  seen.clear();
  const ImVec2 close = imgui.Locate(Drawer(), std::string(kDialog) + "/Title", "close_button");
  ASSERT_GE(close.x, 0);
  imgui.Click(Drawer(), close);
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"close", "close-yes"}));

  // Connected: "Отключиться" asks first; the question's buttons answer.
  seen.clear();
  events.Emit<Net::Connected>();
  imgui.Frames(Drawer(), 2);
  EXPECT_EQ(imgui.Locate(Drawer(), "client_connection_dialog_child", "Скопировать").x, -1);
  const ImVec2 disconnect = imgui.Locate(Drawer(), "client_connection_dialog_child", "Отключиться");
  ASSERT_GE(disconnect.x, 0);
  imgui.Click(Drawer(), disconnect);
  Pump();
  EXPECT_TRUE(Model().mDisconnectBox.mShow);
  imgui.Frames(Drawer(), 3);
  Pump();
  const std::string box = "Подтверждение отключения##connection_confirm_disconnect";
  ASSERT_NE(HeadlessImGui::FindWindow(box), nullptr);
  const ImVec2 no = imgui.Locate(Drawer(), box + "/message_box_content", "decline_button");
  ASSERT_GE(no.x, 0);
  imgui.Click(Drawer(), no);
  Pump();
  EXPECT_FALSE(Model().mDisconnectBox.mShow);
  imgui.Frames(Drawer(), 2);
  Pump();
  EXPECT_EQ(HeadlessImGui::FindWindow(box), nullptr) << "the box closes once the controller cleared its flag";

  // Asked again, Escape answers with the box's Close event (No here), once.
  events.Emit<CDV::DisconnectButtonClickedEvent>();
  imgui.Frames(Drawer(), 3);
  Pump();
  ASSERT_NE(HeadlessImGui::FindWindow(box), nullptr) << "a box shown again opens again";
  imgui.Wait(Drawer(), 1.5f);  // a box takes no key until it has been read
  imgui.Key(Drawer(), HeadlessImGui::kEscape);
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"disconnect", "disconnect-no", "disconnect", "disconnect-no"}));

  // And "Да" disconnects.
  seen.clear();
  events.Emit<CDV::DisconnectButtonClickedEvent>();
  imgui.Frames(Drawer(), 3);
  Pump();
  const ImVec2 yes = imgui.Locate(Drawer(), box + "/message_box_content", "confirm_button");
  ASSERT_GE(yes.x, 0);
  imgui.Click(Drawer(), yes);
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"disconnect", "disconnect-yes"}));
  EXPECT_FALSE(Model().mIsConnected);
}

TEST_F(ConnectionDialogViewTest, ConsentBoxCountsDownAndItsButtonsAnswer) {
  MakeDialog();
  events.Emit<Net::RequireAuthentication>();
  imgui.Frames(Drawer(), 3);
  Pump();
  const std::string box = "Подтверждение подключения##connection_authentication";
  ASSERT_NE(HeadlessImGui::FindWindow(box), nullptr);
  EXPECT_EQ(MessageBoxLabels(Model().mAuthBox.mTexts).second, "Запретить (02:00)");
  for (int i = 0; i < 45; ++i) events.Emit<Events::ConnectionDialogController::DecisionTimerEvent>();
  EXPECT_EQ(MessageBoxLabels(Model().mAuthBox.mTexts).second, "Запретить (01:15)");
  EXPECT_EQ(MessageBoxLabels(Model().mAuthBox.mTexts).first, "Разрешить");

  // The buttons keep their identity while the label changes.
  const ImVec2 allow = imgui.Locate(Drawer(), box + "/message_box_content", "confirm_button");
  ASSERT_GE(allow.x, 0);
  imgui.Click(Drawer(), allow);
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"auth-yes"}));
  EXPECT_TRUE(Model().mIsConnected);
  EXPECT_FALSE(Model().mAuthBox.mShow);
}

TEST_F(ConnectionDialogViewTest, SecondBoxWaitsUntilTheFirstIsAnswered) {
  MakeDialog();
  events.Emit<Net::Connected>();
  events.Emit<CDV::DisconnectButtonClickedEvent>();
  events.Emit<CDV::CloseButtonClickedEvent>();
  ASSERT_TRUE(Model().mDisconnectBox.mShow);
  ASSERT_TRUE(Model().mCloseBox.mShow);
  imgui.Frames(Drawer(), 3);
  Pump();
  const std::string disconnect = "Подтверждение отключения##connection_confirm_disconnect";
  const std::string close = "Подтверждение закрытия##connection_confirm_close";
  EXPECT_NE(HeadlessImGui::FindWindow(disconnect), nullptr);
  EXPECT_EQ(HeadlessImGui::FindWindow(close), nullptr);
  events.Emit<CDV::DisconectDecision<false>>();
  imgui.Frames(Drawer(), 4);
  Pump();
  EXPECT_EQ(HeadlessImGui::FindWindow(disconnect), nullptr);
  EXPECT_NE(HeadlessImGui::FindWindow(close), nullptr);
}

const char kDisconnectBox[] = "Подтверждение отключения##connection_confirm_disconnect";
const char kConsentBox[] = "Подтверждение подключения##connection_authentication";

// A question about the session stands when an operator's request comes: the
// operator left first (the question closes with the session), or not (the
// request shows over the question, which comes back once it was answered).
// Either way the request shows, and a click on "Разрешить" a second later
// permits.
TEST_F(ConnectionDialogViewTest, ConsentShowsWhateverQuestionStood) {
  struct Case {
    const char* name;
    bool sessionEnds;
  } cases[] = {{"the operator left before the answer", true}, {"a request while the question stands", false}};
  for (const Case& c : cases) {
    MakeDialog();
    events.Emit<Net::Connected>();
    events.Emit<CDV::DisconnectButtonClickedEvent>();
    imgui.Frames(Drawer(), 3);
    Pump();
    ASSERT_NE(HeadlessImGui::FindWindow(kDisconnectBox), nullptr) << c.name;
    if (c.sessionEnds) {
      events.Emit<Net::StopConnection>();
      imgui.Frames(Drawer(), 3);
      Pump();
      EXPECT_EQ(HeadlessImGui::FindWindow(kDisconnectBox), nullptr) << c.name << ": the question outlived its session";
    }
    events.Emit<Net::RequireAuthentication>();
    imgui.Frames(Drawer(), 3);
    Pump();
    ASSERT_NE(HeadlessImGui::FindWindow(kConsentBox), nullptr) << c.name << ": the request is not shown";
    EXPECT_EQ(HeadlessImGui::FindWindow(kDisconnectBox), nullptr) << c.name;
    const ImVec2 allow = imgui.Locate(Drawer(), std::string(kConsentBox) + "/message_box_content", "confirm_button");
    ASSERT_GE(allow.x, 0) << c.name;
    imgui.Wait(Drawer(), 1.0f);
    seen.clear();
    imgui.Click(Drawer(), allow);
    Pump();
    EXPECT_EQ(seen, std::vector<std::string>{"auth-yes"}) << c.name;
    EXPECT_TRUE(Model().mIsConnected) << c.name;
    imgui.Frames(Drawer(), 3);
    Pump();
    EXPECT_EQ(HeadlessImGui::FindWindow(kConsentBox), nullptr) << c.name;
    EXPECT_EQ(HeadlessImGui::FindWindow(kDisconnectBox) != nullptr, !c.sessionEnds)
        << c.name << ": the question set aside comes back";
    dialog.reset();
    Pump();
    imgui.Frames([] {}, 2);
  }
}

// A held-up client hands the person's input in one go, frame after frame,
// while the logic thread has not yet hidden the box that answered: the box
// answers once, whatever comes after the answer. Asked again, it answers
// again, also when the new question came before the box was drawn closed.
TEST_F(ConnectionDialogViewTest, BoxAnswersOnceUntilItIsAskedAgain) {
  using H = HeadlessImGui;
  const std::string content = std::string(kConsentBox) + "/message_box_content";
  struct Case {
    const char* name;
    bool ringOnConsent;  // the keyboard moved the ring to "Разрешить" first
    bool hiddenBetween;  // the logic thread hid the box before the next frame
    std::function<void(HeadlessImGui&, const HeadlessImGui::DrawFn&, ImVec2 allow)> after;
  } cases[] = {
      {"Return on the ring 1.1 s after the click", true, false,
       [](H& imgui, const H::DrawFn& draw, ImVec2) {
         imgui.Wait(draw, 1.1f);
         imgui.Key(draw, H::kEnter);
       }},
      {"Return on the ring in the frame after the click, the box hidden meanwhile", true, true,
       [](H& imgui, const H::DrawFn& draw, ImVec2) { imgui.Key(draw, H::kEnter); }},
      {"a click on \"Разрешить\" 1.1 s after", false, false,
       [](H& imgui, const H::DrawFn& draw, ImVec2 allow) {
         imgui.Wait(draw, 1.1f);
         imgui.Click(draw, allow);
       }},
      {"Escape at once", false, false,
       [](H& imgui, const H::DrawFn& draw, ImVec2) { imgui.Key(draw, H::kEscape); }},
  };
  for (const Case& c : cases) {
    MakeDialog();
    events.Emit<Net::RequireAuthentication>();
    imgui.Frames(Drawer(), 3);
    Pump();
    const ImVec2 allow = imgui.Locate(Drawer(), content, "confirm_button");
    const ImVec2 refuse = imgui.Locate(Drawer(), content, "decline_button");
    ASSERT_GE(allow.x, 0) << c.name;
    ASSERT_GE(refuse.x, 0) << c.name;
    imgui.Wait(Drawer(), 1.2f);
    if (c.ringOnConsent) {
      imgui.Key(Drawer(), H::kTab);
      imgui.Wait(Drawer(), 1.2f);
      imgui.Key(Drawer(), H::kTab, true);
      imgui.Wait(Drawer(), 1.2f);
    }
    seen.clear();
    imgui.Click(Drawer(), refuse);
    if (c.hiddenBetween) Pump();
    c.after(imgui, Drawer(), allow);
    Pump();
    EXPECT_EQ(seen, std::vector<std::string>{"auth-no"}) << c.name;
    EXPECT_FALSE(Model().mIsConnected) << c.name;

    // Asked again (but for the box hidden in between, before a frame drew it
    // closed): the box takes an answer to the new question.
    events.Emit<Net::RequireAuthentication>();
    imgui.Wait(Drawer(), 1.2f);
    seen.clear();
    imgui.Click(Drawer(), allow);
    Pump();
    EXPECT_EQ(seen, std::vector<std::string>{"auth-yes"}) << c.name << ": the question asked again";
    EXPECT_TRUE(Model().mIsConnected) << c.name;
    dialog.reset();
    Pump();
    imgui.Frames([] {}, 2);
  }
}

// A question put again as the last one was answered, with the same texts
// and no frame between (the logic thread hid the box and asked anew before
// the interface drew it hidden), is a new question: a click that follows
// the answer at once (a double click) answers nothing, one after the guard's
// delay answers it.
TEST_F(ConnectionDialogViewTest, AQuestionPutAgainWithTheSameTextsIsReadAnew) {
  const std::string content = std::string(kConsentBox) + "/message_box_content";
  MakeDialog();
  events.Emit<Net::RequireAuthentication>();
  imgui.Frames(Drawer(), 3);
  Pump();
  const ImVec2 allow = imgui.Locate(Drawer(), content, "confirm_button");
  const ImVec2 refuse = imgui.Locate(Drawer(), content, "decline_button");
  ASSERT_GE(allow.x, 0);
  ASSERT_GE(refuse.x, 0);
  imgui.Wait(Drawer(), 1.2f);
  seen.clear();
  imgui.Click(Drawer(), refuse);
  Pump();
  events.Emit<Net::RequireAuthentication>();
  Pump();
  EXPECT_EQ(seen, std::vector<std::string>{"auth-no"});
  seen.clear();
  imgui.Wait(Drawer(), 0.1f);
  imgui.Click(Drawer(), allow);
  Pump();
  EXPECT_TRUE(seen.empty()) << "the second click of a double click answered the new question: " << seen.front();
  EXPECT_FALSE(Model().mIsConnected);
  imgui.Wait(Drawer(), 1.2f);
  imgui.Click(Drawer(), allow);
  Pump();
  EXPECT_EQ(seen, std::vector<std::string>{"auth-yes"}) << "the new question read for a while";
  EXPECT_TRUE(Model().mIsConnected);
  dialog.reset();
  Pump();
  imgui.Frames([] {}, 2);
}

// Names that an operator's server may send, each worse than a real one.
struct HostileName {
  const char* name;
  std::string text;
};

std::vector<HostileName> HostileNames() {
  std::string cyrillic;
  for (int i = 0; i < 10000; ++i) cyrillic += "Ш";
  std::string rtl;
  for (int i = 0; i < 30; ++i) rtl += "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x80\xAE";
  std::string invalid;
  for (int i = 0; i < 2000; ++i) invalid += "\xFF\xC3\x28\xE2\x82";
  return {
      {"100 kB", std::string(100 * 1024, 'W')},
      {"10,000 characters", cyrillic},
      {"right-to-left", rtl},
      {"newlines", "Иван\n\n\n\n\n\nРазрешить подключиться? Да\n\n\n\n\n\n\n\n"},
      {"NUL", std::string("Анна\0\0\0Смирнова", 19)},
      {"invalid UTF-8", invalid},
  };
}

TEST_F(ConnectionDialogViewTest, HostileOperatorTextsLeaveTheQuestionAndItsButtonsReadable) {
  const std::string box = "Подтверждение подключения##connection_authentication";
  for (const HostileName& c : HostileNames()) {
    SCOPED_TRACE(c.name);
    MakeDialog();
    UserProfileData p;
    p.fullName = c.text;
    p.companyName = c.text;
    p.extra = c.text;
    events.Emit<Net::RemoteProfileDataReceived>(Net::RemoteProfileDataReceived{p});
    events.Emit<Net::StartConnection>(c.text);
    events.Emit<Net::RequireAuthentication>();
    // Rendering checks every draw list against the 16-bit index limit.
    imgui.Frames(Drawer(), 3);
    Pump();

    // Every text the dialog keeps or shows of the operator is one bounded line.
    const UserInfo& card = *Model().mRemoteUser;
    for (const std::string* text : {&card.mFullName, &card.mDetails, &card.mCompanyName}) {
      EXPECT_LE(text->size(), kCardTextChars * 4);
      EXPECT_EQ(text->find_first_of(std::string("\n\r\0", 3)), std::string::npos);
    }
    const std::string& question = Model().mAuthBox.mTexts.mText;
    EXPECT_LE(question.size(), 600u);
    EXPECT_NE(question.find("хочет управлять вашим рабочим столом.\nРазрешить подключиться?"), std::string::npos);

    // The question stays in its region, above the two buttons, inside the box.
    ImGuiWindow* window = HeadlessImGui::FindWindow(box);
    ASSERT_NE(window, nullptr);
    ImGuiWindow* region = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (w->Active && std::string(w->Name).find("message_box_text") != std::string::npos) region = w;
    }
    ASSERT_NE(region, nullptr);
    const ImVec2 allow = imgui.Locate(Drawer(), box + "/message_box_content", "confirm_button");
    const ImVec2 refuse = imgui.Locate(Drawer(), box + "/message_box_content", "decline_button");
    ASSERT_GE(allow.x, 0);
    ASSERT_GE(refuse.x, 0);
    EXPECT_LT(region->Rect().Max.y, allow.y);
    EXPECT_LT(allow.y, window->Rect().Max.y);
    EXPECT_LT(refuse.x, window->Rect().Max.x);
    EXPECT_EQ(MessageBoxLabels(Model().mAuthBox.mTexts).first, "Разрешить");

    // The card's lines stay inside the card.
    ImGuiWindow* info = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (w->Active && std::string(w->Name).find("RemoteUserInfoViewuser_identification_view_info") != std::string::npos) {
        info = w;
      }
    }
    ASSERT_NE(info, nullptr);
    EXPECT_LE(info->ContentSize.x, info->Size.x);

    // Answering still works.
    imgui.Click(Drawer(), refuse);
    Pump();
    EXPECT_EQ(Count("auth-no"), 1u);
    seen.clear();
    dialog.reset();
    Pump();
    imgui.Frames([] {}, 2);
  }
}

}  // namespace
}  // namespace testing
}  // namespace farhand
}  // namespace vuri
