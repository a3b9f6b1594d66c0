// The view kit in a headless interface context: the client's fonts, font
// look-up, button sizes, the dialog window's title bar, and the question
// box's answers.

#include <gtest/gtest.h>

#include <cmath>

#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/headless_imgui.h"
#include "app/far-hand-client/implementation/views/message_box.h"
#include "app/far-hand-client/implementation/views/palette.h"
#include "app/far-hand-client/implementation/views/view_draw_context.h"

namespace vuri {
namespace farhand {
namespace testing {
namespace {

TEST(FontsTest, EveryKeyIsRegisteredInOrderWithTheEmbeddedFont) {
  HeadlessImGui imgui;
  ASSERT_EQ(imgui.fonts.size(), DefaultFontKeys().size());
  for (std::size_t i = 0; i < imgui.fonts.size(); ++i) {
    const RegisteredFont& f = imgui.fonts[i];
    EXPECT_TRUE(f.mKey.Matches(DefaultFontKeys()[i])) << i;
    ASSERT_NE(f.mFont, nullptr) << i;
    EXPECT_EQ(f.mFont->FontSize, static_cast<float>(f.mKey.mSize)) << i;
    // Cyrillic glyphs are present, not the fallback.
    EXPECT_NE(f.mFont->FindGlyphNoFallback(0x0416 /* Ж */), nullptr) << i;
  }
  // A missing system font file never reaches the atlas (which would assert).
  ImGui::GetIO().Fonts->Clear();
  const FontList fonts = LoadFonts({{0, 18}}, "/nonexistent/system.ttf");
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_NE(fonts[0].mFont, nullptr);
}

class ViewKitTest : public ::testing::Test {
 protected:
  ViewKitTest() : draw(window, imgui.fonts, events) {}

  HeadlessImGui imgui;
  EventSystem events;
  FakeWindow window;
  ViewDrawContext draw;
};

TEST_F(ViewKitTest, FontLookupFallsBackToTheDefaultFont) {
  imgui.Frame([&] {
    ImGui::Begin("probe");
    draw.PushFont(FontKey{0, 42});
    EXPECT_EQ(ImGui::GetFont()->FontSize, 42.0f);
    draw.PopFont();
    draw.PushFont(FontKey{0, 42 + 256});  // only the low byte of the size counts
    EXPECT_EQ(ImGui::GetFont()->FontSize, 42.0f);
    draw.PopFont();
    draw.PushFont(FontKey{1, 99});
    EXPECT_EQ(ImGui::GetFont(), ImGui::GetIO().Fonts->Fonts[0]);
    draw.PopFont();
    ImGui::End();
  });
}

TEST_F(ViewKitTest, ButtonSizes) {
  imgui.Frame([&] {
    ImGui::Begin("probe");
    draw.PushFont(FontKey{0, 14});
    const float textWidth = ImGui::CalcTextSize("Обновить").x;
    EXPECT_EQ(draw.CalcButtonSize("Обновить", {125, true}).x, 125.0f);
    EXPECT_EQ(draw.CalcButtonSize("Обновить", {125, true}).y, 24.0f) << "at least 24 high";
    EXPECT_EQ(draw.CalcButtonSize("Обновить", {}).x, textWidth + 24.0f);
    draw.PopFont();
    draw.PushFont(FontKey{0, 42});
    const float tall = ImGui::CalcTextSize("Обновить").y;
    EXPECT_GT(tall, 24.0f);
    EXPECT_EQ(draw.CalcButtonSize("Обновить", {125, true}).y, tall) << "a tall label makes a tall button";
    draw.PopFont();
    ImGui::End();
  });
}

TEST_F(ViewKitTest, DialogWindowHasTheTitleBarAndReportsItsButtons) {
  WindowState state;
  std::int32_t result = 0;
  int contentFrames = 0;
  const auto frame = [&] {
    draw.CenterNextWindowOnMonitor(ImVec2(415, 215));
    result |= draw.BeginDialogWindow("Окно##probe", "Окно", 415, 215, state, true, [&] { ++contentFrames; },
                                     ImGuiCond_Always);
  };
  imgui.Frames(frame, 2);
  ImGuiWindow* w = HeadlessImGui::FindWindow("Окно##probe");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Pos.x, std::floor((1024 - 415) / 2.0f));
  EXPECT_EQ(w->Size.x, 415);
  EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoTitleBar);
  EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoResize);
  EXPECT_EQ(contentFrames, 2);
  EXPECT_EQ(result, 0);

