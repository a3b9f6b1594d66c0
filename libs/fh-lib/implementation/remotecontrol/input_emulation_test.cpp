// Input emulation and the emulation input controller against the recording
// injector: what reaches the desktop for each operator message.

#include <gtest/gtest.h>

#include "libs/fh-lib/implementation/remotecontrol/emulation_input_controller.h"
#include "libs/fh-lib/implementation/remotecontrol/testing/session_fixture.h"
#include "libs/os-layer/input_injector_memory.h"
#include "libs/os-layer/main_thread_queue.h"

namespace vuri {
namespace farhand {
namespace {

using Kind = os::InjectedEvent::Kind;
using os::InjectedEvent;

InjectedEvent Move(std::int32_t x, std::int32_t y) {
  InjectedEvent e;
  e.kind = Kind::kMove;
  e.position = {x, y};
  return e;
}
InjectedEvent Click(os::MouseButton b, bool pressed, std::int32_t x, std::int32_t y) {
  InjectedEvent e;
  e.kind = Kind::kButton;
  e.button = b;
  e.pressed = pressed;
  e.position = {x, y};
  return e;
}
InjectedEvent Wheel(std::int32_t vertical, std::int32_t x, std::int32_t y) {
  InjectedEvent e;
  e.kind = Kind::kScroll;
  e.position = {x, y};
  e.vertical = vertical;
  return e;
}
InjectedEvent Key(std::uint16_t key, bool pressed) {
  InjectedEvent e;
  e.kind = Kind::kKey;
  e.virtual_key = key;
  e.pressed = pressed;
  return e;
}
InjectedEvent Text(std::uint16_t key, char32_t c, bool pressed) {
  InjectedEvent e;
  e.kind = Kind::kKeyWithText;
  e.virtual_key = key;
  e.character = c;
  e.pressed = pressed;
  return e;
}

std::string Describe(const std::vector<InjectedEvent>& events) {
  std::string out;
  for (const auto& e : events) {
    out += "[kind " + std::to_string(int(e.kind)) + " at " + std::to_string(e.position.x) + "," +
           std::to_string(e.position.y) + " button " + std::to_string(int(e.button)) + " pressed " +
           std::to_string(e.pressed) + " wheel " + std::to_string(e.vertical) + " key " +
           std::to_string(e.virtual_key) + " char " + std::to_string(std::uint32_t(e.character)) + "] ";
  }
  return out;
}

MouseState Mouse(MouseButton button, bool pressed, std::int32_t x, std::int32_t y, std::int16_t wheel = 0) {
  MouseState m;
  m.x = x;
  m.y = y;
  m.pressed = pressed;
  m.button = button;
  m.wheelDelta = wheel;
  return m;
}

// Passes every call to a recording injector that the test keeps, so that
// what reaches the desktop can be read after the emulator is gone.
class Forwarding final : public os::InputInjector {
 public:
  explicit Forwarding(os::InputInjectorMemory& to) : to_(to) {}
  bool MoveMouse(os::Point p) override { return to_.MoveMouse(p); }
  bool Button(os::MouseButton b, bool pressed) override { return to_.Button(b, pressed); }
  bool Scroll(std::int32_t v, std::int32_t h) override { return to_.Scroll(v, h); }
  bool Key(std::uint16_t k, bool pressed) override { return to_.Key(k, pressed); }
  bool KeyWithText(std::uint16_t k, char32_t c, bool pressed) override { return to_.KeyWithText(k, c, pressed); }
  std::string ActiveLayoutName() override { return to_.ActiveLayoutName(); }
  bool ReleaseAll() override { return to_.ReleaseAll(); }

 private:
  os::InputInjectorMemory& to_;
};

class InputTest : public testing::SessionFixture {
 protected:
  InputTest() {
    Record<Events::UIEvents::ClientSendMouseState>("mouse state");
    Record<Events::KeyboardHook::PressedCtrlV>("ctrl v");
    Record<remotecontrol::events::GetEmulationInput>("get input");
  }
  ~InputTest() override {
    controller.reset();
    main_thread.Drain();
    Pump();
  }

