#include "libs/os-layer/screen_capturer_memory.h"

#include <cstring>

namespace vuri::os {
namespace {

bool Inside(const Rect& inner, const Rect& outer) {
  const std::int64_t ix = inner.x, iy = inner.y, ox = outer.x, oy = outer.y;
  return inner.width > 0 && inner.height > 0 && ix >= ox && iy >= oy && ix + inner.width <= ox + outer.width &&
         iy + inner.height <= oy + outer.height;
}

}  // namespace

MemoryFramebuffer::MemoryFramebuffer(Rect area)
    : area_(area), pixels_(static_cast<std::size_t>(area.width) * area.height * 4, 0) {}

void MemoryFramebuffer::SetPixel(std::int32_t x, std::int32_t y, std::uint32_t rgb) {
  if (!Inside(Rect{x, y, 1, 1}, area_)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const std::size_t at =
      (static_cast<std::size_t>(y - area_.y) * area_.width + static_cast<std::size_t>(x - area_.x)) * 4;
  pixels_[at] = rgb & 0xff;
  pixels_[at + 1] = (rgb >> 8) & 0xff;
  pixels_[at + 2] = (rgb >> 16) & 0xff;
  pixels_[at + 3] = 0;
}

bool MemoryFramebuffer::Copy(const Rect& rect, std::vector<std::uint8_t>& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failing_ || !Inside(rect, area_)) return false;
  out.resize(static_cast<std::size_t>(rect.width) * rect.height * 4);
  const std::size_t row_bytes = static_cast<std::size_t>(rect.width) * 4;
  for (std::uint32_t r = 0; r < rect.height; ++r) {
    const std::size_t from =
        (static_cast<std::size_t>(rect.y - area_.y + r) * area_.width + static_cast<std::size_t>(rect.x - area_.x)) * 4;
    std::memcpy(out.data() + r * row_bytes, pixels_.data() + from, row_bytes);
  }
  return true;
}

void MemoryFramebuffer::SetFailing(bool failing) {
  std::lock_guard<std::mutex> lock(mutex_);
  failing_ = failing;
}

bool MemoryFramebuffer::failing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failing_;
}

ScreenCapturerMemory::ScreenCapturerMemory(std::shared_ptr<MemoryFramebuffer> framebuffer)
    : framebuffer_(std::move(framebuffer)) {}

bool ScreenCapturerMemory::Capture(const Rect& rect, CapturedImage& image) {
  requests_.push_back(rect);
  if (!framebuffer_->Copy(rect, buffer_)) return false;
  image.data = buffer_.data();
  image.size = buffer_.size();
  image.width = rect.width;
  image.height = rect.height;
  image.bytes_per_row = rect.width * 4;
  image.bits_per_pixel = 32;
  return true;
}

}  // namespace vuri::os