  const ImVec2 close = imgui.Locate(frame, "Окно##probe/Title", "close_button");
  const ImVec2 minimise = imgui.Locate(frame, "Окно##probe/Title", "minimize_button");
  ASSERT_GE(close.x, 0);
  ASSERT_GE(minimise.x, 0);
  EXPECT_GT(close.x, minimise.x);
  EXPECT_LT(close.y, w->Pos.y + 40) << "both sit in the 40-pixel band";
  EXPECT_EQ(imgui.Locate(frame, "Окно##probe/Title", "maximize_button").x, -1) << "a dialog cannot be maximised";
  result = 0;
  imgui.Click(frame, close);
  EXPECT_EQ(result, kWindowClosed);
  result = 0;
  imgui.Click(frame, minimise);
  EXPECT_EQ(result, kWindowMinimised);
}

TEST_F(ViewKitTest, TitleOverItsLimitIsCutAndShownWhole) {
  const std::string title = "Очень длинный заголовок окна для проверки";
  struct Case {
    const char* name;
    bool limitOn;
    bool tooltip;
  } cases[] = {{"no limit", false, false}, {"limit of 120", true, true}};
  for (const Case& c : cases) {
    WindowState state;
    state.mTitleWidthLimitOn = c.limitOn;
    state.mTitleWidthLimit = 120;
    const auto frame = [&] {
      draw.BeginDialogWindow("Заголовок##probe", title, 415, 215, state, false, [] {}, ImGuiCond_Always);
    };
    imgui.Frames(frame, 2);
    ImGuiWindow* w = HeadlessImGui::FindWindow("Заголовок##probe");
    ASSERT_NE(w, nullptr);
    const ImVec2 onTitle(w->Pos.x + 30, w->Pos.y + 20);
    imgui.Frame(frame, onTitle);
    imgui.Frame(frame, onTitle);
    EXPECT_EQ(HeadlessImGui::FindWindow("##Tooltip") != nullptr, c.tooltip) << c.name;
    imgui.Frames(frame, 2);
  }
}

// A window that the window system gives the keyboard focus with no click in
// it (a window manager's switcher) takes the keys when it takes input (the
// dialog the person started), though another window of the client came up
// after it and holds the interface's focus. A window the client showed on its
// own takes none: the window system's focus there (a manager's fallback, keys
// sent to the window under the pointer) counts for nothing.
TEST_F(ViewKitTest, WindowFocusedWithoutAClickTakesTheKeysOnlyWhenItTakesInput) {
  struct Case {
    const char* name;
    FocusPolicy::Opener opener;
    int presses;
  } cases[] = {
      {"the dialog the person started, focused by a switcher", FocusPolicy::Opener::kStart, 1},
      {"a question the person asked for, focused by a switcher", FocusPolicy::Opener::kPerson, 1},
      {"a window the client showed on its own, focused by a manager's fallback", FocusPolicy::Opener::kClient, 0},
  };
  window.platform_windows = true;
  for (const Case& c : cases) {
    WindowState first, second;
    first.mOpener = c.opener;
    int firstPresses = 0, secondPresses = 0;
    std::int32_t firstResult = 0;
    const std::string firstId = std::string("Первое##probe_first_") + std::to_string(&c - cases);
    const auto frame = [&] {
      firstResult |= draw.BeginDialogWindow(firstId, "Первое", 300, 150, first, true, [&] {
        draw.NextButtonStartsKeyboardFocus();
        if (draw.DrawButton("Кнопка", false, VuriButtons::kNormal, {}, "first_button")) ++firstPresses;
      }, ImGuiCond_Always);
      draw.BeginDialogWindow("Второе##probe_second", "Второе", 300, 150, second, true, [&] {
        if (draw.DrawButton("Кнопка", false, VuriButtons::kNormal, {}, "second_button")) ++secondPresses;
      }, ImGuiCond_Always);
    };
    imgui.Wait(frame, 1.5f);
    ImGuiWindow* w = HeadlessImGui::FindWindow(firstId.c_str());
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(window.PlatformFor(w->ID)->opener, c.opener) << c.name;
    window.PlatformFor(w->ID)->focused = true;
    imgui.Wait(frame, 1.5f);
    imgui.Key(frame, HeadlessImGui::kTab);
    imgui.Wait(frame, 1.5f);
    imgui.Key(frame, HeadlessImGui::kEnter);
    imgui.Frames(frame, 2);
    EXPECT_EQ(firstPresses, c.presses) << c.name << " (its title bar: " << firstResult << ")";
    EXPECT_EQ(secondPresses, 0) << c.name;
    // Both windows go; the next row shows them anew.
    imgui.Frames([] {}, 2);
    window.PlatformFor(w->ID)->focused = false;
  }
}

// A click on a window that took no input (one the client showed on its own)
// acts however long its button is held, also while another window of the
// client, drawn before it, holds the keyboard: that window takes the
// interface's focus back only once the press is over, for taking it while the
// press is held would drop the press, and its release would act on nothing.
TEST_F(ViewKitTest, AClickActsHoweverLongItIsHeldWhileAnotherWindowHoldsTheKeyboard) {
  struct Case {
    const char* name;
    bool keyboardElsewhere;  // the window drawn first holds the keyboard
    float held;              // seconds the button is held past the frame of its press
  } cases[] = {
      {"another window holds the keyboard, a quick click", true, 0.0f},
      {"another window holds the keyboard, held a frame", true, HeadlessImGui::kFrameSeconds},
      {"another window holds the keyboard, held 0.6 s", true, 0.6f},
      {"no window holds the keyboard, held 0.6 s", false, 0.6f},
  };
  window.platform_windows = true;
  for (const Case& c : cases) {
    WindowState first, second;
    first.mOpener = FocusPolicy::Opener::kStart;
    int firstPresses = 0, secondPresses = 0;
    const std::string row = std::to_string(&c - cases);
    const std::string firstId = "Первое##held_first_" + row, secondId = "Второе##held_second_" + row;
    const auto frame = [&] {
      ImGui::SetNextWindowPos(ImVec2(20, 20));
      draw.BeginDialogWindow(firstId, "Первое", 300, 150, first, true, [&] {
        if (draw.DrawButton("Кнопка", false, VuriButtons::kNormal, {}, "first_button")) ++firstPresses;
      }, ImGuiCond_Always);
      ImGui::SetNextWindowPos(ImVec2(400, 300));
      draw.BeginDialogWindow(secondId, "Второе", 300, 150, second, true, [&] {
        if (draw.DrawButton("Кнопка", false, VuriButtons::kNormal, {}, "second_button")) ++secondPresses;
      }, ImGuiCond_Always);
    };
    imgui.Frames(frame, 1);
    ImGuiWindow* firstWindow = HeadlessImGui::FindWindow(firstId);
    ImGuiWindow* secondWindow = HeadlessImGui::FindWindow(secondId);
    ASSERT_NE(firstWindow, nullptr) << c.name;
    ASSERT_NE(secondWindow, nullptr) << c.name;
    window.PlatformFor(firstWindow->ID)->focused = c.keyboardElsewhere;
    const ImVec2 at = imgui.Locate(frame, secondId, "second_button");
    ASSERT_GE(at.x, 0) << c.name;
    imgui.Wait(frame, 1.5f);
    imgui.Frame(frame, at, false);
    imgui.Frame(frame, at, true);
    const int heldFrames = static_cast<int>(c.held / HeadlessImGui::kFrameSeconds + 0.5f);
    for (int i = 0; i < heldFrames; ++i) imgui.Frame(frame, at, true);
    imgui.Frame(frame, at, false);
    imgui.Frames(frame, 2);
    EXPECT_EQ(secondPresses, 1) << c.name;
    EXPECT_EQ(firstPresses, 0) << c.name;
    EXPECT_EQ(window.PlatformFor(secondWindow->ID)->keyboardTaken, 1) << c.name;
    // Both windows go; the next row shows two new ones.
    imgui.Frames([] {}, 2);
  }
}

// A press held on a window acts whatever window of the client appears
// meanwhile, drawn before or after it, also in the frame of a held-up
// client's quick click: no window takes the interface's focus while a press
// is held (it would drop the press); the new window takes it once the button
// is up.
TEST_F(ViewKitTest, APressActsWhateverWindowAppearsWhileItIsHeld) {
  struct Case {
    const char* name;
    bool newDrawnFirst;  // the new window is drawn before the pressed one
    int heldFrames;      // frames the button is held past the frame of its press
    int appearsAt;       // the frame the new window appears in: 0 the press's, heldFrames + 1 the release's
  } cases[] = {
      {"a quick click whose frame shows a window drawn before it", true, 0, 0},
      {"a quick click whose frame shows a window drawn after it", false, 0, 0},
      {"held 0.6 s, a window drawn before it appears 0.1 s in", true, 36, 6},
      {"held 0.6 s, a window drawn after it appears 0.1 s in", false, 36, 6},
      {"held 0.6 s, a window appears in the frame of the release", true, 36, 37},
  };
  window.platform_windows = true;
  for (const Case& c : cases) {
    WindowState pressed, appearing;
    pressed.mOpener = FocusPolicy::Opener::kStart;
    bool shown = false;
    int presses = 0;
    const std::string row = std::to_string(&c - cases);
    const std::string pressedId = "Окно##appear_pressed_" + row, newId = "Новое##appear_new_" + row;
    const auto drawNew = [&] {
      if (!shown) return;
      ImGui::SetNextWindowPos(ImVec2(400, 300));
      // Its content in a child window, as the views draw theirs.
      draw.BeginDialogWindow(newId, "Новое", 300, 150, appearing, true, [&] {
        ImGui::BeginChild("new_content");
        draw.DrawButton("Другая", false, VuriButtons::kNormal, {}, "new_button");
        ImGui::EndChild();
      }, ImGuiCond_Always);
    };
    const auto frame = [&] {
      if (c.newDrawnFirst) drawNew();
      ImGui::SetNextWindowPos(ImVec2(20, 20));
      draw.BeginDialogWindow(pressedId, "Окно", 300, 150, pressed, true, [&] {
        ImGui::BeginChild("pressed_content");
        if (draw.DrawButton("Кнопка", false, VuriButtons::kNormal, {}, "pressed_button")) ++presses;
        ImGui::EndChild();
      }, ImGuiCond_Always);
      if (!c.newDrawnFirst) drawNew();
    };
    imgui.Frames(frame, 1);
    ImGuiWindow* pressedWindow = HeadlessImGui::FindWindow(pressedId);
    ASSERT_NE(pressedWindow, nullptr) << c.name;
    const ImVec2 at = imgui.Locate(frame, pressedId + "/pressed_content", "pressed_button");
    ASSERT_GE(at.x, 0) << c.name;
    imgui.Wait(frame, 1.5f);
    imgui.Frame(frame, at, false);
    for (int i = 0; i <= c.heldFrames; ++i) {
      shown = shown || i == c.appearsAt;
      imgui.Frame(frame, at, true);
    }
    shown = true;
    imgui.Frame(frame, at, false);
    imgui.Frames(frame, 2);
    EXPECT_EQ(presses, 1) << c.name;
    ImGuiWindow* newWindow = HeadlessImGui::FindWindow(newId);
    ASSERT_NE(newWindow, nullptr) << c.name;
    const ImGuiWindow* focused = ImGui::GetCurrentContext()->NavWindow;
    EXPECT_TRUE(focused && focused->RootWindow == newWindow)
        << c.name << ": the new window takes the focus once the button is up; it is on "
        << (focused ? focused->Name : "none");
    // Both windows go; the next row shows two new ones.
    imgui.Frames([] {}, 2);
  }
}

struct BoxYes {};
struct BoxNo {};
struct BoxClose {};

// A question box over the frame's objects, with its answers counted.
class QuestionBoxTest : public ::testing::Test {
 protected:
  static constexpr const char* kBox = "Вопрос##probe_box";

