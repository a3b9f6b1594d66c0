// The pointer image through XFIXES. The server hands pixels as one
// `unsigned long` each (64 bits on this host, the ARGB value in the low 32
// bits, possibly sign-extended); they are packed to 32 bits here. Shape
// changes arrive as cursor-notify events, which keep Serial cheap and spare
// Current a round trip while the shape stays.

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "libs/os-layer/cursor_source.h"
#include "libs/os-layer/x11_connection.h"

namespace vuri::os {
namespace {

class CursorSourceX11 : public CursorSource {
 public:
  CursorSourceX11(std::unique_ptr<x11::Connection> connection, int event_base)
      : connection_(std::move(connection)), event_base_(event_base) {
    XFixesSelectCursorInput(connection_->display(), connection_->root(), XFixesDisplayCursorNotifyMask);
    // The selection's errors, if any, are not the first read's.
    Read(/*settle=*/true);
  }

  // Asks the server for the image only when a cursor-notify event said the
  // shape changed since the last read (or that read failed); otherwise the
  // image read last is the current one. A pointer moved by another client
  // (the input injector) is in step: the server sends the event while it
  // handles the move, and writes it out before its reply to that client's
  // next round trip, which the injector waits for after every event.
  std::optional<CursorImage> Current() override {
    TakeEvents();
    if (!image_ || changed_) Read(/*settle=*/false);
    return image_;
  }

  std::uint64_t Serial() override {
    TakeEvents();
    return serial_;
  }

 private:
  // Takes the cursor-notify events that have arrived, without a round trip.
  void TakeEvents() {
    Display* display = connection_->display();
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == event_base_ + XFixesCursorNotify) {
        serial_ = reinterpret_cast<XFixesCursorNotifyEvent*>(&event)->cursor_serial;
        // An event for the shape already read (one that the server sent
        // before the reply) changes nothing.
        if (!image_ || serial_ != image_->serial) changed_ = true;
      }
    }
  }

  // Reads the image from the server (one round trip). `settle`: first wait
  // for the server to have handled the earlier requests, which all but the
  // first read may skip, as every request after that one waits for its reply.
  void Read(bool settle) {
    changed_ = false;
    image_.reset();
    x11::ErrorTrap trap(connection_->display(), settle);
    XFixesCursorImage* image = XFixesGetCursorImage(connection_->display());
    if (trap.Finish(false) != Success || !image) {
      if (image) XFree(image);
      return;
    }
    CursorImage out;
    out.width = image->width;
    out.height = image->height;
    out.hot_x = image->xhot;
    out.hot_y = image->yhot;
    out.serial = image->cursor_serial;
    const std::size_t count = static_cast<std::size_t>(image->width) * image->height;
    out.pixels.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t argb = static_cast<std::uint32_t>(image->pixels[i]);
      out.pixels[i * 4] = static_cast<std::uint8_t>(argb);
      out.pixels[i * 4 + 1] = static_cast<std::uint8_t>(argb >> 8);
      out.pixels[i * 4 + 2] = static_cast<std::uint8_t>(argb >> 16);
      out.pixels[i * 4 + 3] = static_cast<std::uint8_t>(argb >> 24);
    }
    XFree(image);
    serial_ = out.serial;
    image_ = std::move(out);
  }

  std::unique_ptr<x11::Connection> connection_;
  int event_base_;
  std::uint64_t serial_ = 0;
  std::optional<CursorImage> image_;  // read last; none when that read failed
  bool changed_ = false;              // a shape other than image_'s was announced since
};

}  // namespace

std::unique_ptr<CursorSource> CreateCursorSource(const std::string& x_display) {
  auto connection = x11::Connection::Open(x_display);
  if (!connection) return nullptr;
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(connection->display(), &event_base, &error_base)) return nullptr;
  int major = 0, minor = 0;
  XFixesQueryVersion(connection->display(), &major, &minor);
  if (major < 2) return nullptr;
  return std::make_unique<CursorSourceX11>(std::move(connection), event_base);
}

}  // namespace vuri::os
