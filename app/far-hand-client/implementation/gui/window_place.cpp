#include "app/far-hand-client/implementation/gui/window_place.h"

namespace vuri {
namespace farhand {

void WindowPlace::NoteServer(Point place) {
  if (!known_ || place != server_) fresh_ = true;
  known_ = true;
  server_ = place;
}

void WindowPlace::NoteServerSize(int width, int height) {
  if (!sizeKnown_ || width != serverWidth_ || height != serverHeight_) sizeFresh_ = true;
  sizeKnown_ = true;
  serverWidth_ = width;
  serverHeight_ = height;
}

bool WindowPlace::ServerSize(int& width, int& height) const {
  if (!sizeKnown_) return false;
  width = serverWidth_;
  height = serverHeight_;
  return true;
}

bool WindowPlace::Follow(const Point* atEvent, Point& to) {
  Point target;
  if (atEvent) {
    target = *atEvent;
    atEvent_ = true;
  } else if (fresh_ || atEvent_) {
    // Back where the window stands now after a frame that put it where it
    // stood at an earlier press.
    target = server_;
    fresh_ = false;
    atEvent_ = false;
  } else {
    return false;
  }
  if (followed_ && target == followedTo_) return false;
  followed_ = true;
  followedTo_ = target;
  to = target;
  return true;
}

WindowPlace::Request WindowPlace::Ask(const ScreenRect& wanted, bool again) {
  wanted_ = wanted;
  Request request;
  const Point at{wanted.x, wanted.y};
  // Where the interface followed the server is where the window stands.
  const bool followedHere = followed_ && at == followedTo_;
  request.move = again || ((wanted.x != asked_.x || wanted.y != asked_.y) && !followedHere);
  request.size = again || wanted.width != asked_.width || wanted.height != asked_.height;
  // Resized behind the interface's back: asked back once from each size the
  // server reports, so that a window manager that holds a size of its own
  // is not asked for ever.
  const bool off = sizeKnown_ && (serverWidth_ != wanted.width || serverHeight_ != wanted.height);
  if (!off) askedBack_ = false;
  const bool askedFromHere =
      askedBack_ && askedBackFromWidth_ == serverWidth_ && askedBackFromHeight_ == serverHeight_;
  if (off && sizeFresh_ && !askedFromHere) {
    request.size = true;
    askedBack_ = true;
    askedBackFromWidth_ = serverWidth_;
    askedBackFromHeight_ = serverHeight_;
  }
  sizeFresh_ = false;
  if (request.move) {
    // What the server said before this request is superseded by it.
    fresh_ = false;
    asked_.x = wanted.x;
    asked_.y = wanted.y;
  }
  if (request.size) {
    asked_.width = wanted.width;
    asked_.height = wanted.height;
  }
  return request;
}

}  // namespace farhand
}  // namespace vuri