  QuestionBoxTest() {
    app.gui.fonts = imgui.fonts;
    subs.Connect<BoxYes>([this](const BoxYes&) { ++yes; });
    subs.Connect<BoxNo>([this](const BoxNo&) { ++no; });
    subs.Connect<BoxClose>([this](const BoxClose&) { ++closed; });
  }
  ~QuestionBoxTest() override { Pump(); }

  void Pump() {
    for (int round = 0; round < 100; ++round) {
      auto batch = app.queue.TakeAll();
      if (batch.empty()) return;
      for (auto& closure : batch) closure();
    }
  }
  // Frames of the box drawn inside a window, as the views draw theirs.
  HeadlessImGui::DrawFn Drawer() {
    return [this] {
      ImGui::Begin("owner");
      box.Draw();
      ImGui::End();
    };
  }
  void Ask(const std::string& title) {
    state.mTexts.mTitle = title;
    state.mShow = true;
    imgui.Frames(Drawer(), 3);
    Pump();
  }
  void Answered() {
    state.mShow = false;
    imgui.Frames(Drawer(), 3);
    Pump();
  }
  // Where the consent button of an open box is; the box is closed again.
  ImVec2 LocateConsent() {
    Ask("Вопрос");
    const ImVec2 at = imgui.Locate(Drawer(), "message_box_content", "confirm_button");
    Answered();
    return at;
  }
  // Presses the open box by a click at `at` (or by `key` when it is not 0),
  // then checks that it answered `expectedYes` consents and nothing else,
  // and closes it.
  void PressAndExpect(const ImVec2& at, int key, int expectedYes, const char* name) {
    if (key != 0) {
      imgui.Key(Drawer(), key);
    } else {
      imgui.Click(Drawer(), at);
    }
    Pump();
    EXPECT_EQ(yes, expectedYes) << name;
    EXPECT_EQ(no + closed, 0) << name;
    Answered();
  }

  // A key (0 for none), Shift held or not, then `wait` seconds.
  struct Step {
    int key;
    bool shift;
    float wait;
  };
  // Types the steps into the open box and lets the answers come.
  void Type(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      if (step.key != 0) imgui.Key(Drawer(), step.key, step.shift);
      imgui.Wait(Drawer(), step.wait);
    }
    imgui.Frames(Drawer(), 2);
    Pump();
  }

  HeadlessImGui imgui;
  FakeAppContext app;
  EventSubscriptionList subs{app.events};
  MessageBoxState state;
  MessageBoxView<BoxYes, BoxNo, BoxClose> box{app.context, state, kBox};
  int yes = 0;
  int no = 0;
  int closed = 0;
};

TEST_F(QuestionBoxTest, TitleBarOffersOnlyTheCloseButton) {
  Ask("Вопрос");
  ASSERT_NE(HeadlessImGui::FindWindow(kBox), nullptr);
  EXPECT_GE(imgui.Locate(Drawer(), std::string(kBox) + "/Title", "close_button").x, 0);
  EXPECT_EQ(imgui.Locate(Drawer(), std::string(kBox) + "/Title", "minimize_button").x, -1)
      << "a question box cannot be minimised";
}

// Each row: how the first question is answered, then whether Enter, pressed
// as the next question opens (nothing moved by the user), answers it.
TEST_F(QuestionBoxTest, NextQuestionOpensWithNoButtonThatEnterWouldPress) {
  struct Case {
    const char* name;
    const char* button;  // clicked in the first question
  } cases[] = {{"first answered yes by a click", "confirm_button"},
               {"first answered no by a click", "decline_button"}};
  for (const Case& c : cases) {
    yes = no = closed = 0;
    Ask("Первый вопрос");
    const ImVec2 at = imgui.Locate(Drawer(), "message_box_content", c.button);
    ASSERT_GE(at.x, 0) << c.name;
    imgui.Click(Drawer(), at);
    Pump();
    ASSERT_EQ(yes + no, 1) << c.name;
    Answered();
    ASSERT_EQ(HeadlessImGui::FindWindow(kBox), nullptr) << c.name;

    yes = no = closed = 0;
    Ask("Второй вопрос");
    imgui.Key(Drawer(), HeadlessImGui::kEnter);
    imgui.Frames(Drawer(), 2);
    Pump();
    EXPECT_EQ(yes, 0) << c.name << ": Enter answered the new question";
    EXPECT_EQ(no, 0) << c.name << ": Enter answered the new question";
    EXPECT_EQ(closed, 0) << c.name;
    EXPECT_NE(HeadlessImGui::FindWindow(kBox), nullptr) << c.name << ": the question is still open";
    Answered();
  }
}


