#include "app/far-hand-client/implementation/gui/window_cover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vuri {
namespace farhand {
namespace {

constexpr unsigned long kRoot = 500;
constexpr unsigned long kBox = 1;  // our window: at (100, 100), 400 x 200
const ScreenRect kBoxRect{100, 100, 400, 200};
// Two monitors side by side; the right one is shorter.
const std::vector<ScreenRect> kMonitors{{0, 0, 1000, 800}, {1000, 0, 800, 600}};

using Step = std::function<void(TopLevelWindows&)>;

XEvent Event(int type) {
  XEvent event{};
  event.type = type;
  event.xany.window = kRoot;  // a substructure event of the root window
  return event;
}

Step Take(XEvent event) {
  return [event](TopLevelWindows& w) { w.Take(event, kRoot); };
}

Step Create(unsigned long id, ScreenRect r) {
  XEvent e = Event(CreateNotify);
  e.xcreatewindow.parent = kRoot;
  e.xcreatewindow.window = id;
  e.xcreatewindow.x = r.x;
  e.xcreatewindow.y = r.y;
  e.xcreatewindow.width = r.width;
  e.xcreatewindow.height = r.height;
  e.xcreatewindow.override_redirect = True;
  return Take(e);
}

Step Map(unsigned long id) {
  XEvent e = Event(MapNotify);
  e.xmap.window = id;
  return Take(e);
}

Step Unmap(unsigned long id) {
  XEvent e = Event(UnmapNotify);
  e.xunmap.window = id;
  return Take(e);
}

Step Destroy(unsigned long id) {
  XEvent e = Event(DestroyNotify);
  e.xdestroywindow.window = id;
  return Take(e);
}

// Moved, sized and restacked just above `above` (None: at the bottom).
Step Configure(unsigned long id, ScreenRect r, unsigned long above) {
  XEvent e = Event(ConfigureNotify);
  e.xconfigure.window = id;
  e.xconfigure.x = r.x;
  e.xconfigure.y = r.y;
  e.xconfigure.width = r.width;
  e.xconfigure.height = r.height;
  e.xconfigure.above = above;
  return Take(e);
}

Step Circulate(unsigned long id, bool top) {
  XEvent e = Event(CirculateNotify);
  e.xcirculate.window = id;
  e.xcirculate.place = top ? PlaceOnTop : PlaceOnBottom;
  return Take(e);
}

Step Reparent(unsigned long id, unsigned long parent) {
  XEvent e = Event(ReparentNotify);
  e.xreparent.window = id;
  e.xreparent.parent = parent;
  return Take(e);
}

Step Gravity(unsigned long id, int x, int y) {
  XEvent e = Event(GravityNotify);
  e.xgravity.window = id;
  e.xgravity.x = x;
  e.xgravity.y = y;
  return Take(e);
}

// What the caller read of a window an event told of.
Step Read(unsigned long id, ScreenRect r, bool inputOnly, bool listed) {
  return [=](TopLevelWindows& w) { w.SetAttributes(id, r, true, inputOnly, listed); };
}

TopLevelWindow Known(unsigned long id, ScreenRect r, bool mapped = true, bool inputOnly = false) {
  TopLevelWindow w;
  w.id = id;
  w.rect = r;
  w.mapped = mapped;
  w.inputOnly = inputOnly;
  return w;
}

// The reference: CoverOf as a grid. The window is split along every edge of
// what covers it and of the monitors, so that each cell lies wholly inside or
// outside each of them, and each cell is tested against every rectangle.
bool GridEmpty(const ScreenRect& r) { return r.width <= 0 || r.height <= 0; }

std::vector<int> GridEdges(const std::vector<ScreenRect>& rects, int low, int high, bool horizontal) {
  std::vector<int> edges{low, high};
  for (const ScreenRect& r : rects) {
    const int a = horizontal ? r.x : r.y;
    const int b = a + (horizontal ? r.width : r.height);
    if (a > low && a < high) edges.push_back(a);
    if (b > low && b < high) edges.push_back(b);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

// The covering list is CoverOf's own (it did not change with the sweep);
// what can be seen of the window is worked out again on the grid.
WindowCover GridCoverOf(const TopLevelWindows& windows, unsigned long id, const std::vector<ScreenRect>& monitors,
                        const std::vector<unsigned long>& coversNothing) {
  WindowCover cover = CoverOf(windows, id, monitors, coversNothing);
  // Unmapped, or of no size: nothing of it can be seen, as CoverOf says.
  if (!cover.known || !windows.Find(id)->mapped || GridEmpty(cover.rect)) return cover;
  cover.partly = cover.fully = false;
  std::vector<ScreenRect> edges = cover.covering;
  edges.insert(edges.end(), monitors.begin(), monitors.end());
  const std::vector<int> xs = GridEdges(edges, cover.rect.x, cover.rect.x + cover.rect.width, true);
  const std::vector<int> ys = GridEdges(edges, cover.rect.y, cover.rect.y + cover.rect.height, false);
  bool anySeen = false;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      const int x = xs[i], y = ys[j];
      const auto at = [x, y](const ScreenRect& r) {
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
      };
      const bool onMonitor = monitors.empty() || std::any_of(monitors.begin(), monitors.end(), at);
      const bool covered = std::any_of(cover.covering.begin(), cover.covering.end(), at);
      if (onMonitor && !covered) {
        anySeen = true;
      } else {
        cover.partly = true;
      }
    }
  }
  cover.fully = !anySeen;
  return cover;
}

std::string Describe(const ScreenRect& r) {
  std::ostringstream out;
  out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
  return out.str();
}

// Each row: the root's children at the snapshot (bottom to top), the events
// and reads that follow, and what can be seen of top-level window `id`
// afterwards; `covering` counts the windows over it.
TEST(WindowCoverTest, WhatCoversAWindowFollowsTheStackingOrderAndTheMonitors) {
  const ScreenRect lower{100, 250, 400, 100};  // over the box's lower part (its answers)
  const ScreenRect whole{50, 50, 600, 400};    // over the whole box
  const ScreenRect elsewhere{600, 400, 300, 200};
  struct Case {
    const char* name;
    std::vector<TopLevelWindow> snapshot;
    std::vector<Step> steps;
    bool known, partly, fully;
    std::size_t covering;
    unsigned long id = kBox;
    unsigned long ignored = 0;  // a window the caller says covers nothing
  } cases[] = {
      {"alone", {Known(kBox, kBoxRect)}, {}, true, false, false, 0},
      {"a window below covers nothing", {Known(2, whole), Known(kBox, kBoxRect)}, {}, true, false, false, 0},
      {"a window above, elsewhere", {Known(kBox, kBoxRect), Known(2, elsewhere)}, {}, true, false, false, 0},
      {"a window above over its lower part", {Known(kBox, kBoxRect), Known(2, lower)}, {}, true, true, false, 1},
      {"a window above over all of it", {Known(kBox, kBoxRect), Known(2, whole)}, {}, true, true, true, 1},
      {"two windows above that cover it together",
       {Known(kBox, kBoxRect), Known(2, {0, 0, 300, 400}), Known(3, {300, 0, 300, 400})}, {}, true, true, true, 2},
      {"an unmapped window above", {Known(kBox, kBoxRect), Known(2, whole, false)}, {}, true, false, false, 0},
      {"an InputOnly window above", {Known(kBox, kBoxRect), Known(2, whole, true, true)}, {}, true, false, false, 0},
      {"its own tooltip above", {Known(kBox, kBoxRect), Known(2, whole)}, {}, true, false, false, 0, kBox, 2},
      {"unmapped (a frame a window manager holds back)", {Known(kBox, kBoxRect, false)}, {}, true, true, true, 0},
      {"its frame mapped later", {Known(kBox, kBoxRect, false)}, {Map(kBox)}, true, false, false, 0},
      {"not a top-level window", {Known(2, whole)}, {}, false, false, false, 0},

      // Another program's popup (override-redirect), a menu or a notification.
      {"a popup created and mapped over its answers", {Known(kBox, kBoxRect)}, {Create(5, lower), Map(5)}, true,
       true, false, 1},
      {"a popup over all of it", {Known(kBox, kBoxRect)}, {Create(5, whole), Map(5)}, true, true, true, 1},
      {"a popup created but not mapped", {Known(kBox, kBoxRect)}, {Create(5, whole)}, true, false, false, 0},
      {"the popup closes", {Known(kBox, kBoxRect)}, {Create(5, lower), Map(5), Unmap(5)}, true, false, false, 0},
      {"the popup is destroyed", {Known(kBox, kBoxRect)}, {Create(5, lower), Map(5), Destroy(5)}, true, false, false,
       0},
      {"a new window read as InputOnly", {Known(kBox, kBoxRect)},
       {Create(5, whole), Map(5), Read(5, whole, true, true)}, true, false, false, 0},
      {"a compositing manager's overlay, which the server does not list",
       {Known(kBox, kBoxRect)}, {Create(9, {0, 0, 1800, 800}), Map(9), Read(9, {0, 0, 1800, 800}, false, false)}, true,
       false, false, 0},
      {"a new window read as an ordinary one", {Known(kBox, kBoxRect)},
       {Create(5, whole), Map(5), Read(5, lower, false, true)}, true, true, false, 1},
      {"a window created before the snapshot keeps its place",
       {Known(2, whole), Known(kBox, kBoxRect)}, {Create(2, whole), Map(2)}, true, false, false, 0},

      // Restacking.
      {"the cover lowered to the bottom", {Known(kBox, kBoxRect), Known(2, whole)}, {Configure(2, whole, None)}, true,
       false, false, 0},
      {"a window below raised just above it", {Known(2, lower), Known(kBox, kBoxRect)}, {Configure(2, lower, kBox)},
       true, true, false, 1},
      {"it is raised above the cover", {Known(kBox, kBoxRect), Known(2, whole)}, {Configure(kBox, kBoxRect, 2)}, true,
       false, false, 0},
      {"a window above it lowered just above a window below it",
       {Known(3, elsewhere), Known(kBox, kBoxRect), Known(2, whole)}, {Configure(2, whole, 3)}, true, false, false, 0},
      {"a window below circulated to the top", {Known(2, whole), Known(kBox, kBoxRect)}, {Circulate(2, true)}, true,
       true, true, 1},
      {"the cover circulated to the bottom", {Known(kBox, kBoxRect), Known(2, whole)}, {Circulate(2, false)}, true,
       false, false, 0},

      // Moves.
      {"the cover moves off it", {Known(kBox, kBoxRect), Known(2, whole)}, {Configure(2, {700, 100, 200, 200}, kBox)},
       true, false, false, 0},
      {"a window moves onto its answers", {Known(kBox, kBoxRect), Known(2, elsewhere)}, {Configure(2, lower, kBox)},
       true, true, false, 1},
      {"gravity moves a window over it", {Known(kBox, kBoxRect), Known(2, {700, 100, 200, 200})},
       {Gravity(2, 200, 150)}, true, true, false, 1},

      // The screen's edge.
      {"partly off the left monitor's edge", {Known(kBox, {-100, 100, 400, 200})}, {}, true, true, false, 0},
      {"partly below the shorter monitor", {Known(kBox, {1100, 500, 400, 200})}, {}, true, true, false, 0},
      {"across both monitors, on them", {Known(kBox, {900, 100, 400, 200})}, {}, true, false, false, 0},
      {"off every monitor", {Known(kBox, {1100, 650, 400, 100})}, {}, true, true, true, 0},
      {"moved to the edge", {Known(kBox, kBoxRect)}, {Configure(kBox, {960, 650, 400, 200}, None)}, true, true, false,
       0},

      // Window managers' frames and windows given back to the root.
      {"reparented into a frame: no longer top-level", {Known(kBox, kBoxRect)}, {Reparent(kBox, 7)}, false, false,
       false, 0},
      {"the frame it lies in, with a window above",
       {Known(kBox, kBoxRect)}, {Create(7, kBoxRect), Reparent(kBox, 7), Map(7), Read(7, kBoxRect, false, true),
                                 Create(5, lower), Map(5)},
       true, true, false, 1, 7},
      {"a window given back to the root lies on top", {Known(kBox, kBoxRect)},
       {Reparent(4, kRoot), Read(4, whole, false, true)}, true, true, true, 1},
  };
  for (const Case& c : cases) {
    TopLevelWindows windows;
    windows.Reset(c.snapshot);
    for (const Step& step : c.steps) step(windows);
    const unsigned long ignored = c.ignored;
    const WindowCover cover = CoverOf(windows, c.id, kMonitors, {ignored});
    EXPECT_EQ(cover.known, c.known) << c.name;
    EXPECT_EQ(cover.partly, c.partly) << c.name;
    EXPECT_EQ(cover.fully, c.fully) << c.name;
    EXPECT_EQ(cover.covering.size(), c.covering) << c.name;
  }
}

// Windows and monitors that meet edge to edge, gaps between monitors, and
// areas past 32 bits. Each row: the monitors, the box and the windows above
// it (bottom to top), and what can be seen of the box.
TEST(WindowCoverTest, EdgesThatMeetAndMonitorGapsCountExactly) {
  const std::vector<ScreenRect> gap{{0, 0, 1000, 800}, {1200, 0, 800, 600}};
  const std::vector<ScreenRect> mirrored{{0, 0, 1000, 800}, {0, 0, 1000, 800}};
  const ScreenRect huge{0, 0, 60000, 60000};  // 3.6e9 pixels
  struct Case {
    const char* name;
    std::vector<ScreenRect> monitors;
    ScreenRect box;
    std::vector<ScreenRect> above;
    bool partly, fully;
  } cases[] = {
      {"two windows that meet edge to edge over all of it", kMonitors, kBoxRect,
       {{100, 100, 200, 200}, {300, 100, 200, 200}}, true, true},
      {"two windows a pixel apart over it", kMonitors, kBoxRect, {{100, 100, 200, 200}, {301, 100, 199, 200}}, true,
       false},
      {"a window that meets its right edge from outside", kMonitors, kBoxRect, {{500, 100, 100, 200}}, false, false},
      {"a window that meets its bottom edge from outside", kMonitors, kBoxRect, {{100, 300, 400, 50}}, false, false},
      {"a pixel at its bottom right corner", kMonitors, kBoxRect, {{499, 299, 1, 1}}, true, false},
      {"windows stacked on the same spot", kMonitors, kBoxRect,
       {{100, 250, 400, 50}, {100, 250, 400, 50}, {100, 250, 400, 50}, {100, 100, 400, 150}}, true, true},
      {"windows that overlap over all of it", kMonitors, kBoxRect,
       {{0, 0, 350, 250}, {300, 0, 300, 250}, {0, 200, 350, 200}, {340, 240, 300, 300}}, true, true},
      {"across the seam, down to the shorter monitor's bottom", kMonitors, {900, 400, 200, 200}, {}, false, false},
      {"across the seam, a row below the shorter monitor", kMonitors, {900, 401, 200, 200}, {}, true, false},
      {"across the gap between two monitors", gap, {900, 100, 400, 200}, {}, true, false},
      {"across the gap, covered where it lies on them", gap, {900, 100, 400, 200},
       {{900, 100, 100, 200}, {1200, 100, 100, 200}}, true, true},
      {"in the gap between two monitors", gap, {1000, 100, 200, 200}, {}, true, true},
      {"on mirrored monitors", mirrored, kBoxRect, {}, false, false},
      {"on mirrored monitors, half covered", mirrored, kBoxRect, {{100, 100, 200, 200}}, true, false},
      {"no monitor limit, off the screen", {}, {-500, -500, 100, 100}, {}, false, false},
      {"a monitor of no size", {{0, 0, 0, 0}}, kBoxRect, {}, true, true},
      {"of no width", kMonitors, {100, 100, 0, 200}, {}, true, true},
      {"of no height", kMonitors, {100, 100, 400, 0}, {}, true, true},
      {"past 32 bits of area, one pixel covered", {}, huge, {{0, 0, 1, 1}}, true, false},
      {"past 32 bits of area, a row left on the monitor", {huge}, huge, {{0, 0, 60000, 59999}}, true, false},
      {"past 32 bits of area, covered by two halves", {huge}, huge, {{0, 0, 30000, 60000}, {30000, 0, 30000, 60000}},
       true, true},
  };
  for (const Case& c : cases) {
    std::vector<TopLevelWindow> snapshot{Known(kBox, c.box)};
    for (const ScreenRect& r : c.above) snapshot.push_back(Known(snapshot.size() + 1, r));
    TopLevelWindows windows;
    windows.Reset(snapshot);
    const WindowCover cover = CoverOf(windows, kBox, c.monitors);
    EXPECT_EQ(cover.partly, c.partly) << c.name;
    EXPECT_EQ(cover.fully, c.fully) << c.name;
    EXPECT_TRUE(cover == GridCoverOf(windows, kBox, c.monitors, {})) << c.name;
  }
}

// CoverOf says what the grid says over random layouts: up to 40 windows, some
// unmapped, InputOnly, of no size or off every monitor, the box anywhere in
// the stack. Each row draws its layouts from a fixed seed; edges on a coarse
// grid meet each other and the monitors' often.
TEST(WindowCoverTest, RandomLayoutsAreCoveredAsTheGridSays) {
  struct Case {
    const char* name;
    std::vector<ScreenRect> monitors;
    int step;       // every coordinate and size is a multiple of it
    int maxSize;    // of a window's side
  } cases[] = {
      {"one monitor", {{0, 0, 1000, 800}}, 50, 600},
      {"two monitors of different heights", kMonitors, 50, 600},
      {"three monitors, gaps between them, of different heights",
       {{0, 0, 800, 600}, {900, 0, 600, 900}, {1600, 100, 400, 300}}, 25, 500},
      {"overlapping monitors", {{0, 0, 1000, 800}, {500, 200, 1000, 800}}, 50, 600},
      {"no monitor limit", {}, 50, 600},
      {"two monitors, any pixel, small windows", kMonitors, 1, 120},
  };
  constexpr int kLayouts = 150;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    for (int layout = 0; layout < kLayouts; ++layout) {
      std::mt19937 random(static_cast<std::uint32_t>(k * 1000 + layout));
      const auto draw = [&random](int low, int high, int step) {  // a multiple of `step` in [low, high]
        return low + static_cast<int>(random() % static_cast<std::uint32_t>((high - low) / step + 1)) * step;
      };
      const int count = draw(1, 40, 1);
      const unsigned long box = static_cast<unsigned long>(draw(1, count, 1));
      const unsigned long ignored = static_cast<unsigned long>(draw(0, count, 1));
      const ScreenRect boxRect{draw(-200, 1800, c.step), draw(-200, 900, c.step), draw(0, c.maxSize, c.step),
                               draw(0, c.maxSize, c.step)};
      std::vector<TopLevelWindow> snapshot;
      for (int i = 1; i <= count; ++i) {
        // A third of the windows lie over the box or meet it.
        const int width = draw(0, c.maxSize, c.step), height = draw(0, c.maxSize, c.step);
        ScreenRect r{draw(-400, 2200, c.step), draw(-400, 1200, c.step), width, height};
        if (random() % 3 == 0) {
          r.x = draw(boxRect.x - width, boxRect.x + boxRect.width, c.step);
          r.y = draw(boxRect.y - height, boxRect.y + boxRect.height, c.step);
        }
        snapshot.push_back(Known(i, static_cast<unsigned long>(i) == box ? boxRect : r, random() % 10 != 0,
                                 random() % 20 == 0));
      }
      TopLevelWindows windows;
      windows.Reset(snapshot);
      const WindowCover cover = CoverOf(windows, box, c.monitors, {ignored});
      const WindowCover expected = GridCoverOf(windows, box, c.monitors, {ignored});
      if (cover == expected) continue;
      std::string described;
      for (const TopLevelWindow& w : snapshot) {
        described += " " + std::to_string(w.id) + (w.mapped ? "" : " unmapped") + (w.inputOnly ? " InputOnly" : "") +
                     " " + Describe(w.rect);
      }
      ADD_FAILURE() << c.name << ", layout " << layout << ": box " << box << " ignoring " << ignored << " in"
                    << described << "\n  partly " << cover.partly << " fully " << cover.fully << " covering "
                    << cover.covering.size() << "; the grid says partly " << expected.partly << " fully "
                    << expected.fully << " covering " << expected.covering.size();
    }
  }
}

// A change of what covers the window changes its cover, so that the click
// guard starts again; a change elsewhere on the screen does not.
TEST(WindowCoverTest, ACoverChangesWithWhatCoversTheWindowOnly) {
  const ScreenRect lower{100, 250, 400, 100};
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool changes;
  } cases[] = {
      {"a popup comes over its answers", {Create(5, lower), Map(5)}, true},
      {"the cover moves within it", {Configure(2, {150, 250, 300, 100}, kBox)}, true},
      {"the cover goes", {Unmap(2)}, true},
      {"it moves", {Configure(kBox, {110, 100, 400, 200}, 3)}, true},
      {"it is resized", {Configure(kBox, {100, 100, 400, 220}, 3)}, true},
      {"a window elsewhere comes and goes", {Create(5, {700, 500, 50, 50}), Map(5), Unmap(5)}, false},
      {"a window below it moves", {Configure(3, {0, 0, 200, 200}, None)}, false},
      {"a window elsewhere is raised", {Circulate(6, true)}, false},
      {"it is raised over the window on its answers", {Configure(kBox, kBoxRect, 2)}, true},
      {"it is circulated to the top", {Circulate(kBox, true)}, true},
      {"an event of another window", {[](TopLevelWindows& w) {
         XEvent e = Event(MapNotify);
         e.xany.window = 77;
         e.xmap.window = 5;
         w.Take(e, kRoot);
       }},
       false},
  };
  for (const Case& c : cases) {
    TopLevelWindows windows;
    windows.Reset({Known(3, {0, 0, 50, 50}), Known(kBox, kBoxRect), Known(2, {100, 280, 400, 20}),
                   Known(6, {800, 600, 100, 100})});
    const WindowCover before = CoverOf(windows, kBox, kMonitors);
    for (const Step& step : c.steps) step(windows);
    EXPECT_EQ(CoverOf(windows, kBox, kMonitors) != before, c.changes) << c.name;
  }
}