  // A controller with an emulator over a recording injector whose key tasks
  // go to `main_thread`.
  void Make(const std::string& layout = "English (US)") {
    controller = std::make_unique<EmulationInputController>(context);
    Pump();
    desks.push_back(std::make_unique<os::InputInjectorMemory>(layout));
    desk = desks.back().get();
    auto emulator = std::make_shared<remotecontrol::EmulationInputApple>(
        std::make_unique<Forwarding>(*desk), [this](std::function<void()> task) { return main_thread.Post(std::move(task)); },
        clock);
    emulator_view = emulator.get();
    events.Emit<remotecontrol::events::ReturnEmulationInput>(
        std::shared_ptr<remotecontrol::EmulationInput>(std::move(emulator)));
  }

  void Send(const MouseState& m) {
    Messages::Mouse::State message;
    static_cast<MouseState&>(message) = m;
    events.Emit<Messages::Mouse::State>(message);
  }
  void Press(std::uint8_t key, bool pressed) {
    Messages::Keyboard::State message;
    message.key = key;
    message.pressed = pressed;
    events.Emit<Messages::Keyboard::State>(message);
  }
  // Forgets what reached the desktop so far.
  void Clear() {
    main_thread.Drain();
    desk->ClearEvents();
  }
  // The desktop's events so far, after the main thread ran its key tasks.
  std::vector<InjectedEvent> Desk() {
    main_thread.Drain();
    return desk->events();
  }