using H = HeadlessImGui;

// Typing meant for another program, going on while the box opens and takes
// the focus: a key every 150 ms from a second before the box opens until
// three seconds after. The box must not answer, whatever the keys.
TEST_F(QuestionBoxTest, TypingMeantForAnotherProgramNeverAnswers) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // repeated for the whole stream
  } cases[] = {
      {"Down Return", {H::kDown, H::kEnter}},
      {"Up Return", {H::kUp, H::kEnter}},
      {"Right Return", {H::kRight, H::kEnter}},
      {"Home Return", {H::kHome, H::kEnter}},
      {"End Return", {H::kEnd, H::kEnter}},
      {"Page Down Return", {H::kPageDown, H::kEnter}},
      {"space Down space", {H::kSpace, H::kDown, H::kSpace}},
      {"Left Left Return", {H::kLeft, H::kLeft, H::kEnter}},
      {"Tab Return", {H::kTab, H::kEnter}},
      {"Tab keypad Enter", {H::kTab, H::kKeypadEnter}},
      {"letters, Return and space", {65, 66, H::kEnter, 67, H::kSpace}},
      {"Escape", {68, H::kEscape}},
  };
  constexpr int kStrokeFrames = 9;  // 150 ms
  for (const Case& c : cases) {
    yes = no = closed = 0;
    for (int stroke = 0; stroke < (1000 + 3000) / 150; ++stroke) {
      if (stroke == 1000 / 150) {
        state.mTexts.mTitle = c.name;
        state.mShow = true;
      }
      imgui.Key(Drawer(), c.keys[static_cast<std::size_t>(stroke) % c.keys.size()]);
      imgui.Frames(Drawer(), kStrokeFrames - 2);
      Pump();
    }
    EXPECT_EQ(yes, 0) << c.name;
    EXPECT_EQ(no, 0) << c.name;
    EXPECT_EQ(closed, 0) << c.name;
    EXPECT_NE(HeadlessImGui::FindWindow(kBox), nullptr) << c.name << ": the question is still open";
    Answered();
  }
}

// Typing meant for another program with a reader's pause: a few keys 150 ms
// apart as the box opens, a pause of 1.5 s (the person reads what they
// typed, not the box), then a key that would press. Keys that come before
// the box is armed move nothing, so nothing is focused when the last key
// comes.
TEST_F(QuestionBoxTest, TypingWithAReadersPauseNeverAnswers) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // 150 ms apart, from the frame the box opens
    int last;               // after the pause
  } cases[] = {
      {"Up Up, pause, Return", {H::kUp, H::kUp}, H::kEnter},
      {"Left Left, pause, Return", {H::kLeft, H::kLeft}, H::kEnter},
      {"Down Down Down, pause, Return", {H::kDown, H::kDown, H::kDown}, H::kEnter},
      {"Tab Tab Tab, pause, space", {H::kTab, H::kTab, H::kTab}, H::kSpace},
      {"Tab Tab Tab, pause, keypad Enter", {H::kTab, H::kTab, H::kTab}, H::kKeypadEnter},
      {"End Home, pause, Return", {H::kEnd, H::kHome}, H::kEnter},
  };
  for (const Case& c : cases) {
    for (const float pause : {1.5f, 2.0f}) {
      yes = no = closed = 0;
      state.mTexts.mTitle = c.name;
      state.mShow = true;
      for (const int key : c.keys) {
        imgui.Key(Drawer(), key);
        imgui.Wait(Drawer(), 0.15f);
      }
      imgui.Wait(Drawer(), pause);
      imgui.Key(Drawer(), c.last);
      imgui.Wait(Drawer(), 1.0f);
      Pump();
      EXPECT_EQ(yes + no + closed, 0) << c.name << ", a pause of " << pause << " s";
      EXPECT_NE(HeadlessImGui::FindWindow(kBox), nullptr) << c.name << ": the question is still open";
      Answered();
    }
  }
}

// A person who reads the question and answers with the keyboard. The rows
// run one after the other, each in a new box: the first move of a box never
// depends on the box before it.
TEST_F(QuestionBoxTest, KeyboardMovesTheFocusAndPressesOnceTheBoxWasRead) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int yes, no, closed;
  } cases[] = {
      {"Tab lands on the refusal, Return presses it", {{0, false, 1.2f}, {H::kTab, false, 1.2f}, {H::kEnter, false, 0}},
       0, 1, 0},
      {"Tab, a pause, Shift+Tab back to the consent, a pause, keypad Enter presses it",
       {{0, false, 1.2f}, {H::kTab, false, 1.2f}, {H::kTab, true, 1.2f}, {H::kKeypadEnter, false, 0}}, 1, 0, 0},
      {"Shift+Tab right after Tab moves nothing",
       {{0, false, 1.2f}, {H::kTab, false, 0.2f}, {H::kTab, true, 1.2f}, {H::kEnter, false, 0}}, 0, 1, 0},
      {"Up, Up at once, a pause: Return finds nothing focused",
       {{H::kUp, false, 0.15f}, {H::kUp, false, 1.5f}, {H::kEnter, false, 0}}, 0, 0, 0},
      {"Right lands on the refusal", {{0, false, 1.2f}, {H::kRight, false, 1.2f}, {H::kEnter, false, 0}}, 0, 1, 0},
      {"Home lands on the refusal", {{0, false, 1.2f}, {H::kHome, false, 1.2f}, {H::kEnter, false, 0}}, 0, 1, 0},
      {"End lands on the refusal", {{0, false, 1.2f}, {H::kEnd, false, 1.2f}, {H::kEnter, false, 0}}, 0, 1, 0},
      {"Page Down lands on the refusal",
       {{0, false, 1.2f}, {H::kPageDown, false, 1.2f}, {H::kSpace, false, 0}}, 0, 1, 0},
      {"Left lands on the refusal", {{0, false, 1.2f}, {H::kLeft, false, 1.2f}, {H::kEnter, false, 0}}, 0, 1, 0},
      {"Up lands on the refusal", {{0, false, 1.2f}, {H::kUp, false, 1.2f}, {H::kEnter, false, 0}}, 0, 1, 0},
      {"Return right after the move does nothing",
       {{0, false, 1.2f}, {H::kTab, false, 0.15f}, {H::kEnter, false, 1.2f}}, 0, 0, 0},
      {"Return with no button focused does nothing", {{0, false, 1.2f}, {H::kEnter, false, 1.2f}}, 0, 0, 0},
      {"Escape as the box opens does nothing", {{H::kEscape, false, 1.2f}}, 0, 0, 0},
      {"Escape once the box was read closes it", {{0, false, 1.2f}, {H::kEscape, false, 0}}, 0, 0, 1},
  };
  for (const Case& c : cases) {
    yes = no = closed = 0;
    Ask(c.name);
    Type(c.steps);
    EXPECT_EQ(yes, c.yes) << c.name;
    EXPECT_EQ(no, c.no) << c.name;
    EXPECT_EQ(closed, c.closed) << c.name;
    Answered();
  }
}