// A restack above a sibling that is not known tells the caller that the
// stack fell out of step with the server's; a new snapshot puts it back.
TEST(WindowCoverTest, ARestackAboveAnUnknownSiblingIsOutOfStep) {
  TopLevelWindows windows;
  windows.Reset({Known(kBox, kBoxRect), Known(2, kBoxRect)});
  Configure(2, kBoxRect, kBox)(windows);
  Configure(2, kBoxRect, None)(windows);
  EXPECT_FALSE(windows.OutOfStep()) << "known siblings and the bottom";
  Configure(kBox, kBoxRect, 99)(windows);
  EXPECT_TRUE(windows.OutOfStep());
  windows.Reset({Known(kBox, kBoxRect)});
  EXPECT_FALSE(windows.OutOfStep());
}

// Only mapped windows an event told of are read, each until it was read.
TEST(WindowCoverTest, OnlyNewMappedWindowsAreRead) {
  TopLevelWindows windows;
  windows.Reset({Known(kBox, kBoxRect)});
  Create(5, kBoxRect)(windows);
  Create(6, kBoxRect)(windows);
  EXPECT_TRUE(windows.NeedsAttributes().empty()) << "unmapped windows cover nothing: nothing to read";
  Map(5)(windows);
  EXPECT_EQ(windows.NeedsAttributes(), std::vector<unsigned long>{5});
  Read(5, kBoxRect, false, true)(windows);
  EXPECT_TRUE(windows.NeedsAttributes().empty());
  windows.Remove(6);
  EXPECT_EQ(windows.Windows().size(), 2u);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
