// Capture of a root-window rectangle through MIT-SHM (one segment, grown when
// a larger rectangle is asked for), or through a plain GetImage when the
// server cannot share memory with us (a remote server).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>

#include "libs/os-layer/screen_capturer.h"
#include "libs/os-layer/x11_connection.h"

namespace vuri::os {
namespace {

class ScreenCapturerX11 : public ScreenCapturer {
 public:
  ScreenCapturerX11(std::unique_ptr<x11::Connection> connection, Point origin)
      : connection_(std::move(connection)), origin_(origin) {
    Display* display = connection_->display();
    XWindowAttributes attributes;
    XGetWindowAttributes(display, connection_->root(), &attributes);
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    // Only 24-bit colour in 32-bit pixels with red in the high byte is
    // blue, green, red, unused in memory on this (little-endian) host.
    bgrx_ = visual_->red_mask == 0xff0000 && visual_->green_mask == 0xff00 && visual_->blue_mask == 0xff &&
            ImageByteOrder(display) == LSBFirst;
    use_shm_ = XShmQueryExtension(display);
  }

  ~ScreenCapturerX11() override { ReleaseSegment(); }

  bool Capture(const Rect& rect, CapturedImage& image) override {
    if (!bgrx_ || rect.width == 0 || rect.height == 0 || rect.width > 0x7fff || rect.height > 0x7fff) return false;
    const long root_x = static_cast<long>(rect.x) + origin_.x;
    const long root_y = static_cast<long>(rect.y) + origin_.y;
    if (root_x < -0x8000 || root_x > 0x7fff || root_y < -0x8000 || root_y > 0x7fff) return false;
    if (use_shm_ && EnsureSegment(rect.width, rect.height)) {
      shm_image_->width = static_cast<int>(rect.width);
      shm_image_->height = static_cast<int>(rect.height);
      shm_image_->bytes_per_line = static_cast<int>(rect.width) * 4;
      // Every earlier request of this connection waited for its reply.
      x11::ErrorTrap trap(connection_->display(), false);
      const Bool ok = XShmGetImage(connection_->display(), connection_->root(), shm_image_, static_cast<int>(root_x),
                                   static_cast<int>(root_y), AllPlanes);
      if (trap.Finish(false) != Success || !ok) return false;
      Fill(image, reinterpret_cast<const std::uint8_t*>(shm_image_->data), rect, rect.width * 4);
      return true;
    }
    x11::ErrorTrap trap(connection_->display(), false);
    XImage* got = XGetImage(connection_->display(), connection_->root(), static_cast<int>(root_x),
                            static_cast<int>(root_y), rect.width, rect.height, AllPlanes, ZPixmap);
    if (trap.Finish(false) != Success || !got) {
      if (got) XDestroyImage(got);
      return false;
    }
    if (plain_image_) XDestroyImage(plain_image_);
    plain_image_ = got;
    if (got->bits_per_pixel != 32) return false;
    Fill(image, reinterpret_cast<const std::uint8_t*>(got->data), rect, static_cast<std::uint32_t>(got->bytes_per_line));
    return true;
  }

 private:
  static void Fill(CapturedImage& image, const std::uint8_t* data, const Rect& rect, std::uint32_t stride) {
    image.data = data;
    image.width = rect.width;
    image.height = rect.height;
    image.bytes_per_row = stride;
    image.bits_per_pixel = 32;
    image.size = static_cast<std::size_t>(stride) * rect.height;
  }

  // A segment of at least width x height pixels, attached on both sides.
  bool EnsureSegment(std::uint32_t width, std::uint32_t height) {
    const std::size_t needed = static_cast<std::size_t>(width) * height * 4;
    if (shm_image_ && needed <= capacity_) return true;
    ReleaseSegment();
    Display* display = connection_->display();
    shm_image_ = XShmCreateImage(display, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_info_,
                                 width, height);
    if (!shm_image_) return DisableShm();
    if (shm_image_->bits_per_pixel != 32) return DisableShm();
    shm_info_.shmid = shmget(IPC_PRIVATE, needed, IPC_CREAT | 0600);
    if (shm_info_.shmid < 0) return DisableShm();
    void* address = shmat(shm_info_.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      shmctl(shm_info_.shmid, IPC_RMID, nullptr);
      shm_info_.shmid = -1;
      return DisableShm();
    }
    shm_info_.shmaddr = shm_image_->data = static_cast<char*>(address);
    shm_info_.readOnly = False;
    x11::ErrorTrap trap(display);
    const Bool attached = XShmAttach(display, &shm_info_);
    const bool ok = trap.Finish(true) == Success && attached;
    // Marked for removal now: it goes away with the last detach, also when
    // this process dies.
    shmctl(shm_info_.shmid, IPC_RMID, nullptr);
    if (!ok) {
      shmdt(shm_info_.shmaddr);
      shm_info_.shmaddr = nullptr;
      return DisableShm();
    }
    attached_ = true;
    capacity_ = needed;
    return true;
  }

  bool DisableShm() {
    ReleaseSegment();
    use_shm_ = false;
    return false;
  }

  void ReleaseSegment() {
    if (attached_) {
      XShmDetach(connection_->display(), &shm_info_);
      XSync(connection_->display(), False);
      attached_ = false;
    }
    if (shm_info_.shmaddr) {
      shmdt(shm_info_.shmaddr);
      shm_info_.shmaddr = nullptr;
    }
    if (shm_image_) {
      shm_image_->data = nullptr;
      XDestroyImage(shm_image_);
      shm_image_ = nullptr;
    }
    if (plain_image_) {
      XDestroyImage(plain_image_);
      plain_image_ = nullptr;
    }
    capacity_ = 0;
  }

  std::unique_ptr<x11::Connection> connection_;
  Point origin_;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  bool bgrx_ = false;
  bool use_shm_ = false;
  bool attached_ = false;
  XShmSegmentInfo shm_info_{};
  XImage* shm_image_ = nullptr;
  XImage* plain_image_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace

std::unique_ptr<ScreenCapturer> CreateScreenCapturer(const std::string& x_display) {
  auto connection = x11::Connection::Open(x_display);
  if (!connection) return nullptr;
  const Point origin = x11::GlobalOrigin(x11::ListMonitors(connection->display()));
  return std::make_unique<ScreenCapturerX11>(std::move(connection), origin);
}

}  // namespace vuri::os