// The focused button shows a ring of the focus colour; none shows before
// the keyboard moved the focus.
TEST_F(QuestionBoxTest, FocusedButtonShowsTheFocusRing) {
  const auto ringVertices = [] {
    ImGuiWindow* content = HeadlessImGui::FindWindow("message_box_content");
    int count = 0;
    if (!content) return -1;
    for (const ImDrawVert& v : content->DrawList->VtxBuffer) count += v.col == palette::kFocusRing.Packed();
    return count;
  };
  Ask("Вопрос");
  imgui.Wait(Drawer(), 1.2f);
  EXPECT_EQ(ringVertices(), 0);
  imgui.Key(Drawer(), H::kTab);
  EXPECT_GT(ringVertices(), 0);
  Answered();
}

// A click counts only on a box that has been shown for a second, with no key
// pressed in that second.
TEST_F(QuestionBoxTest, ClickCountsOnlyOnceTheBoxWasShownForASecond) {
  const ImVec2 at = LocateConsent();
  ASSERT_GE(at.x, 0);
  struct Case {
    const char* name;
    float wait;     // after the box opens
    int key;        // pressed then, 0 for none
    int yes;
  } cases[] = {{"a click as the box opens", 0.0f, 0, 0},
               {"a click half a second later", 0.5f, 0, 0},
               {"a click right after a key", 1.5f, 65, 0},
               {"a click a second later", 1.2f, 0, 1}};
  for (const Case& c : cases) {
    yes = no = closed = 0;
    Ask(c.name);
    imgui.Wait(Drawer(), c.wait);
    if (c.key != 0) imgui.Key(Drawer(), c.key);
    PressAndExpect(at, 0, c.yes, c.name);
  }
}

// A box that stays open while its question changes (one request answered
// and the next asked between two frames) counts a click only a second after
// the change, so a click meant for the question read before never answers
// the next; nor does Return on the consent focused before the change. The
// countdown on a button is no new question.
TEST_F(QuestionBoxTest, AnotherQuestionInAnOpenBoxIsReadAnew) {
  const ImVec2 at = LocateConsent();
  ASSERT_GE(at.x, 0);
  const auto otherText = [](MessageBoxTexts& t) { t.mText = "Оператор Б хочет подключиться"; };
  struct Case {
    const char* name;
    void (*change)(MessageBoxTexts&);
    float wait;  // after the change
    int key;     // 0: a click on the consent; else the key pressed on the consent focused before the change
    int yes;
  } cases[] = {
      {"another text, a click at once", otherText, 0.0f, 0, 0},
      {"another title, a click half a second later", [](MessageBoxTexts& t) { t.mTitle = "Подтверждение: Б"; },
       0.5f, 0, 0},
      {"another text, a click a second later", otherText, 1.2f, 0, 1},
      {"another text, Return at once", otherText, 0.0f, H::kEnter, 0},
      {"another text, Return a second later", otherText, 1.2f, H::kEnter, 0},
      {"the countdown ticks, a click at once",
       [](MessageBoxTexts& t) { t.mCountdown = Countdown{2, 29.0f, " (29)"}; }, 0.0f, 0, 1},
  };
  for (const Case& c : cases) {
    yes = no = closed = 0;
    state.mTexts = MessageBoxTexts{};
    Ask("Вопрос");
    imgui.Wait(Drawer(), 1.2f);
    if (c.key != 0) {
      // The first move lands on the refusal, Shift+Tab goes back to the consent.
      imgui.Key(Drawer(), H::kTab);
      imgui.Key(Drawer(), H::kTab, true);
    }
    c.change(state.mTexts);
    imgui.Frames(Drawer(), 1);
    imgui.Wait(Drawer(), c.wait);
    PressAndExpect(at, c.key, c.yes, c.name);
  }
}

// A question box opened from a dialog takes the keys alone: the dialog's
// own buttons, behind the box, neither move nor press.
TEST_F(QuestionBoxTest, KeysInABoxNeverReachTheDialogBehindIt) {
  ViewDrawContext draw(app.context);
  WindowState dialog;
  int dialogPresses = 0;
  std::int32_t dialogResult = 0;
  const HeadlessImGui::DrawFn frame = [&] {
    dialogResult |= draw.BeginDialogWindow("Диалог##probe_dialog", "Диалог", 415, 215, dialog, false,
                           [&] {
                             if (draw.DrawButton("Кнопка", false, VuriButtons::kNormal, {}, "dialog_button")) {
                               ++dialogPresses;
                             }
                             box.Draw();
                           },
                           ImGuiCond_Always);
  };
  imgui.Wait(frame, 1.5f);
  state.mTexts.mTitle = "Вопрос";
  state.mShow = true;
  imgui.Wait(frame, 1.5f);
  Pump();
  ASSERT_NE(HeadlessImGui::FindWindow(kBox), nullptr);
  imgui.Key(frame, H::kEnd);
  imgui.Wait(frame, 1.5f);
  imgui.Key(frame, H::kEnter);
  imgui.Frames(frame, 2);
  Pump();
  EXPECT_EQ(dialogPresses, 0) << "the dialog behind the box took the keys";
  EXPECT_EQ(dialogResult, 0) << "the dialog's title bar behind the box took the keys";
  EXPECT_EQ(no, 1) << "the box's refusal, where End took the focus, was pressed";
  state.mShow = false;
  imgui.Frames(frame, 3);
  Pump();
}

// The box in a platform window of its own, as the client shows it: the
// window system maps it and gives it the keyboard focus only when the
// person does (a click on it, a window manager's switcher).
class PlatformQuestionBoxTest : public QuestionBoxTest {
 protected:
  PlatformQuestionBoxTest() { app.gui.window.platform_windows = true; }

