#include "app/far-hand-client/implementation/gui/window_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vuri {
namespace farhand {
namespace {

constexpr Atom kWmState = 77;

// One recorded event, as the X server sends it, by a short name.
XEvent Recorded(const std::string& name) {
  XEvent event{};
  if (name == "map") {
    event.type = MapNotify;
  } else if (name == "unmap") {
    event.type = UnmapNotify;
  } else if (name == "destroy") {
    event.type = DestroyNotify;
  } else if (name == "reparent") {
    event.type = ReparentNotify;
  } else if (name == "unobscured" || name == "partly" || name == "covered") {
    event.type = VisibilityNotify;
    event.xvisibility.state = name == "unobscured" ? VisibilityUnobscured
                              : name == "partly"   ? VisibilityPartiallyObscured
                                                   : VisibilityFullyObscured;
  } else if (name == "configure") {
    event.type = ConfigureNotify;
    event.xconfigure.width = 400;
    event.xconfigure.height = 170;
  } else if (name == "wm_state") {
    event.type = PropertyNotify;
    event.xproperty.atom = kWmState;
  } else if (name == "other_property") {
    event.type = PropertyNotify;
    event.xproperty.atom = kWmState + 1;
  } else if (name == "focus_in") {
    event.type = FocusIn;
  } else if (name == "focus_out") {
    event.type = FocusOut;
  } else {
    ADD_FAILURE() << "no recorded event named " << name;
  }
  return event;
}

// Each row: the events a window's connection received in order ("iconic" and
// "restored" stand for the WM_STATE read that a "wm_state" event asks for,
// "withdrawn" for the client's own withdrawal), whether the window can be seen
// after them, and how many times it came to be seen.
TEST(WindowFactsTest, AWindowCanBeSeenWhenMappedUncoveredAndNotIconified) {
  struct Case {
    const char* name;
    std::vector<std::string> events;
    bool canBeSeen;
    unsigned seen;
  } cases[] = {
      {"never mapped", {}, false, 0},
      {"mapped, no coverage reported (no visibility from the server)", {"map"}, true, 1},
      {"mapped and unobscured", {"map", "unobscured"}, true, 1},
      {"mapped and partly covered", {"map", "partly"}, true, 1},
      {"mapped under a full-screen window", {"map", "covered"}, false, 1},
      {"mapped under a full-screen window, which goes", {"map", "covered", "unobscured"}, true, 2},
      {"covered and uncovered twice", {"map", "unobscured", "covered", "partly", "covered", "unobscured"}, true, 3},
      {"a reparenting manager maps the frame after the window", {"reparent", "map", "unobscured"}, true, 1},
      {"covered, unmapped, mapped again: coverage reported anew", {"map", "covered", "unmap", "map"}, true, 2},
      {"iconified", {"map", "unobscured", "wm_state", "iconic", "unmap"}, false, 1},
      {"iconified and restored", {"map", "wm_state", "iconic", "unmap", "wm_state", "restored", "map"}, true, 2},
      {"withdrawn by the client", {"map", "unobscured", "withdrawn"}, false, 1},
      {"destroyed by another program", {"map", "unobscured", "destroy"}, false, 1},
      {"focus and configure change nothing of it", {"map", "focus_in", "configure", "focus_out"}, true, 1},
  };
  for (const Case& c : cases) {
    WindowFacts facts;
    for (const std::string& e : c.events) {
      if (e == "iconic" || e == "restored") {
        facts.SetIconic(e == "iconic");
      } else if (e == "withdrawn") {
        facts.NoteWithdrawn();
      } else {
        facts.Take(Recorded(e), kWmState);
      }
    }
    EXPECT_EQ(facts.CanBeSeen(), c.canBeSeen) << c.name;
    EXPECT_EQ(facts.seen, c.seen) << c.name;
  }
}

// What covers the window, computed from the screen's top-level windows:
// each change of it while the window can be seen counts as the window coming
// into sight again (the click guard starts its second again), and a window
// covered whole cannot be seen, whatever the X server reports of it (under a
// compositing manager every window is reported unobscured).
TEST(WindowFactsTest, EachChangeOfWhatCoversASeenWindowCountsAsComingIntoSight) {
  WindowCover free;
  free.known = true;
  free.rect = {100, 100, 400, 200};
  WindowCover answersCovered = free;
  answersCovered.partly = true;
  answersCovered.covering = {{100, 250, 400, 50}};
  WindowCover titleCovered = free;
  titleCovered.partly = true;
  titleCovered.covering = {{100, 100, 400, 30}};
  WindowCover hidden = free;
  hidden.partly = hidden.fully = true;
  hidden.covering = {{100, 100, 400, 200}};
  WindowCover heldBack = hidden;
  heldBack.covering.clear();
  WindowCover moved = free;
  moved.rect.x = 300;
  struct Case {
    const char* name;
    std::vector<const WindowCover*> covers;  // given one after the other, after the map
    bool canBeSeen;
    unsigned seen;  // counted from the map (1) on
  } cases[] = {
      {"in sight: the first cover after the map", {&free}, true, 2},
      {"given the same cover again", {&free, &free, &free}, true, 2},
      {"its answers covered, then uncovered", {&free, &answersCovered, &free}, true, 4},
      {"mapped with its answers covered, which stay so", {&answersCovered, &answersCovered}, true, 2},
      {"another part covered instead", {&answersCovered, &titleCovered}, true, 3},
      {"hidden whole, though reported unobscured", {&hidden}, false, 1},
      {"hidden whole, then uncovered", {&hidden, &free}, true, 2},
      {"moved", {&free, &moved}, true, 3},
      {"its frame unmapped, then mapped", {&heldBack, &free}, true, 2},
  };
  for (const Case& c : cases) {
    WindowFacts facts;
    facts.Take(Recorded("map"), kWmState);
    facts.Take(Recorded("unobscured"), kWmState);
    for (const WindowCover* cover : c.covers) facts.SetCover(*cover);
    EXPECT_EQ(facts.CanBeSeen(), c.canBeSeen) << c.name;
    EXPECT_EQ(facts.seen, c.seen) << c.name;
  }
}

// A raise of the window that uncovers any part of it counts, whoever raised
// it (another program, a pager, the window manager): a person's click meant
// for the window that covered those parts must not land on the window that
// now stands there. The click guard judges a press by what stood when it
// went down, so a window manager's raise for that press does not count
// against it.
TEST(WindowFactsTest, ARaiseOfTheWindowThatUncoversAnyPartCounts) {
  WindowCover titleCovered;
  titleCovered.known = true;
  titleCovered.partly = true;
  titleCovered.rect = {100, 100, 400, 200};
  titleCovered.covering = {{100, 100, 400, 30}, {100, 250, 400, 50}};
  WindowCover answersCovered = titleCovered;
  answersCovered.covering = {{100, 250, 400, 50}};
  WindowCover free = titleCovered;
  free.partly = false;
  free.covering.clear();
  WindowCover otherCover = titleCovered;
  otherCover.covering = {{100, 200, 400, 30}};
  WindowCover moved = free;
  moved.rect.x = 120;
  struct Case {
    const char* name;
    const WindowCover* after;
    unsigned seen;
  } cases[] = {
      {"raised over all that covered it", &free, 3},
      {"raised over a part of what covered it", &answersCovered, 3},
      {"raised, and covered elsewhere", &otherCover, 3},
      {"raised and moved", &moved, 3},
      {"the same cover again: no change", &titleCovered, 2},
  };
  for (const Case& c : cases) {
    WindowFacts facts;
    facts.Take(Recorded("map"), kWmState);
    facts.SetCover(titleCovered);
    facts.SetCover(*c.after);
    EXPECT_EQ(facts.seen, c.seen) << c.name;
  }
}

// The X server's reports of a part covered or uncovered are left to the
// cover, which the client keeps from the stacking order.
TEST(WindowFactsTest, APartCoveredOrUncoveredAsTheServerReportsIsLeftToTheCover) {
  WindowFacts facts;
  facts.Take(Recorded("map"), kWmState);
  facts.Take(Recorded("partly"), kWmState);
  facts.Take(Recorded("unobscured"), kWmState);
  EXPECT_EQ(facts.seen, 1u);
}

// What each event asks the caller to read again, and what it keeps.
TEST(WindowFactsTest, EventsAskForTheReadsTheyNeed) {
  struct Case {
    const char* event;
    unsigned followup;
  } cases[] = {
      {"wm_state", WindowFacts::kReadIconic}, {"other_property", WindowFacts::kNothing},
      {"focus_in", WindowFacts::kReadFocus},  {"focus_out", WindowFacts::kReadFocus},
      {"map", WindowFacts::kNothing},         {"configure", WindowFacts::kNothing},
  };
  for (const Case& c : cases) {
    WindowFacts facts;
    EXPECT_EQ(facts.Take(Recorded(c.event), kWmState), c.followup) << c.event;
  }
  WindowFacts facts;
  facts.topLevel = 5;
  facts.Take(Recorded("configure"), kWmState);
  facts.Take(Recorded("map"), kWmState);
  facts.Take(Recorded("unmap"), kWmState);
  EXPECT_EQ(facts.width, 400);
  EXPECT_EQ(facts.height, 170);
  EXPECT_TRUE(facts.unmapped);
  facts.Take(Recorded("reparent"), kWmState);
  EXPECT_EQ(facts.topLevel, 0u) << "the top-level window is looked up again after a reparent";
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
