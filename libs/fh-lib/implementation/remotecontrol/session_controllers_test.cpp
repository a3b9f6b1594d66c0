// The remote-control controller's choice of initiator and its broker, and
// the mouse cursor controller with a scripted pointer.

#include <cstdlib>

#include <gtest/gtest.h>

#include "libs/fh-lib/implementation/remotecontrol/mouse_cursor_controller.h"
#include "libs/fh-lib/implementation/remotecontrol/remote_control.h"
#include "libs/fh-lib/implementation/remotecontrol/testing/session_fixture.h"

namespace vuri {
namespace farhand {
namespace {

class RemoteControlTest : public testing::SessionFixture {
 protected:
  RemoteControlTest() {
    // No desktop: the products are made but find nothing to work on.
    unsetenv("DISPLAY");
    Record<remotecontrol::events::ReturnDisplayManager>("display manager");
    Record<remotecontrol::events::ReturnEmulationInput>("emulation input");
  }
};

TEST_F(RemoteControlTest, ChoosesTheInitiatorByTheForcedCapturer) {
  struct Case {
    const char* name;
    std::optional<std::wstring> forced;
    bool chosen;
  };
  const Case cases[] = {
      {"no option", std::nullopt, true},
      {"apple", L"apple", true},
      {"another name", L"x11", false},
      {"another letter case", L"Apple", false},
  };
  for (const auto& c : cases) {
    testing::LogCapture case_log;
    seen.clear();
    options.forced_capturer = c.forced;
    auto controller = std::make_unique<RemoteControlController>(context);
    Pump();
    EXPECT_EQ(case_log.Has(L"Select initiator InitiatorCreatorApple"), c.chosen) << c.name;
    EXPECT_EQ(Count("display manager"), c.chosen ? 1u : 0u) << c.name;
    EXPECT_EQ(Count("emulation input"), c.chosen ? 1u : 0u) << c.name;
    if (!c.chosen) {
      EXPECT_TRUE(case_log.Has(L"Creators list is empty")) << c.name;
      EXPECT_TRUE(case_log.Has(L"No suitable initiator creator found")) << c.name;
    } else {
      EXPECT_TRUE(case_log.Has(L"There is no displays, enumerated by display manager")) << c.name;
    }
    controller.reset();
    Pump();
  }
}

TEST_F(RemoteControlTest, EachRequestMakesANewProductAnsweredLater) {
  auto controller = std::make_unique<RemoteControlController>(context);
  Pump();
  std::vector<std::shared_ptr<remotecontrol::DisplayManager>> managers;
  recorder.Connect<remotecontrol::events::ReturnDisplayManager>(
      [&](const remotecontrol::events::ReturnDisplayManager& e) { managers.push_back(e.manager); });
  events.Emit<remotecontrol::events::GetDisplayManager>();
  events.Emit<remotecontrol::events::GetDisplayManager>();
  EXPECT_TRUE(managers.empty());  // not inside the request
  Pump();
  ASSERT_EQ(managers.size(), 2u);
  EXPECT_NE(managers[0], managers[1]);

  // An answer still queued when the controller goes reaches nobody.
  events.Emit<remotecontrol::events::GetScreenCapturer>(DisplayInfo{});
  controller.reset();
  Pump();
}

TEST_F(RemoteControlTest, NoCreatorsNoSession) {
  RemoteControlController none(context, {});
  EXPECT_TRUE(log.Has(L"There is no remote control initiators creators"));
}

class ScriptedCursor final : public ICursor {
 public:
  explicit ScriptedCursor(std::shared_ptr<CursorDescription> now) : now_(std::move(now)) {}
  CursorDescription GetCursorDescription() override { return *now_; }

 private:
  std::shared_ptr<CursorDescription> now_;
};

class CursorTest : public testing::SessionFixture {
 protected:
  CursorTest() {
    recorder.Connect<Events::UIEvents::ClientSendCursor>(
        [this](const Events::UIEvents::ClientSendCursor& e) { sent.push_back(e.cursor); });
  }
  void Check() {
    events.Emit<Events::UIEvents::ClientSendMouseState>();
    Pump();
  }
  std::shared_ptr<CursorDescription> now = std::make_shared<CursorDescription>();
  std::vector<CursorDescription> sent;
};

TEST_F(CursorTest, SendsTheShapeOnceAndAgainOnlyWhenItChanges) {
  MouseCursorController controller(context, std::make_unique<ScriptedCursor>(now));
  Check();  // no pointer image at the start: nothing
  EXPECT_TRUE(sent.empty());

  CursorDescription arrow;
  arrow.mTexture.assign(16 * 16 * 4, 0x7f);
  arrow.mSize = {16, 16};
  arrow.mHotspot = {1, 1};
  *now = arrow;
  Check();
  Check();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], arrow);

  CursorDescription repainted = arrow;  // same size and hot spot, one byte differs
  repainted.mTexture[100] = 0;
  *now = repainted;
  Check();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], repainted);

  *now = CursorDescription();  // the pointer disappears: sent once
  Check();
  Check();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_TRUE(sent[2].Empty());

  controller.LogCursorDescription(CursorDescription());
  EXPECT_TRUE(log.Has(L"mTexture(0): []"));
  CursorDescription small;
  small.mTexture = {1, 2};
  controller.LogCursorDescription(small);
  EXPECT_TRUE(log.Has(L"mTexture(2): [ 1, 2 ]"));
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
