// The desktop that the interface tests run against, with its backends and an
// independent way to look at what they did. Two implementations: desk_memory
// (the in-memory backends) and desk_x11 (the X11 backends on a private Xvfb,
// watched through a separate Xlib client and the X tools). Each test program
// links one of them.
//
// Both desks have the same two displays: the primary one, 1920x1200 at the
// global origin, and a second one, 1920x1080, to its left at (-1920, 0).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/os-layer/cursor_source.h"
#include "libs/os-layer/displays.h"
#include "libs/os-layer/input_injector.h"
#include "libs/os-layer/pasteboard.h"
#include "libs/os-layer/screen_capturer.h"

namespace vuri::os::testing {

// A button event as a program on the desktop sees it.
struct SeenButton {
  MouseButton button = MouseButton::kLeft;
  bool pressed = false;
  Point position;  // global
  bool operator==(const SeenButton& o) const {
    return button == o.button && pressed == o.pressed && position == o.position;
  }
};

// A cursor drawn as rows of '#' (foreground), '.' (background) and ' '
// (transparent).
struct CursorPicture {
  std::vector<std::string> rows;
  int hot_x = 0, hot_y = 0;
  std::uint32_t fg_rgb = 0, bg_rgb = 0;
};

class Desk {
 public:
  // The desk of this test program; null, with the reason in `why`, when it
  // cannot be set up (no Xvfb, for instance).
  static std::unique_ptr<Desk> Make(std::string& why);
  virtual ~Desk() = default;

  virtual std::string name() const = 0;

  virtual std::unique_ptr<Displays> MakeDisplays() = 0;
  virtual std::unique_ptr<ScreenCapturer> MakeCapturer() = 0;
  virtual std::unique_ptr<InputInjector> MakeInjector() = 0;
  virtual std::unique_ptr<CursorSource> MakeCursorSource() = 0;
  virtual std::unique_ptr<Pasteboard> MakePasteboard() = 0;

  // Paints `rect` (global): color(x, y) gives 0xRRGGBB at global (x, y).
  virtual void Paint(const Rect& rect, const std::function<std::uint32_t(std::int32_t, std::int32_t)>& color) = 0;
  // The pointer position (global).
  virtual Point Pointer() = 0;
  // Starts watching button events over the whole desktop; then the events
  // seen, waiting (bounded) until there are at least `count`.
  virtual void WatchButtons() = 0;
  virtual std::vector<SeenButton> SeenButtons(std::size_t count) = 0;
  // Number of keys the desktop believes held down.
  virtual int KeysDown() = 0;
  // Shows `picture` as the pointer's shape.
  virtual void ShowCursor(const CursorPicture& picture) = 0;

  // Another program copies (it offers exactly these types with these data),
  // pastes one type, or lists the offered types.
  virtual bool OtherProgramCopies(const std::string& type, const std::vector<std::uint8_t>& data) = 0;
  virtual std::optional<std::vector<std::uint8_t>> OtherProgramPastes(const std::string& type) = 0;
  virtual std::vector<std::string> OtherProgramSeesTypes() = 0;
};

}  // namespace vuri::os::testing
