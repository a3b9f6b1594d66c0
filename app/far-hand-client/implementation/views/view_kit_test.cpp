// The view kit in a headless interface context: the client's fonts, font
// look-up, button sizes, the dialog window's title bar, and the question
// box's answers.

#include <gtest/gtest.h>

#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/headless_imgui.h"
#include "app/far-hand-client/implementation/views/message_box.h"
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

}  // namespace
}  // namespace testing
}  // namespace farhand
}  // namespace vuri