  std::vector<std::unique_ptr<os::InputInjectorMemory>> desks;
  os::MainThreadQueue main_thread;
  os::InputInjectorMemory* desk = nullptr;
  remotecontrol::EmulationInputApple* emulator_view = nullptr;
  testing::ManualClock clock;  // what the emulator times double clicks with
  std::unique_ptr<EmulationInputController> controller;
};

TEST_F(InputTest, MouseMessagesBecomeDesktopEvents) {
  using os::MouseButton;
  struct Case {
    const char* name;
    std::vector<MouseState> messages;
    std::vector<InjectedEvent> expected;
  };
  const std::vector<Case> cases = {
      {"move", {Mouse(farhand::MouseButton::Move, false, 5, 6)}, {Move(5, 6)}},
      {"drag: press, move with the button held, release",
       {Mouse(farhand::MouseButton::Left, true, 10, 10), Mouse(farhand::MouseButton::Move, false, 50, 60),
        Mouse(farhand::MouseButton::Left, false, 50, 60)},
       {Move(10, 10), Click(MouseButton::kLeft, true, 10, 10), Move(50, 60), Move(50, 60),
        Click(MouseButton::kLeft, false, 50, 60)}},
      {"double click at one place",
       {Mouse(farhand::MouseButton::Left, true, 7, 8), Mouse(farhand::MouseButton::Left, false, 7, 8),
        Mouse(farhand::MouseButton::Left, true, 7, 8), Mouse(farhand::MouseButton::Left, false, 7, 8)},
       {Move(7, 8), Click(MouseButton::kLeft, true, 7, 8), Move(7, 8), Click(MouseButton::kLeft, false, 7, 8),
        Move(7, 8), Click(MouseButton::kLeft, true, 7, 8), Move(7, 8), Click(MouseButton::kLeft, false, 7, 8)}},
      {"right and middle buttons elsewhere",
       {Mouse(farhand::MouseButton::Right, true, 1, 2), Mouse(farhand::MouseButton::Right, false, 1, 2),
        Mouse(farhand::MouseButton::Middle, true, -30, 4)},
       {Move(1, 2), Click(MouseButton::kRight, true, 1, 2), Move(1, 2), Click(MouseButton::kRight, false, 1, 2),
        Move(-30, 4),
        Click(MouseButton::kMiddle, true, -30, 4)}},
      {"wheel steps scroll 120 pixels each",
       {Mouse(farhand::MouseButton::Wheel, false, 3, 3, -3), Mouse(farhand::MouseButton::Wheel, false, 3, 3, 2)},
       {Move(3, 3), Wheel(-360, 3, 3), Move(3, 3), Wheel(240, 3, 3)}},
      {"an unknown kind is a plain move", {Mouse(static_cast<farhand::MouseButton>(7), false, 10, 20)},
       {Move(10, 20), Move(10, 20)}},
  };
  for (const auto& c : cases) {
    Make();
    seen.clear();
    for (const auto& m : c.messages) Send(m);
    Pump();
    EXPECT_EQ(Desk(), c.expected) << c.name << ": " << Describe(Desk());
    EXPECT_EQ(Count("mouse state"), c.messages.size()) << c.name;
    controller.reset();
  }
}

// The second press of a double click (under 250 ms after the last left-button
// event) and its release land on the first press's spot when the operator's
// pointer slipped by at most 4 pixels; anything else lands where it was sent.
TEST_F(InputTest, DoubleClicksLandOnTheFirstPressSpot) {
  using os::MouseButton;
  struct Step {
    int pause_ms;
    farhand::MouseButton kind;
    bool pressed;
    std::int32_t x, y;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<InjectedEvent> expected;  // the button events, where the pointer was
  };
  const auto L = farhand::MouseButton::Left;
  const std::vector<Case> cases = {
      {"slipped 4 pixels: one spot",
       {{0, L, true, 10, 10}, {60, L, false, 10, 10}, {100, L, true, 14, 6}, {60, L, false, 14, 7}},
       {Click(MouseButton::kLeft, true, 10, 10), Click(MouseButton::kLeft, false, 10, 10),
        Click(MouseButton::kLeft, true, 10, 10), Click(MouseButton::kLeft, false, 10, 10)}},
      {"slipped 5 pixels: where it was sent",
       {{0, L, true, 10, 10}, {60, L, false, 10, 10}, {100, L, true, 15, 10}, {60, L, false, 15, 10}},
       {Click(MouseButton::kLeft, true, 10, 10), Click(MouseButton::kLeft, false, 10, 10),
        Click(MouseButton::kLeft, true, 15, 10), Click(MouseButton::kLeft, false, 15, 10)}},
      {"250 ms after the release: a new click where it was sent",
       {{0, L, true, 10, 10}, {60, L, false, 10, 10}, {250, L, true, 12, 10}, {60, L, false, 12, 10}},
       {Click(MouseButton::kLeft, true, 10, 10), Click(MouseButton::kLeft, false, 10, 10),
        Click(MouseButton::kLeft, true, 12, 10), Click(MouseButton::kLeft, false, 12, 10)}},
      {"a right click in between does not count",
       {{0, L, true, 10, 10}, {60, L, false, 10, 10}, {200, farhand::MouseButton::Right, true, 11, 10},
        {0, farhand::MouseButton::Right, false, 11, 10}, {100, L, true, 11, 10}},
       {Click(MouseButton::kLeft, true, 10, 10), Click(MouseButton::kLeft, false, 10, 10),
        Click(MouseButton::kRight, true, 11, 10), Click(MouseButton::kRight, false, 11, 10),
        Click(MouseButton::kLeft, true, 11, 10)}},
  };
  for (const auto& c : cases) {
    Make();
    for (const auto& step : c.steps) {
      clock.Advance(std::chrono::milliseconds(step.pause_ms));
      Send(Mouse(step.kind, step.pressed, step.x, step.y));
    }
    Pump();
    std::vector<InjectedEvent> buttons;
    for (const auto& e : Desk()) {
      if (e.kind == Kind::kButton) buttons.push_back(e);
    }
    EXPECT_EQ(buttons, c.expected) << c.name << ": " << Describe(buttons);
    controller.reset();
  }
}

TEST_F(InputTest, KeyMessagesBecomeDesktopKeysWithModifierFlags) {
  using E = remotecontrol::EmulationInputApple;
  struct Case {
    const char* name;
    std::string layout;
    std::vector<std::pair<std::uint8_t, bool>> keys;
    std::vector<InjectedEvent> expected;
    std::uint64_t flags;
  };
  const std::vector<Case> cases = {
      {"A", "English (US)", {{48, true}, {48, false}}, {Key(0, true), Key(0, false)}, 0},
      {"both Shifts, left released first: Shift stays",
       "English (US)",
       {{137, true}, {138, true}, {137, false}},
       {Key(56, true), Key(60, true), Key(56, false)},
       E::kFlagShift},
      {"both Shifts released", "English (US)", {{137, true}, {138, true}, {137, false}, {138, false}},
       {Key(56, true), Key(60, true), Key(56, false), Key(60, false)}, 0},
      {"Caps Lock once locks", "English (US)", {{9, true}, {9, false}}, {Key(57, true), Key(57, false)},
       E::kFlagCapsLock},
      {"Caps Lock twice unlocks", "English (US)", {{9, true}, {9, false}, {9, true}, {9, false}},
       {Key(57, true), Key(57, false), Key(57, true), Key(57, false)}, 0},
      {"grave under a Russian layout with Shift: capital Yo", "Russian", {{137, true}, {167, true}, {167, false}},
       {Key(56, true), Text(50, U'\u0401', true), Text(50, U'\u0401', false)}, E::kFlagShift},
      {"with Shift and Caps Lock: small yo",
       "Russian",
       {{9, true}, {9, false}, {137, true}, {167, true}},
       {Key(57, true), Key(57, false), Key(56, true), Text(50, U'\u0451', true)},
       E::kFlagShift | E::kFlagCapsLock},
      {"grave under another layout is a plain key", "English (US)", {{167, true}}, {Key(50, true)}, 0},
  };
  for (const auto& c : cases) {
    Make(c.layout);
    for (const auto& [key, pressed] : c.keys) Press(key, pressed);
    EXPECT_EQ(Desk(), c.expected) << c.name << ": " << Describe(Desk());
    EXPECT_EQ(emulator_view->CurrentFlags(), c.flags) << c.name;
    controller.reset();
    main_thread.Drain();
  }
}

TEST_F(InputTest, AnUnknownKeyWarnsAndPostsNothing) {
  Make();
  Press(250, true);
  EXPECT_TRUE(Desk().empty());
  EXPECT_TRUE(log.Has(L"Неизвестная клавиша: код 250"));
  EXPECT_TRUE(log.Has(L"Эмуляция действий кнопки клавиатуры: 250 Press: true закончилось с ошибкой."));
}

TEST_F(InputTest, HeldKeysAreReleasedInAscendingOrderOnRequestAndAtTheEnd) {
  Make();
  Press(137, true);
  Press(48, true);
  Press(255, true);
  EXPECT_EQ(Desk(), (std::vector<InjectedEvent>{Key(56, true), Key(0, true), Key(0, false), Key(56, false)}));
  // Released keys are not released again.
  Clear();
  Press(255, true);
  EXPECT_TRUE(Desk().empty());

  Press(137, true);
  Press(74, true);
  Clear();
  os::InputInjectorMemory* injector = desk;
  controller.reset();  // the controller and its emulator go at once
  EXPECT_TRUE(injector->events().empty());
  main_thread.Drain();  // the releases still reach the desktop
  EXPECT_EQ(injector->events(), (std::vector<InjectedEvent>{Key(55, false), Key(56, false)}));
}

TEST_F(InputTest, ThePasteShortcutIsSwallowedWhileRemoteFilesAreOffered) {
  Make();
  events.Emit<files::events::NotifyGetRemoteFiles>();
  Press(74, true);
  Press(69, true);
  Pump();
  Press(69, false);
  EXPECT_EQ(Desk(), (std::vector<InjectedEvent>{Key(55, true)}));
  EXPECT_EQ(Count("ctrl v"), 1u);
  EXPECT_TRUE(log.Has(L"Эмуляция действий кнопки клавиатуры: 69 Press: true закончилось с ошибкой."));

  // Left Control with V is passed through.
  Press(74, false);
  Press(139, true);
  Press(69, true);
  Pump();
  EXPECT_EQ(Count("ctrl v"), 1u);
  Clear();
  Press(139, false);
  Press(69, false);

  // Without remote files the shortcut is typed.
  events.Emit<files::events::NotifyResetRemoteFiles>();
  Clear();
  Press(74, true);
  Press(69, true);
  Pump();
  EXPECT_EQ(Desk(), (std::vector<InjectedEvent>{Key(55, true), Key(9, true)}));
  EXPECT_EQ(Count("ctrl v"), 1u);
}

TEST_F(InputTest, WithoutAnEmulatorMessagesFailAndAreNotRecorded) {
  controller = std::make_unique<EmulationInputController>(context);
  Pump();
  EXPECT_EQ(Count("get input"), 1u);
  Press(48, true);
  Send(Mouse(farhand::MouseButton::Left, true, 1, 1));
  Pump();
  EXPECT_EQ(Count("mouse state"), 1u);
  EXPECT_TRUE(log.Has(L"Эмуляция действий мыши: 1 закончилось с ошибкой."));
  events.Emit<Events::UIEvents::ForceUnpressAllHostKeys>();
  EXPECT_TRUE(log.Has(L"no real mEmulationInput"));
  events.Emit<remotecontrol::events::ReturnEmulationInput>(std::shared_ptr<remotecontrol::EmulationInput>());
  EXPECT_TRUE(log.Has(L"Get empty emulation input"));

  // The key pressed before the emulator came is not released later.
  auto injector = std::make_unique<os::InputInjectorMemory>();
  desk = injector.get();
  events.Emit<remotecontrol::events::ReturnEmulationInput>(std::shared_ptr<remotecontrol::EmulationInput>(
      std::make_shared<remotecontrol::EmulationInputApple>(
          std::move(injector), [this](std::function<void()> task) { return main_thread.Post(std::move(task)); })));
  Press(255, true);
  EXPECT_TRUE(Desk().empty());
}

TEST_F(InputTest, AForcedReleaseWalksEveryCodeAndKeepsTheRecord) {
  Make();
  Press(48, true);
  Clear();
  events.Emit<Events::UIEvents::ForceUnpressAllHostKeys>();
  const auto released = Desk();
  EXPECT_GT(released.size(), 90u);
  for (const auto& e : released) EXPECT_FALSE(e.pressed);
  Clear();
  Press(255, true);  // A is still recorded as held
  EXPECT_EQ(Desk(), (std::vector<InjectedEvent>{Key(0, false)}));
}

TEST(EmulationInput, OneEmulatorsEndLeavesAnotherWorking) {
  os::MainThreadQueue main_thread;
  auto post = [&](std::function<void()> task) { return main_thread.Post(std::move(task)); };
  auto first_injector = std::make_unique<os::InputInjectorMemory>();
  auto second_injector = std::make_unique<os::InputInjectorMemory>();
  os::InputInjectorMemory* second_desk = second_injector.get();
  auto first = std::make_unique<remotecontrol::EmulationInputApple>(std::move(first_injector), post);
  remotecontrol::EmulationInputApple second(std::move(second_injector), post);
  first.reset();
  KeyboardButtonState a;
  a.key = 48;
  a.pressed = true;
  EXPECT_TRUE(second.EmulationKeyboardInput(a));
  EXPECT_TRUE(second.EmulationMouseInput(Mouse(MouseButton::Move, false, 4, 4)));
  main_thread.Drain();
  EXPECT_EQ(second_desk->events(), (std::vector<InjectedEvent>{Move(4, 4), Key(0, true)}));
  EXPECT_TRUE(second.EmulationAllUpKeyboardInput());

  // An emulator without a platform injector is inert.
  remotecontrol::EmulationInputApple inert(nullptr, post);
  EXPECT_FALSE(inert.EmulationKeyboardInput(a));
  EXPECT_FALSE(inert.EmulationMouseInput(Mouse(MouseButton::Move, false, 4, 4)));
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