  FakeWindow::PlatformWindow* BoxWindow() {
    const ImGuiWindow* w = HeadlessImGui::FindWindow(kBox);
    return w ? app.gui.window.PlatformFor(w->ID) : nullptr;
  }
  // Opens a new question whose platform window shows at once, unfocused.
  void Open(const char* name) {
    state.mTexts = MessageBoxTexts{};
    state.mTexts.mTitle = name;
    state.mShow = true;
    imgui.Frames(Drawer(), 1);
    ASSERT_NE(BoxWindow(), nullptr) << name;
    ASSERT_TRUE(BoxWindow()->shown) << name;
  }
  void Close() {
    Answered();
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (FakeWindow::PlatformWindow* p = app.gui.window.PlatformFor(w->ID)) *p = FakeWindow::PlatformWindow{w->ID};
    }
  }
  // A place on the question's text, away from its buttons.
  ImVec2 OnText() {
    const ImGuiWindow* w = HeadlessImGui::FindWindow(kBox);
    return ImVec2(w->Pos.x + w->Size.x / 2, w->Pos.y + 60);
  }
  // A click at `at`; `focuses`: the click gives the window the keyboard
  // focus (a window manager's click to focus, or the client's own where
  // none runs) as its button goes down.
  void ClickAt(const ImVec2& at, bool focuses) {
    imgui.Frame(Drawer(), at, false);
    if (focuses) BoxWindow()->focused = true;
    imgui.Frame(Drawer(), at, true);
    imgui.Frame(Drawer(), at, false);
  }
  // Opens a question on a window system that stamps its events: `input` is
  // every frame's input moments, the clock at 0 s as the box opens.
  void OpenStamped(const char* name) {
    yes = no = closed = 0;
    input = InputMoments();
    input.stamped = true;
    app.gui.window.input_moments = &input;
    Open(name);
  }
  InputMoments input;

  // Lets the answers come, checks that only `expectedYes` consents came and
  // closes the box.
  void EndRow(int expectedYes, const char* name) {
    imgui.Frames(Drawer(), 2);
    Pump();
    EXPECT_EQ(yes, expectedYes) << name;
    EXPECT_EQ(no + closed, 0) << name;
    Close();
  }
  // Another program's full-screen window covers the box, or goes.
  void Cover() { BoxWindow()->viewable = false; }
  void Uncover() {
    BoxWindow()->viewable = true;
    ++BoxWindow()->seen;
  }
};

// The second before a click counts runs from when the box can be seen: a box
// mapped under another program's full-screen window, or covered by one
// later, takes no click until it has been in sight for a second again. A
// cover and an uncover between two frames count as well.
TEST_F(PlatformQuestionBoxTest, ClickCountsOnceTheBoxWasInSightForASecond) {
  const ImVec2 at = LocateConsent();
  ASSERT_GE(at.x, 0);
  Close();
  // A step: "cover", "uncover", "flash" (covered and uncovered between two
  // frames), or "click"; each then waits `wait` seconds.
  struct Step {
    const char* what;
    float wait;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int yes;
  } cases[] = {
      {"in sight for a second", {{"click", 0}}, 1},
      {"covered as it opens, uncovered, a click 0.3 s later", {{"cover", 3.0f}, {"uncover", 0.3f}, {"click", 0}}, 0},
      {"covered as it opens, uncovered, a click 1.2 s later", {{"cover", 3.0f}, {"uncover", 1.2f}, {"click", 0}}, 1},
      {"covered again, uncovered, a click 0.5 s later",
       {{"cover", 0.5f}, {"uncover", 1.5f}, {"cover", 1.0f}, {"uncover", 0.5f}, {"click", 0}}, 0},
      {"covered and uncovered between two frames, a click 0.5 s later", {{"flash", 0.5f}, {"click", 0}}, 0},
      {"a refused click after the uncover, then another a second later",
       {{"cover", 2.0f}, {"uncover", 0.5f}, {"click", 1.2f}, {"click", 0}}, 1},
  };
  for (const Case& c : cases) {
    yes = no = closed = 0;
    Open(c.name);
    imgui.Wait(Drawer(), 1.2f);
    for (const Step& step : c.steps) {
      const std::string what = step.what;
      if (what == "cover") Cover();
      if (what == "uncover") Uncover();
      if (what == "flash") ++BoxWindow()->seen;
      if (what == "click") ClickAt(at, false);
      imgui.Wait(Drawer(), step.wait);
    }
    EndRow(c.yes, c.name);
  }
}

// A box the client showed on its own takes no input: only a click on it that
// its guard takes gives it the keyboard. The window system's focus reaching
// it otherwise (a manager's fallback or switcher, keys sent to the window
// under the pointer) and a click the guard refused give it nothing: keys then
// count for nothing. A new question in the open box gives the keyboard up
// again, as a box shown anew.
TEST_F(PlatformQuestionBoxTest, OnlyATakenClickGivesTheBoxTheKeyboard) {
  struct Case {
    const char* name;
    float clickAfter;     // seconds from the opening to a click on its text; negative: no click
    bool systemFocus;     // the window system focuses it with no click
    bool newQuestion;     // the client asks another question in the box after the click
    int keyboardTaken;    // how many times the box took the keyboard
    int yes;
  } cases[] = {
      {"the manager's fallback focuses it, no click", -1, true, false, 0, 0},
      {"a click within the first second (refused)", 0.2f, false, false, 0, 0},
      {"a refused click and the manager's click-to-focus", 0.2f, true, false, 0, 0},
      {"a click a second after it shows", 1.5f, false, false, 1, 1},
      {"a click a second after it shows, then another question", 1.5f, false, true, 1, 0},
  };
  for (const Case& c : cases) {
    yes = no = closed = 0;
    Open(c.name);
    EXPECT_FALSE(BoxWindow()->takesInput) << c.name << ": shown on its own, it takes no input";
    EXPECT_EQ(BoxWindow()->opener, FocusPolicy::Opener::kClient) << c.name;
    if (c.systemFocus) BoxWindow()->focused = true;
    if (c.clickAfter >= 0) {
      imgui.Wait(Drawer(), c.clickAfter);
      ClickAt(OnText(), false);
    }
    if (c.newQuestion) {
      state.mTexts.mTitle = "Другой вопрос";
      imgui.Frames(Drawer(), 1);
      EXPECT_EQ(BoxWindow()->keyboardReleased, 1) << c.name;
      EXPECT_FALSE(BoxWindow()->takesInput) << c.name;
    }
    // Tab, a pause, Shift+Tab, a pause, Return: the consent where keys count.
    Type({{0, false, 1.5f}, {H::kTab, false, 1.5f}, {H::kTab, true, 1.5f}, {H::kEnter, false, 0}});
    EXPECT_EQ(BoxWindow()->keyboardTaken, c.keyboardTaken) << c.name;
    EXPECT_EQ(yes, c.yes) << c.name;
    EXPECT_EQ(no + closed, 0) << c.name;
    Close();
  }
}

// A question the person asked for (a click on its dialog, the dialog's close
// request) takes the keyboard as it shows; one the client asks on its own
// does not, whatever the person did a moment before.
TEST_F(PlatformQuestionBoxTest, OnlyAQuestionThePersonAskedForOpensWithTheKeyboard) {
  for (const bool byPerson : {true, false}) {
    yes = no = closed = 0;
    state.mAskedByPerson = byPerson;
    Open(byPerson ? "asked by the person" : "asked by the client");
    EXPECT_EQ(BoxWindow()->opener, byPerson ? FocusPolicy::Opener::kPerson : FocusPolicy::Opener::kClient);
    EXPECT_EQ(BoxWindow()->takesInput, byPerson);
    Close();
  }
  state.mAskedByPerson = false;
}

