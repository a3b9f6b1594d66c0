#include "app/far-hand-client/implementation/gui/focus_policy.h"

#include <algorithm>

namespace vuri {
namespace farhand {

bool FocusPolicy::TakesFocusOnShow(Opener opener, Holder holder) const {
  switch (opener) {
    case Opener::kClient:
      return false;
    case Opener::kStart:
      return true;
    case Opener::kPerson:
      return holder != Holder::kOtherProgram || lastAct_ == Act::kCloseRequest || !leftSinceAct_;
  }
  return false;
}

FocusPolicy::PressFocus FocusPolicy::FocusAfterPress(bool takesInput, bool pressTaken, bool windowManager,
                                                    bool alreadyFocused) {
  if (!takesInput) return pressTaken ? PressFocus::kTakeInputAndFocus : PressFocus::kNone;
  return !windowManager && !alreadyFocused ? PressFocus::kFocus : PressFocus::kNone;
}

unsigned long FocusPolicy::FocusTarget(const OurWindow& from, const std::vector<OurWindow>& ours,
                                       const std::vector<unsigned long>& history,
                                       const std::function<bool(unsigned long)>& stillShown) {
  auto find = [&ours](unsigned long x) -> const OurWindow* {
    for (const OurWindow& w : ours) {
      if (w.window == x) return &w;
    }
    return nullptr;
  };
  // The window that had the focus before `from` appeared; past windows of
  // ours that go too (a question and the dialog it asked about, closed in
  // one frame), to the one that had it before them.
  unsigned long target = from.focusBefore;
  for (int step = 0; target && step < 16; ++step) {
    const OurWindow* w = find(target);
    if (!w) break;
    if (!w->going && w->shown) return target;
    target = w->focusBefore;
  }
  if (target && !find(target) && stillShown(target)) return target;
  // Gone meanwhile: the windows that had the focus before ours, latest first.
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (*it != target && !find(*it) && stillShown(*it)) return *it;
  }
  // Else a window of ours that stays; never the root window.
  for (const OurWindow& w : ours) {
    if (w.shown && !w.tooltip && !w.going) return w.window;
  }
  return 0;
}

void FocusPolicy::Remember(std::vector<unsigned long>& history, unsigned long window) {
  history.erase(std::remove(history.begin(), history.end(), window), history.end());
  history.push_back(window);
  if (history.size() > 8) history.erase(history.begin());
}

}  // namespace farhand
}  // namespace vuri
