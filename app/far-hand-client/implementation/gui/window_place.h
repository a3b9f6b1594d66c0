#pragma once

// Where one of the client's platform windows stands, and where its
// interface window is put.
//
// One truth for a window's place: the X server's. The interface follows a
// platform window to wherever the server reports it, whoever moved it: the
// window manager (placing it as it maps it, or a move the person made
// through it), another program, the client itself. A move of the interface
// window's own (a drag of its title bar, a window placed as it opens) is
// asked of the server; what the server then reports is followed in turn.
// The interface's rectangle is asked for only when the interface moved the
// window itself, never because it followed a report: a window manager that
// adds something to each request (a frame's border) would otherwise move
// the window on and on.
//
// The size is the interface's own: the interface lays each window out at
// the size it gives it. When the server reports another size (another
// program resized the window, a tiling window manager gave it a tile), that
// size is asked back once for each such report; a window manager that keeps
// its own size is not asked again for the size it keeps. The window is drawn
// at the size the server reports, from its top-left corner, where clicks are
// judged: a window larger than its layout shows blank space beyond it, a
// smaller one shows its layout cut; never stretched.
//
// A held-up frame may hand a press that went down before the window moved:
// the frame then puts the interface window where it stood at that press
// (`atEvent`), and the next frame where it stands now.
//
// Pure bookkeeping; main thread only.

#include "app/far-hand-client/implementation/gui/screen_areas.h"

namespace vuri {
namespace farhand {

class WindowPlace {
 public:
  struct Point {
    int x = 0, y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }
  };
  // What to ask of the server at the end of a frame.
  struct Request {
    bool move = false;  // move the window to the interface's place
    bool size = false;  // size it to the interface's size
  };

  // Where the server says the window's origin stands now, as its events tell.
  void NoteServer(Point place);
  bool Known() const { return known_; }
  // The window's size as the server's events tell (its ConfigureNotify, or
  // the size asked of the server after a window manager's synthetic answer).
  void NoteServerSize(int width, int height);
  // The size the window has, as the server last reported it; never the size
  // last asked for, which a window manager may not grant. False before the
  // first report.
  bool ServerSize(int& width, int& height) const;
  Point Server() const { return server_; }

  // Before the interface's frame of a shown window: where its window is
  // put, `atEvent` when the frame hands a press (or release) whose place of
  // the window is known, else where the server says it stands when it said
  // so since the interface last followed it or asked for a move (a report
  // from before that, such as the place the window was hidden at, is not
  // where the interface has since put it). False when the interface window
  // stays where it is.
  bool Follow(const Point* atEvent, Point& to);

  // The interface window's rectangle at the end of the frame: what to ask.
  // `again`: ask for the whole rectangle once more. The size is asked when
  // it changed, and back when the server reported another one since.
  Request Ask(const ScreenRect& wanted, bool again);
  // What the server was last asked.
  const ScreenRect& Asked() const { return asked_; }
  // The interface window's rectangle as last given to Ask.
  const ScreenRect& Wanted() const { return wanted_; }

 private:
  bool known_ = false;
  Point server_;
  bool fresh_ = false;  // the server's place changed since it was last followed or a move asked
  bool atEvent_ = false;  // the interface was last put where the window stood at an event
  bool followed_ = false;
  Point followedTo_;
  ScreenRect asked_;
  ScreenRect wanted_;
  // The size the server last reported, and whether it changed since Ask
  // last looked; the report the size was last asked back from.
  bool sizeKnown_ = false;
  bool sizeFresh_ = false;
  int serverWidth_ = 0, serverHeight_ = 0;
  bool askedBack_ = false;
  int askedBackFromWidth_ = 0, askedBackFromHeight_ = 0;
};

}  // namespace farhand
}  // namespace vuri
