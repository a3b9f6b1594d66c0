#include "app/far-hand-client/implementation/gui/screen_areas.h"

#include <algorithm>

namespace vuri {
namespace farhand {
namespace {

long long Overlap(const ScreenRect& a, const ScreenRect& b) {
  const long long w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const long long h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

ScreenRect WorkAreaOf(const ScreenRect& monitor, const std::optional<ScreenRect>& workarea) {
  if (!workarea || Overlap(monitor, *workarea) == 0) return monitor;
  const int left = std::max(monitor.x, workarea->x);
  const int top = std::max(monitor.y, workarea->y);
  const int right = std::min(monitor.x + monitor.width, workarea->x + workarea->width);
  const int bottom = std::min(monitor.y + monitor.height, workarea->y + workarea->height);
  return ScreenRect{left, top, right - left, bottom - top};
}

std::size_t MonitorOf(const std::vector<ScreenRect>& monitors, const ScreenRect& rect) {
  std::size_t best = 0;
  long long bestOverlap = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const long long overlap = Overlap(monitors[i], rect);
    if (overlap > bestOverlap) {
      best = i;
      bestOverlap = overlap;
    }
  }
  return best;
}

double FrameInterval(int rate) {
  constexpr int kDefaultRate = 60;
  // A rate beyond any screen's is a server's made-up figure.
  constexpr int kHighestRate = 1000;
  return 1.0 / (rate > 0 && rate <= kHighestRate ? rate : kDefaultRate);
}

}  // namespace farhand
}  // namespace vuri
