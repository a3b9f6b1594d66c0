#include "libs/fh-lib/implementation/remotecontrol/screen_capturer.h"

#include <cstring>

#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {
namespace remotecontrol {

ScreenCapturerCocoa::ScreenCapturerCocoa(const DisplayInfo& display, std::unique_ptr<os::ScreenCapturer> capturer)
    : mDisplay(display), mCapturer(std::move(capturer)) {}

bool ScreenCapturerCocoa::AcquireNextFrame(Image& image) {
  const std::uint32_t width = mDisplay.mWidth;
  const std::uint32_t height = mDisplay.mHeight;
  if (width == 0 || height == 0) return false;

  os::CapturedImage picture;
  const os::Rect rect{mDisplay.mX, mDisplay.mY, width, height};
  if (!mCapturer || !mCapturer->Capture(rect, picture) || !picture.data) {
    FH_LOG(kError, L"Could not request data pprovider");
    return false;
  }
  const std::size_t ratio = picture.width / width;
  const std::size_t pixel_bytes = picture.bits_per_pixel / 8;
  // The last source byte read must lie inside the picture.
  const std::size_t last = ratio * ((width - 1) * pixel_bytes + (height - 1) * std::size_t{picture.bytes_per_row}) + 2;
  if (ratio == 0 || pixel_bytes < 3 || last >= picture.size) {
    FH_LOG(kError, L"Error in CaptureScreen while converting to out image");
    return false;
  }

  image.mFormat = Image::kFormatBgrx;
  image.mWidth = width;
  image.mHeight = height;
  const std::size_t row_bytes = std::size_t{width} * 4;
  image.mData.resize(row_bytes * height);
  std::uint8_t* out = image.mData.data();
  if (ratio == 1 && pixel_bytes == 4) {
    for (std::uint32_t r = 0; r < height; ++r) {
      std::memcpy(out + r * row_bytes, picture.data + r * std::size_t{picture.bytes_per_row}, row_bytes);
    }
    return true;
  }
  for (std::uint32_t r = 0; r < height; ++r) {
    for (std::uint32_t c = 0; c < width; ++c) {
      const std::uint8_t* src = picture.data + ratio * (c * pixel_bytes + r * std::size_t{picture.bytes_per_row});
      std::uint8_t* dst = out + (std::size_t{r} * width + c) * 4;
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }
  return true;
}

}  // namespace remotecontrol
}  // namespace farhand
}  // namespace vuri
