#include "app/far-hand-client/implementation/gui/window_cover.h"

#include <algorithm>

namespace vuri {
namespace farhand {

namespace {

// The outer rectangle of a window at (x, y) with the given size and border.
ScreenRect Outer(int x, int y, int width, int height, int border) {
  return ScreenRect{x, y, width + 2 * border, height + 2 * border};
}

bool Empty(const ScreenRect& r) { return r.width <= 0 || r.height <= 0; }

ScreenRect Intersection(const ScreenRect& a, const ScreenRect& b) {
  const int left = std::max(a.x, b.x);
  const int top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return ScreenRect{};
  return ScreenRect{left, top, right - left, bottom - top};
}

bool Contains(const ScreenRect& r, int x, int y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// The edges of `rects` along one axis that fall strictly inside
// [low, high), with both bounds, sorted and unique.
std::vector<int> Edges(const std::vector<ScreenRect>& rects, int low, int high, bool horizontal) {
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

}  // namespace

void TopLevelWindows::Reset(std::vector<TopLevelWindow> bottomToTop) {
  windows_ = std::move(bottomToTop);
  outOfStep_ = false;
}

const TopLevelWindow* TopLevelWindows::Find(unsigned long id) const {
  for (const TopLevelWindow& w : windows_) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

TopLevelWindow* TopLevelWindows::FindMutable(unsigned long id) {
  return const_cast<TopLevelWindow*>(static_cast<const TopLevelWindows*>(this)->Find(id));
}

void TopLevelWindows::PlaceAbove(std::size_t index, unsigned long sibling) {
  TopLevelWindow moving = windows_[index];
  windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(index));
  auto at = windows_.begin();
  if (sibling != None) {
    const auto found = std::find_if(windows_.begin(), windows_.end(),
                                    [sibling](const TopLevelWindow& w) { return w.id == sibling; });
    if (found != windows_.end()) at = found + 1;
    outOfStep_ = outOfStep_ || found == windows_.end();
  }
  windows_.insert(at, moving);
}

bool TopLevelWindows::Take(const XEvent& event, unsigned long root) {
  // Substructure events name the root as the window they were reported on.
  lastRaised_ = 0;
  if (event.xany.window != root || event.xany.send_event) return false;
  switch (event.type) {
    case CreateNotify: {
      const XCreateWindowEvent& e = event.xcreatewindow;
      if (e.parent != root || FindMutable(e.window)) return false;  // known from the snapshot
      TopLevelWindow w;
      w.id = e.window;
      w.rect = Outer(e.x, e.y, e.width, e.height, e.border_width);
      w.attributesKnown = false;
      windows_.push_back(w);  // a new window lies above its siblings
      return true;
    }
    case DestroyNotify: {
      const auto before = windows_.size();
      Remove(event.xdestroywindow.window);
      return windows_.size() != before;
    }
    case MapNotify:
    case UnmapNotify: {
      const bool mapped = event.type == MapNotify;
      TopLevelWindow* w = FindMutable(event.type == MapNotify ? event.xmap.window : event.xunmap.window);
      if (!w || w->mapped == mapped) return false;
      w->mapped = mapped;
      return true;
    }
    case ConfigureNotify: {
      const XConfigureEvent& e = event.xconfigure;
      if (e.window == root) return false;
      for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (windows_[i].id != e.window) continue;
        const ScreenRect rect = Outer(e.x, e.y, e.width, e.height, e.border_width);
        const bool moved = !(rect == windows_[i].rect);
        windows_[i].rect = rect;
        PlaceAbove(i, e.above);
        const auto now = std::find_if(windows_.begin(), windows_.end(),
                                      [&e](const TopLevelWindow& w) { return w.id == e.window; });
        if (!moved && static_cast<std::size_t>(now - windows_.begin()) > i) lastRaised_ = e.window;
        return true;
      }
      return false;
    }
    case CirculateNotify: {
      const XCirculateEvent& e = event.xcirculate;
      for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (windows_[i].id != e.window) continue;
        TopLevelWindow moving = windows_[i];
        windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(i));
        if (e.place == PlaceOnTop) {
          windows_.push_back(moving);
          lastRaised_ = e.window;
        } else {
          windows_.insert(windows_.begin(), moving);
        }
        return true;
      }
      return false;
    }
    case ReparentNotify: {
      const XReparentEvent& e = event.xreparent;
      if (e.parent != root) {
        // Taken into another window (a window manager's frame): no longer top-level.
        const auto before = windows_.size();
        Remove(e.window);
        return windows_.size() != before;
      }
      if (FindMutable(e.window)) return false;
      // Given back to the root (a window manager that ended): on top, its
      // size and map state to be read.
      TopLevelWindow w;
      w.id = e.window;
      w.rect = ScreenRect{e.x, e.y, 0, 0};
      w.mapped = true;
      w.attributesKnown = false;
      windows_.push_back(w);
      return true;
    }
    case GravityNotify: {
      TopLevelWindow* w = FindMutable(event.xgravity.window);
      if (!w) return false;
      w->rect.x = event.xgravity.x;
      w->rect.y = event.xgravity.y;
      return true;
    }
    default:
      return false;
  }
}

std::vector<unsigned long> TopLevelWindows::NeedsAttributes() const {
  std::vector<unsigned long> ids;
  for (const TopLevelWindow& w : windows_) {
    if (w.mapped && !w.attributesKnown) ids.push_back(w.id);
  }
  return ids;
}

void TopLevelWindows::SetAttributes(unsigned long id, const ScreenRect& rect, bool mapped, bool inputOnly,
                                    bool listed) {
  TopLevelWindow* w = FindMutable(id);
  if (!w) return;
  w->rect = rect;
  w->mapped = mapped;
  w->inputOnly = inputOnly;
  w->unlisted = !listed;
  w->attributesKnown = true;
}

void TopLevelWindows::Remove(unsigned long id) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [id](const TopLevelWindow& w) { return w.id == id; }),
                 windows_.end());
}

