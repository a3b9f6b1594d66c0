// What covers one of the client's windows: CoverOf with 10, 100 and 1,000
// small windows over a dialog that lies across two monitors, and the cost of
// one substructure event (a ConfigureNotify that moves one of those windows,
// taken and followed by CoverOf). The anchor does the same work with pixman's
// regions, the way an X server computes what can be seen of a window: the
// union of the covering rectangles subtracted from the window's part on the
// monitors, the rest tested for emptiness.

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "app/far-hand-client/implementation/gui/window_cover.h"

namespace {

using vuri::farhand::CoverOf;
using vuri::farhand::ScreenRect;
using vuri::farhand::TopLevelWindow;
using vuri::farhand::TopLevelWindows;
using vuri::farhand::WindowCover;

constexpr unsigned long kRoot = 1;
constexpr unsigned long kDesktop = 2;
constexpr unsigned long kDialog = 3;
constexpr unsigned long kFirstCover = 10;
const std::vector<ScreenRect> kMonitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
const ScreenRect kDialogRect{1620, 300, 600, 400};  // across the two monitors

// A desktop, the dialog, and `count` windows of 16 to 64 pixels a side
// over it, from a fixed seed.
TopLevelWindows Layout(int count) {
  std::vector<TopLevelWindow> stack;
  const auto add = [&stack](unsigned long id, ScreenRect r) {
    TopLevelWindow w;
    w.id = id;
    w.rect = r;
    w.mapped = true;
    stack.push_back(w);
  };
  add(kDesktop, {0, 0, 3200, 1080});
  add(kDialog, kDialogRect);
  std::mt19937 random(1);
  for (int i = 0; i < count; ++i) {
    const int width = 16 + static_cast<int>(random() % 49), height = 16 + static_cast<int>(random() % 49);
    const int x = kDialogRect.x - width / 2 + static_cast<int>(random() % kDialogRect.width);
    const int y = kDialogRect.y - height / 2 + static_cast<int>(random() % kDialogRect.height);
    add(kFirstCover + static_cast<unsigned long>(i), {x, y, width, height});
  }
  TopLevelWindows windows;
  windows.Reset(std::move(stack));
  return windows;
}

// A ConfigureNotify that moves the middle covering window to (x, y) in its
// place in the stack.
XEvent MoveOne(const TopLevelWindows& windows, int x, int y) {
  const std::vector<TopLevelWindow>& all = windows.Windows();
  const std::size_t middle = all.size() / 2 + 1;
  XEvent event{};
  XConfigureEvent& e = event.xconfigure;
  e.type = ConfigureNotify;
  e.event = kRoot;
  e.window = all[middle].id;
  e.above = all[middle - 1].id;
  e.x = x;
  e.y = y;
  e.width = all[middle].rect.width;
  e.height = all[middle].rect.height;
  return event;
}

pixman_box32_t Box(const ScreenRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

// Whether any part of window `id` cannot be seen and whether no part can, by
// pixman's regions, on `monitors` (not empty): the same windows count as
// CoverOf's.
std::pair<bool, bool> PixmanCover(const TopLevelWindows& windows, unsigned long id,
                                  const std::vector<ScreenRect>& monitors) {
  const std::vector<TopLevelWindow>& all = windows.Windows();
  const auto self = std::find_if(all.begin(), all.end(), [id](const TopLevelWindow& w) { return w.id == id; });
  if (self == all.end()) return {false, false};
  const pixman_box32_t window = Box(self->rect);
  std::vector<pixman_box32_t> covering;
  for (auto it = self + 1; it != all.end(); ++it) {
    if (!it->mapped || it->unlisted || (it->attributesKnown && it->inputOnly)) continue;
    pixman_box32_t b = Box(it->rect);
    b.x1 = std::max(b.x1, window.x1);
    b.y1 = std::max(b.y1, window.y1);
    b.x2 = std::min(b.x2, window.x2);
    b.y2 = std::min(b.y2, window.y2);
    if (b.x1 < b.x2 && b.y1 < b.y2) covering.push_back(b);
  }
  std::vector<pixman_box32_t> screens;
  for (const ScreenRect& m : monitors) screens.push_back(Box(m));
  pixman_region32_t whole, onScreen, covered, seen;
  pixman_region32_init_rects(&whole, &window, 1);
  pixman_region32_init_rects(&onScreen, screens.data(), static_cast<int>(screens.size()));
  pixman_region32_init_rects(&covered, covering.data(), static_cast<int>(covering.size()));
  pixman_region32_init(&seen);
  pixman_region32_intersect(&seen, &whole, &onScreen);
  pixman_region32_subtract(&seen, &seen, &covered);
  const bool fully = !pixman_region32_not_empty(&seen);
  const bool partly = !pixman_region32_equal(&seen, &whole);
  pixman_region32_fini(&seen);
  pixman_region32_fini(&covered);
  pixman_region32_fini(&onScreen);
  pixman_region32_fini(&whole);
  return {partly, fully};
}

void BM_CoverOf(benchmark::State& state) {
  const TopLevelWindows windows = Layout(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    WindowCover cover = CoverOf(windows, kDialog, kMonitors);
    benchmark::DoNotOptimize(cover);
  }
}
BENCHMARK(BM_CoverOf)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Anchor: pixman's regions over the same windows.
void BM_PixmanCover(benchmark::State& state) {
  const TopLevelWindows windows = Layout(static_cast<int>(state.range(0)));
  const WindowCover ours = CoverOf(windows, kDialog, kMonitors);
  if (PixmanCover(windows, kDialog, kMonitors) != std::make_pair(ours.partly, ours.fully)) {
    return state.SkipWithError("pixman and CoverOf disagree");
  }
  for (auto _ : state) {
    auto cover = PixmanCover(windows, kDialog, kMonitors);
    benchmark::DoNotOptimize(cover);
  }
}
BENCHMARK(BM_PixmanCover)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One covering window moves back and forth over the dialog; `cover` tells
// what covers the dialog after each move.
template <typename Cover>
void MoveOneAndCover(benchmark::State& state, Cover cover) {
  TopLevelWindows windows = Layout(static_cast<int>(state.range(0)));
  const XEvent there = MoveOne(windows, kDialogRect.x + 100, kDialogRect.y + 100);
  const XEvent back = MoveOne(windows, kDialogRect.x + 300, kDialogRect.y + 200);
  bool toggle = false;
  for (auto _ : state) {
    toggle = !toggle;
    windows.Take(toggle ? there : back, kRoot);
    auto result = cover(windows);
    benchmark::DoNotOptimize(result);
  }
}

void BM_CoverEvent(benchmark::State& state) {
  MoveOneAndCover(state, [](const TopLevelWindows& windows) { return CoverOf(windows, kDialog, kMonitors); });
}
BENCHMARK(BM_CoverEvent)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Anchor: the same events, and pixman's regions.
void BM_PixmanCoverEvent(benchmark::State& state) {
  MoveOneAndCover(state, [](const TopLevelWindows& windows) { return PixmanCover(windows, kDialog, kMonitors); });
}
BENCHMARK(BM_PixmanCoverEvent)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
