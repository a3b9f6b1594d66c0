#pragma once

// When a platform window of the client takes the keyboard focus, and where
// the focus goes back when windows go.
//
// Whether a window takes the keyboard is a property of the window: the view
// that opens it says who opened it. A window that the person opens by an act
// in the client (a question asked by a click on the dialog or its close
// request) takes the focus, as does the dialog the client shows when the
// person starts it. A window that the client shows on its own (a question an
// operator or a transfer raises, the transfer dialog, a window shown again by
// the client's state or made anew) never takes the keyboard: it is mapped as
// a window that takes no input, so that neither a window manager's focus
// fallback, nor its switcher, nor its click-to-focus gives it the keys meant
// for another program. Only a press on it that its guard takes
// (views/button_focus.h) makes it take input and gives it the focus.
//
// Pure decisions over facts the platform windows gather; no window system
// calls. Main thread only.

#include <functional>
#include <vector>

namespace vuri {
namespace farhand {

class FocusPolicy {
 public:
  // Who opened a window that is about to be shown.
  enum class Opener {
    kClient,  // the client on its own
    kPerson,  // a person's act in one of the client's windows
    kStart,   // the person started the client: its first window
  };
  // An act of the person in one of the client's windows.
  enum class Act { kPointer, kKey, kCloseRequest };
  // Who holds the keyboard focus when a window is about to be shown.
  enum class Holder { kOurs, kNobody, kOtherProgram };

  // Notes the person's latest act in the client; only its kind counts.
  void NoteAct(Act act) {
    lastAct_ = act;
    leftSinceAct_ = false;
  }
  // Notes that the keyboard focus went from a window of ours to another
  // program's (or to none).
  void NoteFocusLeft() { leftSinceAct_ = true; }

  // Whether a window opened by `opener` takes the keyboard focus (and takes
  // input at all) when shown while `holder` has the focus. The client's own
  // windows never do; the first window always does. A window the person
  // opened does unless the person has gone to another program since the act
  // that opened it (the focus left our windows for it): a click on a window
  // of ours that takes no input leaves the focus with the other program
  // until the manager has moved it, and still opens a window that takes the
  // focus. A close request is the person's act on our window wherever the
  // focus is (a task bar's menu).
  bool TakesFocusOnShow(Opener opener, Holder holder) const;

  // What the client does with the keyboard focus once the button of a
  // press on one of its windows is up.
  enum class PressFocus {
    kNone,
    kFocus,               // give the window the focus
    kTakeInputAndFocus,   // make the window take input, then give it the focus
  };
  // `takesInput`: the window takes input (it took the focus when shown, or a
  // press on it was taken before); `pressTaken`: its guard took this press.
  // A window that takes input is focused by a window manager on a click;
  // without one, nobody else does. A window that takes no input gets the
  // keyboard only from a press its guard took, with a manager or without;
  // a refused press gives it nothing.
  static PressFocus FocusAfterPress(bool takesInput, bool pressTaken, bool windowManager, bool alreadyFocused);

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
  Act lastAct_ = Act::kPointer;
  bool leftSinceAct_ = false;
};

}  // namespace farhand
}  // namespace vuri