// The mouse answers the box whether or not it has the keyboard focus, once
// it has been on the screen for a second; a press it does not take starts
// that second again.
TEST_F(PlatformQuestionBoxTest, ClickCountsOnceTheWindowWasShownForASecondFocusedOrNot) {
  const ImVec2 at = LocateConsent();
  ASSERT_GE(at.x, 0);
  Close();
  struct Case {
    const char* name;
    bool mapLate;                // mapped 0.6 s after the kit showed it; the clicks count from the map
    std::vector<float> clicks;   // seconds between clicks, the first from the box's opening
    bool focuses;                // the click gives the window the focus
    int yes;
  } cases[] = {
      {"unfocused, a click a second later", false, {1.2f}, false, 1},
      {"the click that focuses it also presses", false, {1.2f}, true, 1},
      {"a click within the first second", false, {0.5f}, false, 0},
      {"clicks 300 ms apart from the opening", false, {0.0f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, false, 0},
      {"a double click as the second ends", false, {0.9f, 0.15f}, false, 0},
      {"a click, then another a second later", false, {0.5f, 1.2f}, false, 1},
      {"mapped late: the second counts from the map", true, {0.7f}, false, 0},
  };
  for (const Case& c : cases) {
    yes = no = closed = 0;
    app.gui.window.map_on_show = !c.mapLate;
    Open(c.name);
    if (c.mapLate) {
      imgui.Wait(Drawer(), 0.6f);
      BoxWindow()->viewable = true;
    }
    for (const float wait : c.clicks) {
      imgui.Wait(Drawer(), wait);
      ClickAt(at, c.focuses);
    }
    EndRow(c.yes, c.name);
  }
  app.gui.window.map_on_show = true;
}

// A question box stands where it was centred over the window it asks about
// from its first frame on: the interface does not place it anew, as it would
// a menu, once it has been laid out (a click aimed at an answer as the box
// shows lands where the answer stays). Only a box that would reach past the
// screen's edge is moved inside it.
TEST_F(PlatformQuestionBoxTest, ABoxStaysWhereItWasCentred) {
  struct Case {
    const char* name;
    ImVec2 owner;  // where the window the box asks about stands (415 x 295)
    bool inside;   // the centred box lies inside the screen
  } cases[] = {
      {"the box fits where it is centred", ImVec2(301, 203), true},
      {"the window it asks about at the screen's left edge", ImVec2(-200, 203), false},
  };
  for (const Case& c : cases) {
    const auto draw = [this, &c] {
      ImGui::SetNextWindowPos(c.owner, ImGuiCond_Always);
      ImGui::SetNextWindowSize(ImVec2(415, 295), ImGuiCond_Always);
      ImGui::Begin("owner");
      box.Draw();
      ImGui::End();
    };
    state.mTexts = MessageBoxTexts{};
    state.mTexts.mTitle = c.name;
    state.mShow = true;
    imgui.Frames(draw, 1);
    const ImVec2 first = HeadlessImGui::FindWindow(kBox)->Pos;
    imgui.Frames(draw, 4);
    const ImGuiWindow* w = HeadlessImGui::FindWindow(kBox);
    const ImGuiViewport* screen = ImGui::GetMainViewport();
    EXPECT_GE(w->Pos.x, screen->WorkPos.x) << c.name;
    EXPECT_LE(w->Pos.x + w->Size.x, screen->WorkPos.x + screen->WorkSize.x) << c.name;
    if (c.inside) {
      EXPECT_EQ(w->Pos.x, first.x) << c.name;
      EXPECT_EQ(w->Pos.y, first.y) << c.name;
      EXPECT_EQ(w->Pos.x, std::floor(c.owner.x + (415 - w->Size.x) / 2.0f)) << c.name;
    }
    state.mShow = false;
    imgui.Frames(draw, 3);
    Close();
  }
}

// On a window system that stamps its events, a press is judged by when the
// button went down and by what stood on the screen then, in the server's
// order of events, not by when a frame came to see it: an interface held up
// between the press and its frame never turns an early press into a late
// one, a raise by another program just before the press counts against it,
// and a window manager's raise for the press does not. Moments are the
// client's clock, in seconds from the box's opening.
TEST_F(PlatformQuestionBoxTest, StampedClicksAreJudgedByWhenTheButtonWentDown) {
  const ImVec2 at = LocateConsent();
  ASSERT_GE(at.x, 0);
  Close();
  struct Press {
    double at;          // when the button went down
    double readAt;      // when the client's frame came to see it
    double seenFrom;    // when the box last came into sight, as it stood at the press
    bool viewable = true;
    bool known = true;        // the press's moment is known
    bool sightKnown = true;   // what stood then is known
    double keyBefore = kNeverMoment;  // the latest key in the client before the press
    double seenAfter = kNeverMoment;  // a change after the press (the manager's raise for it)
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
    int yes;
  } cases[] = {
      {"a press 1.2 s after the box came into sight", {{1.2, 1.21, 0.0}}, 1},
      {"a press 0.6 s after, its frame held up until 2.0 s", {{0.6, 2.0, 0.0}}, 0},
      {"raised by another program at 2.5 s, a press at 2.8 s", {{2.8, 2.81, 2.5}}, 0},
      {"raised by another program at 2.5 s, a press at 3.7 s", {{3.7, 3.71, 2.5}}, 1},
      {"the manager's raise for the press comes after it", {{1.5, 1.6, 0.0, true, true, true, kNeverMoment, 1.55}},
       1},
      {"covered when the button went down", {{1.5, 1.51, 0.0, false}}, 0},
      {"the press's moment is not known", {{1.5, 1.51, 0.0, true, false}}, 0},
      {"what stood then is not known", {{1.5, 1.51, 0.0, true, true, false}}, 0},
      {"a key 0.5 s before the press", {{1.5, 1.51, 0.0, true, true, true, 1.0}}, 0},
      {"a refused press at 0.5 s, another at 1.3 s", {{0.5, 0.51, 0.0}, {1.3, 1.31, 0.0}}, 0},
      {"a refused press at 0.5 s, another at 1.6 s", {{0.5, 0.51, 0.0}, {1.6, 1.61, 0.0}}, 1},
  };
  for (const Case& c : cases) {
    OpenStamped(c.name);
    for (const Press& p : c.presses) {
      input.now = p.readAt;
      input.press = true;
      input.pressKnown = p.known;
      input.pressAt = p.at;
      input.keysBeforePress = p.keyBefore;
      WindowMoments& moments = BoxWindow()->moments;
      moments.atPressKnown = p.sightKnown;
      moments.viewableAtPress = p.viewable;
      moments.seenAtPressAt = p.seenFrom;
      // A change after the press (the manager's raise for it) shows in the
      // window's count, not in what stood at the press.
      if (p.seenAfter > p.at) ++BoxWindow()->seen;
      ClickAt(at, false);
      input.press = false;
    }
    EndRow(c.yes, c.name);
  }
  app.gui.window.input_moments = nullptr;
}

// A press another program sent is never the person's: it is not taken,
// whichever clock judges it (a window system without stamps judges by the
// interface's frames).
TEST_F(PlatformQuestionBoxTest, APressAnotherProgramSentIsNeverTaken) {
  const ImVec2 at = LocateConsent();
  ASSERT_GE(at.x, 0);
  Close();
  struct Case {
    const char* name;
    bool stamped;
    bool sent;
    int yes;
  } cases[] = {
      {"the person's press, 1.5 s after the box, frames' clock", false, false, 1},
      {"a sent press, 1.5 s after the box, frames' clock", false, true, 0},
      {"a sent press, 1.5 s after the box, stamped", true, true, 0},
  };
  for (const Case& c : cases) {
    OpenStamped(c.name);
    input.stamped = c.stamped;
    imgui.Wait(Drawer(), 1.5f);
    input.now = 1.5;
    input.press = true;
    input.pressKnown = !c.sent;
    input.pressSent = c.sent;
    input.pressAt = 1.49;
    BoxWindow()->moments.atPressKnown = BoxWindow()->moments.viewableAtPress = true;
    BoxWindow()->moments.seenAtPressAt = 0.0;
    ClickAt(at, false);
    input.press = input.pressSent = false;
    EndRow(c.yes, c.name);
  }
  app.gui.window.input_moments = nullptr;
}

// Keys on such a window system: each key counts when it went down a second
// after the box took the keyboard and after the key before it, however the
// frames came to see them.
TEST_F(PlatformQuestionBoxTest, StampedKeysAreJudgedByWhenTheyWentDown) {
  struct Key {
    int key;
    bool shift;
    double at;     // when it went down
    double quiet;  // seconds since the key before it
  };
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int yes;
  } cases[] = {
      {"Tab, Shift+Tab and Return 1.5 s apart",
       {{H::kTab, false, 4.0, 9.0}, {H::kTab, true, 5.5, 1.5}, {H::kEnter, false, 7.0, 1.5}}, 1},
      {"the same keys 0.2 s apart, seen by frames 1.5 s apart",
       {{H::kTab, false, 4.0, 9.0}, {H::kTab, true, 4.2, 0.2}, {H::kEnter, false, 4.4, 0.2}}, 0},
      {"Tab 0.5 s after the box took the keyboard, then Return",
       {{H::kTab, false, 2.5, 9.0}, {H::kEnter, false, 4.0, 1.5}}, 0},
  };
  for (const Case& c : cases) {
    OpenStamped(c.name);
    // A click that its guard takes gives the box the keyboard at 2.0 s.
    imgui.Wait(Drawer(), 1.5f);
    input.now = 2.0;
    input.press = input.pressKnown = true;
    input.pressAt = 1.99;
    BoxWindow()->moments.atPressKnown = BoxWindow()->moments.viewableAtPress = true;
    BoxWindow()->moments.seenAtPressAt = 0.0;
    ClickAt(OnText(), true);
    input.press = false;
    for (const Key& k : c.keys) {
      imgui.Wait(Drawer(), 1.5f);
      input.now += 1.5;
      input.keyDown = input.keysKnown = true;
      input.keyAt = k.at;
      input.keyQuiet = k.quiet;
      imgui.Key(Drawer(), k.key, k.shift);
      input.keyDown = false;
    }
    imgui.Frames(Drawer(), 2);
    Pump();
    EXPECT_EQ(BoxWindow()->keyboardTaken, 1) << c.name;
    EXPECT_EQ(yes, c.yes) << c.name;
    EXPECT_EQ(no + closed, 0) << c.name;
    Close();
  }
  app.gui.window.input_moments = nullptr;
}

