#include "app/far-hand-client/implementation/gui/window_cover_x11.h"

#include <algorithm>

#include "libs/os-layer/x11_connection.h"

namespace vuri {
namespace farhand {

namespace {

// The root's children as the server lists them, bottom to top.
std::vector<::Window> Children(Display* display, ::Window root) {
  ::Window rootOfTree = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  std::vector<::Window> listed;
  if (XQueryTree(display, root, &rootOfTree, &parent, &children, &count) && children) {
    listed.assign(children, children + count);
  }
  if (children) XFree(children);
  return listed;
}

// Reads `window`'s attributes into `out`; false when it has gone.
bool ReadWindow(Display* display, ::Window window, TopLevelWindow& out) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display, window, &a)) return false;
  out.id = window;
  out.rect = ScreenRect{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
  out.mapped = a.map_state != IsUnmapped;
  out.inputOnly = a.c_class == InputOnly;
  out.attributesKnown = true;
  return true;
}

}  // namespace

CoverWatchX11::CoverWatchX11(Display* display, ::Window root, long rootMask) : display_(display), root_(root) {
  XSelectInput(display, root, rootMask | SubstructureNotifyMask);
  XSync(display, False);
  Snapshot();
}

void CoverWatchX11::Snapshot() {
  // Events that come after the selection and before the snapshot are taken
  // once more afterwards; each carries a whole state, so the stack ends the
  // same, and one that names a window gone meanwhile takes a new snapshot.
  os::x11::ErrorTrap trap(display_, false);
  std::vector<TopLevelWindow> snapshot;
  for (::Window child : Children(display_, root_)) {
    TopLevelWindow w;
    if (ReadWindow(display_, child, w)) snapshot.push_back(w);
  }
  trap.Finish(false);
  windows_.Reset(std::move(snapshot));
}

bool CoverWatchX11::Take(const XEvent& event) {
  const bool changed = windows_.Take(event, root_);
  if (windows_.OutOfStep()) Snapshot();
  changedSinceRead_ |= changed;
  return changed;
}

void CoverWatchX11::NoteOurs(unsigned long window) {
  if (std::find(ours_.begin(), ours_.end(), window) != ours_.end()) return;
  // Frames come and go with each show: those gone are forgotten.
  ours_.erase(std::remove_if(ours_.begin(), ours_.end(), [this](unsigned long id) { return !IsTopLevel(id); }),
              ours_.end());
  ours_.push_back(window);
}

bool CoverWatchX11::ReadMissing() {
  if (!changedSinceRead_) return false;
  changedSinceRead_ = false;
  std::vector<unsigned long> missing = windows_.NeedsAttributes();
  if (missing.empty()) return false;
  for (unsigned long id : ours_) {
    const TopLevelWindow* w = windows_.Find(id);
    if (w && !w->attributesKnown) windows_.SetAttributes(id, w->rect, w->mapped, false, true);
  }
  missing = windows_.NeedsAttributes();
  if (missing.empty()) return true;
  os::x11::ErrorTrap trap(display_, false);
  const std::vector<::Window> listed = Children(display_, root_);
  for (unsigned long id : missing) {
    TopLevelWindow w;
    const bool isListed = std::find(listed.begin(), listed.end(), id) != listed.end();
    if (ReadWindow(display_, id, w)) {
      windows_.SetAttributes(id, w.rect, w.mapped, w.inputOnly, isListed);
    } else {
      windows_.Remove(id);
    }
  }
  trap.Finish(false);
  return true;
}

WindowCover CoverWatchX11::CoverOf(::Window topLevel, const std::vector<ScreenRect>& monitors,
                                   const std::vector<unsigned long>& coversNothing) const {
  return farhand::CoverOf(windows_, topLevel, monitors, coversNothing);
}

::Window TopLevelOf(Display* display, ::Window window) {
  os::x11::ErrorTrap trap(display, false);
  for (int depth = 0; window && depth < 8; ++depth) {
    ::Window rootOfTree = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &rootOfTree, &parent, &children, &count)) {
      window = 0;
      break;
    }
    if (children) XFree(children);
    if (parent == rootOfTree) break;
    window = parent;
  }
  trap.Finish(false);
  return window;
}

}  // namespace farhand
}  // namespace vuri
