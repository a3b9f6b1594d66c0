// The pointer image through XFIXES. The server hands pixels as one
// `unsigned long` each (64 bits on this host, the ARGB value in the low 32
// bits, possibly sign-extended); they are packed to 32 bits here. Shape
// changes arrive as cursor-notify events, which keep Serial cheap.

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
    if (auto image = Current()) serial_ = image->serial;
  }

  std::optional<CursorImage> Current() override {
    x11::ErrorTrap trap(connection_->display());
    XFixesCursorImage* image = XFixesGetCursorImage(connection_->display());
    if (trap.Finish(false) != Success || !image) {
      if (image) XFree(image);
      return std::nullopt;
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
    return out;
  }

  std::uint64_t Serial() override {
    Display* display = connection_->display();
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == event_base_ + XFixesCursorNotify) {
        serial_ = reinterpret_cast<XFixesCursorNotifyEvent*>(&event)->cursor_serial;
      }
    }
    return serial_;
  }

 private:
  std::unique_ptr<x11::Connection> connection_;
  int event_base_;
  std::uint64_t serial_ = 0;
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
