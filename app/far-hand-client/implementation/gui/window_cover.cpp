#include "app/far-hand-client/implementation/gui/window_cover.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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

std::int64_t Area(const ScreenRect& r) { return static_cast<std::int64_t>(r.width) * r.height; }

// How much of y lies inside a monitor's interval and inside no covering
// window's, the intervals' ends drawn from `ys` (sorted, unique, at least
// two): a segment tree over the elementary intervals between consecutive
// ends. O(log n) per change.
class SeenLength {
 public:
  explicit SeenLength(std::vector<int> ys) : ys_(std::move(ys)), nodes_(4 * ys_.size()) {}

  // Adds (`delta` 1) or takes away (-1) the interval [ys[low], ys[high]) of
  // a monitor or of a covering window.
  void Add(std::size_t low, std::size_t high, bool monitor, int delta) {
    Add(1, 0, ys_.size() - 1, low, high, monitor, delta);
  }
  std::int64_t Length() const { return nodes_[1].seen; }

 private:
  struct Node {
    // The intervals added at this node (they span it but not its parent).
    int monitors = 0;
    int covers = 0;
    // How much of the node the covering intervals cover, and how much lies
    // on a monitor and under none of them, counting the intervals added at
    // the node and below it.
    std::int64_t covered = 0;
    std::int64_t seen = 0;
  };

  // Node `node` spans the elementary intervals [from, to).
  void Add(std::size_t node, std::size_t from, std::size_t to, std::size_t low, std::size_t high, bool monitor,
           int delta) {
    if (high <= from || to <= low) return;
    Node& n = nodes_[node];
    const bool leaf = to - from == 1;
    if (low <= from && to <= high) {
      (monitor ? n.monitors : n.covers) += delta;
    } else {
      const std::size_t middle = from + (to - from) / 2;
      Add(2 * node, from, middle, low, high, monitor, delta);
      Add(2 * node + 1, middle, to, low, high, monitor, delta);
    }
    const std::int64_t length = static_cast<std::int64_t>(ys_[to]) - ys_[from];
    if (n.covers > 0) {
      n.covered = length;
      n.seen = 0;
    } else {
      n.covered = leaf ? 0 : nodes_[2 * node].covered + nodes_[2 * node + 1].covered;
      if (n.monitors > 0) {
        n.seen = length - n.covered;
      } else {
        n.seen = leaf ? 0 : nodes_[2 * node].seen + nodes_[2 * node + 1].seen;
      }
    }
  }

  std::vector<int> ys_;
  std::vector<Node> nodes_;
};

// The area that lies on one of `monitors` and under none of `covering`,
// none of the rectangles empty: a sweep over x that keeps, at each x, how
// much of y that is. O(n log n) in the rectangles.
std::int64_t SeenArea(const std::vector<ScreenRect>& monitors, const std::vector<ScreenRect>& covering) {
  if (monitors.empty()) return 0;
  const std::size_t ends = 2 * (monitors.size() + covering.size());
  std::vector<int> ys;
  ys.reserve(ends);
  for (const auto* rects : {&monitors, &covering}) {
    for (const ScreenRect& r : *rects) {
      ys.push_back(r.y);
      ys.push_back(r.y + r.height);
    }
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  struct Side {
    int x;
    std::uint32_t low, high;  // the rectangle's y edges, as indices into ys
    bool monitor;
    bool enters;  // where the sweep enters the rectangle, not where it leaves
  };
  const auto index = [&ys](int y) {
    return static_cast<std::uint32_t>(std::lower_bound(ys.begin(), ys.end(), y) - ys.begin());
  };
  std::vector<Side> sides;
  sides.reserve(ends);
  for (const auto* rects : {&monitors, &covering}) {
    for (const ScreenRect& r : *rects) {
      const std::uint32_t low = index(r.y), high = index(r.y + r.height);
      const bool monitor = rects == &monitors;
      sides.push_back({r.x, low, high, monitor, true});
      sides.push_back({r.x + r.width, low, high, monitor, false});
    }
  }
  std::sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) { return a.x < b.x; });
  SeenLength length(std::move(ys));
  std::int64_t area = 0;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (i > 0) area += length.Length() * (static_cast<std::int64_t>(sides[i].x) - sides[i - 1].x);
    length.Add(sides[i].low, sides[i].high, sides[i].monitor, sides[i].enters ? 1 : -1);
  }
  return area;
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
        windows_[i].rect = rect;
        PlaceAbove(i, e.above);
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
  std::vector<unsigned long> ignored = coversNothing;
  std::sort(ignored.begin(), ignored.end());
  for (auto it = self + 1; it != all.end(); ++it) {
    if (!it->mapped || it->unlisted || (it->attributesKnown && it->inputOnly)) continue;
    if (std::binary_search(ignored.begin(), ignored.end(), it->id)) continue;
    const ScreenRect part = Intersection(it->rect, cover.rect);
    if (!Empty(part)) cover.covering.push_back(part);
  }
  std::reverse(cover.covering.begin(), cover.covering.end());

  // What can be seen lies on a monitor and under no window above; without
  // monitors, the whole window is on one.
  std::vector<ScreenRect> onScreen;
  if (monitors.empty()) onScreen.push_back(cover.rect);
  for (const ScreenRect& monitor : monitors) {
    const ScreenRect part = Intersection(monitor, cover.rect);
    if (!Empty(part)) onScreen.push_back(part);
  }
  const std::int64_t seen = SeenArea(onScreen, cover.covering);
  cover.partly = seen < Area(cover.rect);
  cover.fully = seen == 0;
  return cover;
}

}  // namespace farhand
}  // namespace vuri
