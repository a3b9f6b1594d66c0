#include "app/far-hand-client/implementation/gui/focus_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace vuri {
namespace farhand {
namespace {

using Act = FocusPolicy::Act;
using Holder = FocusPolicy::Holder;

// Each row: the person's last act in the client (none, or what and how
// long before the show), who has the focus, and whether a window shown then
// takes it. The client's first window has been shown already.
TEST(FocusPolicyTest, OnlyAWindowThePersonOpenedTakesTheFocus) {
  struct Case {
    const char* name;
    std::optional<Act> act;
    double before;  // seconds from the act to the show
    Holder holder;
    bool takes;
  } cases[] = {
      {"shown on its own while another program has the focus", std::nullopt, 0, Holder::kOtherProgram, false},
      {"shown on its own while a window of ours has the focus", std::nullopt, 0, Holder::kOurs, false},
      {"shown on its own while nobody has the focus", std::nullopt, 0, Holder::kNobody, false},
      {"a click in the client opens it", Act::kPointer, 0.1, Holder::kOurs, true},
      {"a key in the client opens it", Act::kKey, 0.1, Holder::kOurs, true},
      {"a click, slow on a loaded machine", Act::kPointer, 2.5, Holder::kOurs, true},
      {"a click long ago", Act::kPointer, 10.0, Holder::kOurs, false},
      {"a click, then the person went to another program", Act::kPointer, 0.5, Holder::kOtherProgram, false},
      {"a close request while another program has the focus", Act::kCloseRequest, 0.5, Holder::kOtherProgram,
       true},
      {"a close request long ago", Act::kCloseRequest, 10.0, Holder::kOtherProgram, false},
  };
  for (const Case& c : cases) {
    FocusPolicy policy;
    ASSERT_TRUE(policy.TakesFocusOnShow(1.0, Holder::kOtherProgram)) << "the first window at start";
    if (c.act) policy.NoteAct(*c.act, 100.0);
    EXPECT_EQ(policy.TakesFocusOnShow(100.0 + c.before, c.holder), c.takes) << c.name;
    // What the act opened took it: a window shown on its own right after takes nothing.
    EXPECT_FALSE(policy.TakesFocusOnShow(100.0 + c.before + 0.1, c.holder)) << c.name << ": the next window";
  }
}

TEST(FocusPolicyTest, ThePersonsClickFocusesAWindowOnlyWhereNoManagerDoes) {
  EXPECT_TRUE(FocusPolicy::FocusOnPress(false, false));
  EXPECT_FALSE(FocusPolicy::FocusOnPress(false, true));
  EXPECT_FALSE(FocusPolicy::FocusOnPress(true, false));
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
