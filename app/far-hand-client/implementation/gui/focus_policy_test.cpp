#include "app/far-hand-client/implementation/gui/focus_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace vuri {
namespace farhand {
namespace {

using Act = FocusPolicy::Act;
using Holder = FocusPolicy::Holder;
using Opener = FocusPolicy::Opener;
using PressFocus = FocusPolicy::PressFocus;

// Each row: who opened the window, the person's last act in the client
// (none, or its kind), who has the focus when it is shown, and whether it
// takes the focus. Time plays no part: a click a moment before does not
// hand the keyboard to a question an operator raises.
TEST(FocusPolicyTest, OnlyAWindowThePersonOpenedTakesTheFocus) {
  struct Case {
    const char* name;
    Opener opener;
    std::optional<Act> act;
    Holder holder;
    bool takes;
    bool leftSince;  // the focus went from our windows to another program after the act
  } cases[] = {
      {"the dialog at start, another program has the focus", Opener::kStart, std::nullopt, Holder::kOtherProgram,
       true, false},
      {"the dialog at start, nobody has the focus", Opener::kStart, std::nullopt, Holder::kNobody, true, false},
      {"shown on its own while another program has the focus", Opener::kClient, std::nullopt,
       Holder::kOtherProgram, false, false},
      {"shown on its own while a window of ours has the focus", Opener::kClient, std::nullopt, Holder::kOurs,
       false, false},
      {"shown on its own while nobody has the focus", Opener::kClient, std::nullopt, Holder::kNobody, false, false},
      {"shown on its own right after a click in the client", Opener::kClient, Act::kPointer, Holder::kOurs, false,
       false},
      {"shown on its own right after a key in the client", Opener::kClient, Act::kKey, Holder::kOurs, false, false},
      {"shown on its own right after a close request", Opener::kClient, Act::kCloseRequest, Holder::kOtherProgram,
       false, false},
      {"a click in the client opens it", Opener::kPerson, Act::kPointer, Holder::kOurs, true, false},
      {"a key in the client opens it", Opener::kPerson, Act::kKey, Holder::kOurs, true, false},
      {"a click opens it, the focus fell to nobody", Opener::kPerson, Act::kPointer, Holder::kNobody, true, false},
      {"a click on our window that takes no input: the focus is still the other program's", Opener::kPerson,
       Act::kPointer, Holder::kOtherProgram, true, false},
      {"a click, then the person went to another program", Opener::kPerson, Act::kPointer, Holder::kOtherProgram,
       false, true},
      {"a key, then the person went to another program", Opener::kPerson, Act::kKey, Holder::kOtherProgram, false,
       true},
      {"a close request while another program has the focus", Opener::kPerson, Act::kCloseRequest,
       Holder::kOtherProgram, true, true},
  };
  for (const Case& c : cases) {
    FocusPolicy policy;
    policy.NoteFocusLeft();  // before the act: forgotten by it
    if (c.act) policy.NoteAct(*c.act);
    if (c.leftSince) policy.NoteFocusLeft();
    EXPECT_EQ(policy.TakesFocusOnShow(c.opener, c.holder), c.takes) << c.name;
  }
}

// What a press on a window of ours gives it once the button is up.
TEST(FocusPolicyTest, OnlyATakenPressGivesTheKeyboardToAWindowThatTakesNoInput) {
  struct Case {
    const char* name;
    bool takesInput, pressTaken, windowManager, focused;
    PressFocus expected;
  } cases[] = {
      {"no input, refused press, bare", false, false, false, false, PressFocus::kNone},
      {"no input, refused press, managed", false, false, true, false, PressFocus::kNone},
      {"no input, taken press, bare", false, true, false, false, PressFocus::kTakeInputAndFocus},
      {"no input, taken press, managed", false, true, true, false, PressFocus::kTakeInputAndFocus},
      {"takes input, bare, not focused", true, false, false, false, PressFocus::kFocus},
      {"takes input, bare, focused already", true, true, false, true, PressFocus::kNone},
      {"takes input, managed: the manager focuses it", true, true, true, false, PressFocus::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FocusPolicy::FocusAfterPress(c.takesInput, c.pressTaken, c.windowManager, c.focused), c.expected)
        << c.name;
  }
}

// Where the focus goes when a window of ours that has it goes. Windows
// 1..3 are ours, 10 and 11 other programs'.
TEST(FocusPolicyTest, FocusGoesBackToWhoHadItNeverToTheRoot) {
  using W = FocusPolicy::OurWindow;
  struct Case {
    const char* name;
    W from;
    std::vector<W> ours;
    std::vector<unsigned long> history;
    std::set<unsigned long> shown;  // other programs' windows still shown
    unsigned long expected;
  } cases[] = {
      {"to the program that had it", {1, 10}, {{1, 10, true, true}}, {10}, {10}, 10},
      {"past our dialog that goes in the same frame", {2, 1},
       {{1, 10, true, true}, {2, 1, true, true}}, {10}, {10}, 10},
      {"to our dialog that stays", {2, 1}, {{1, 10, true, false}, {2, 1, true, true}}, {10}, {10}, 1},
      {"that program is gone: the one before it", {1, 11}, {{1, 11, true, true}}, {10, 11}, {10}, 10},
      {"every program is gone: a window of ours that stays", {2, 11},
       {{1, 0, true, false}, {2, 11, true, true}}, {11}, {}, 1},
      {"nothing to go to", {1, 10}, {{1, 10, true, true}}, {10}, {}, 0},
      {"not to a tooltip", {2, 10}, {{3, 0, true, false, true}, {2, 10, true, true}}, {10}, {}, 0},
  };
  for (const Case& c : cases) {
    const auto stillShown = [&c](unsigned long x) { return c.shown.count(x) != 0; };
    EXPECT_EQ(FocusPolicy::FocusTarget(c.from, c.ours, c.history, stillShown), c.expected) << c.name;
  }
}

TEST(FocusPolicyTest, HistoryKeepsTheLatestEight) {
  std::vector<unsigned long> history;
  for (unsigned long w = 1; w <= 10; ++w) FocusPolicy::Remember(history, w);
  FocusPolicy::Remember(history, 5);
  EXPECT_EQ(history, (std::vector<unsigned long>{3, 4, 6, 7, 8, 9, 10, 5}));
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