WindowCover CoverOf(const TopLevelWindows& windows, unsigned long id, const std::vector<ScreenRect>& monitors,
                    const std::vector<unsigned long>& coversNothing) {
  WindowCover cover;
  const std::vector<TopLevelWindow>& all = windows.Windows();
  const auto self = std::find_if(all.begin(), all.end(), [id](const TopLevelWindow& w) { return w.id == id; });
  if (self == all.end()) return cover;
  cover.known = true;
  cover.rect = self->rect;
  if (!self->mapped || Empty(self->rect)) {
    // Our window may be mapped inside a frame that is not (a window manager
    // that holds it back): nothing of it can be seen.
    cover.partly = cover.fully = true;
    return cover;
  }
  for (auto it = self + 1; it != all.end(); ++it) {
    if (!it->mapped || it->unlisted || (it->attributesKnown && it->inputOnly)) continue;
    if (std::find(coversNothing.begin(), coversNothing.end(), it->id) != coversNothing.end()) continue;
    const ScreenRect part = Intersection(it->rect, cover.rect);
    if (!Empty(part)) cover.covering.push_back(part);
  }
  std::reverse(cover.covering.begin(), cover.covering.end());

  // Split the window along every edge of what covers it and of the monitors:
  // each cell then lies wholly inside or outside each of them.
  std::vector<ScreenRect> edges = cover.covering;
  edges.insert(edges.end(), monitors.begin(), monitors.end());
  const std::vector<int> xs = Edges(edges, cover.rect.x, cover.rect.x + cover.rect.width, true);
  const std::vector<int> ys = Edges(edges, cover.rect.y, cover.rect.y + cover.rect.height, false);
  bool anySeen = false;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      const int x = xs[i], y = ys[j];
      const auto at = [x, y](const ScreenRect& r) { return Contains(r, x, y); };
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

}  // namespace farhand
}  // namespace vuri