// Shift+Tab as a person types it: Shift goes down a moment before Tab and
// comes up after it. The modifier alone is no key that starts the guard's
// second again, so the Tab moves the focus.
TEST_F(PlatformQuestionBoxTest, ShiftHeldAMomentBeforeTabMovesTheFocusBack) {
  constexpr int kLeftShift = 340;  // the platform windows' code of the left Shift
  for (const float lead : {0.15f, 0.6f}) {
    yes = no = closed = 0;
    Open("Вопрос");
    imgui.Wait(Drawer(), 1.5f);
    ClickAt(OnText(), true);
    Type({{0, false, 1.5f}, {H::kTab, false, 1.5f}});  // the refusal
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[kLeftShift] = true;
    io.KeyShift = true;
    imgui.Wait(Drawer(), lead);
    imgui.Key(Drawer(), H::kTab, true);
    io.KeysDown[kLeftShift] = false;
    io.KeyShift = false;
    Type({{0, false, 1.5f}, {H::kEnter, false, 0}});
    EXPECT_EQ(yes, 1) << "Shift " << lead << " s before Tab: the consent";
    EXPECT_EQ(no, 0) << "Shift " << lead << " s before Tab";
    Close();
  }
}

// Keys count only in a box the person gave the focus to, once it has held
// it for a second; keys before that move nothing.
TEST_F(PlatformQuestionBoxTest, KeysCountOnlyInABoxThePersonFocused) {
  struct Case {
    const char* name;
    bool focus;  // a click on the question's text gives the box the focus first
    std::vector<Step> steps;
    int yes, no;
  } cases[] = {
      {"unfocused: Tab, a pause, Return", false, {{0, false, 2.0f}, {H::kTab, false, 1.5f}, {H::kEnter, false, 0}},
       0, 0},
      {"focused by a click: Up, Up, a pause, Return", true,
       {{H::kUp, false, 0.15f}, {H::kUp, false, 1.5f}, {H::kEnter, false, 0}}, 0, 0},
      {"focused by a click: Tab, a pause, Shift+Tab, a pause, Return", true,
       {{0, false, 1.5f}, {H::kTab, false, 1.5f}, {H::kTab, true, 1.5f}, {H::kEnter, false, 0}}, 1, 0},
      {"focused by a click: Tab at once, a pause, Return", true,
       {{H::kTab, false, 1.5f}, {H::kEnter, false, 0}}, 0, 0},
  };
  for (const Case& c : cases) {
    yes = no = closed = 0;
    Open(c.name);
    if (c.focus) {
      imgui.Wait(Drawer(), 1.5f);
      ClickAt(OnText(), true);
    }
    Type(c.steps);
    EXPECT_EQ(yes, c.yes) << c.name;
    EXPECT_EQ(no, c.no) << c.name;
    EXPECT_EQ(closed, 0) << c.name;
    Close();
  }
}

}  // namespace
}  // namespace testing
}  // namespace farhand
}  // namespace vuri
