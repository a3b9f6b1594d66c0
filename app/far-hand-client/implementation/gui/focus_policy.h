#pragma once

// When a platform window of the client takes the keyboard focus, and where
// the focus goes back when windows go.
//
// A window that the client shows on its own (a question an operator or a
// transfer raises, the transfer dialog, a window shown again by the client's
// state) never takes the keyboard from another program: the person may be
// typing there, and keys meant for that program must reach it. A window that
// the person opens by an act in the client (a click or key in one of its
// windows, a close request of one of them) takes the focus, as does the
// first window the client shows when it starts.
//
// Pure decisions over facts the platform windows gather; no window system
// calls. Main thread only.

#include <functional>
#include <vector>

namespace vuri {
namespace farhand {

class FocusPolicy {
 public:
  // How long after a person's act in the client a window shown counts as
  // opened by it (a click on "Disconnect" opens its question a frame or a
  // few later; a loaded machine may take a second or more).
  static constexpr double kActWindow = 3.0;

  // An act of the person in one of the client's windows.
  enum class Act { kPointer, kKey, kCloseRequest };
  // Who holds the keyboard focus when a window is about to be shown.
  enum class Holder { kOurs, kNobody, kOtherProgram };

  // Notes an act at `now` (seconds of a monotonic clock).
  void NoteAct(Act act, double now);

  // Whether a window shown at `now` takes the keyboard focus while `holder`
  // has it. A yes takes the act that led to it: the next window shown on
  // its own takes nothing.
  bool TakesFocusOnShow(double now, Holder holder);

  // Whether the client gives the focus to its window on a press of a mouse
  // button there: without a window manager nobody else does; with one, the
  // manager focuses a window it manages on a click.
  static bool FocusOnPress(bool windowManager, bool alreadyFocused) { return !windowManager && !alreadyFocused; }

  // A window of ours, as the focus's way back sees it.
  struct OurWindow {
    unsigned long window = 0;
    unsigned long focusBefore = 0;  // the window that had the focus when it was shown
    bool shown = false;
    bool going = false;  // goes in the same frame
    bool tooltip = false;
  };
  // Where the focus goes when `from` (a window of ours that has it) goes:
  // the window that had it before `from` appeared, past windows of ours that
  // go too; when that is gone, the latest other program's window that had
  // the focus before ours and is still shown; else a window of ours that
  // stays; 0 for none (never the root window).
  // `history`: other programs' windows that had the focus when ours appeared,
  // latest last; `stillShown`: whether another program's window exists and is
  // viewable.
  static unsigned long FocusTarget(const OurWindow& from, const std::vector<OurWindow>& ours,
                                   const std::vector<unsigned long>& history,
                                   const std::function<bool(unsigned long)>& stillShown);

  // Keeps `window` (another program's, which had the focus when one of ours
  // was shown) as the latest of the history, which holds at most 8.
  static void Remember(std::vector<unsigned long>& history, unsigned long window);

 private:
  bool started_ = false;  // the first window was shown
  bool hasAct_ = false;
  Act act_ = Act::kPointer;
  double actAt_ = 0.0;
};

}  // namespace farhand
}  // namespace vuri
