#pragma once

// The picture of one display. A capturer is made for one display record and
// never changes display; AcquireNextFrame fills the caller's image with the
// record's rectangle as BGRX (format 3), width x height x 4 bytes, rows top to
// bottom. Created on the logic thread, then used only by the capture thread.
//
// ScreenCapturerCocoa captures through the platform layer's ScreenCapturer,
// at the record's own place in the global desktop space (a display left of
// or above the primary one included). A system picture larger than the
// record is sampled at the integer ratio of the widths; a picture that would
// be read past its end is refused.

#include <memory>

#include "libs/fh-lib/implementation/messages/screen_records.h"
#include "libs/os-layer/screen_capturer.h"

namespace vuri {
namespace farhand {
namespace remotecontrol {

class ScreenCapturer {
 public:
  virtual ~ScreenCapturer() = default;
  // True with a full picture in `image`; false when none could be taken.
  virtual bool AcquireNextFrame(Image& image) = 0;
  virtual DisplayInfo GetDisplayInfo() const = 0;
};

class ScreenCapturerCocoa final : public ScreenCapturer {
 public:
  // `capturer` may be null (no display server): every capture fails.
  ScreenCapturerCocoa(const DisplayInfo& display, std::unique_ptr<os::ScreenCapturer> capturer);
  bool AcquireNextFrame(Image& image) override;
  DisplayInfo GetDisplayInfo() const override { return mDisplay; }

 private:
  DisplayInfo mDisplay;
  std::unique_ptr<os::ScreenCapturer> mCapturer;
};

}  // namespace remotecontrol
}  // namespace farhand
}  // namespace vuri
