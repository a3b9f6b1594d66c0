// The memory desk: the in-memory backends, sharing one framebuffer, one
// clipboard and one pointer.
#include <memory>

#include "libs/os-layer/cursor_source_memory.h"
#include "libs/os-layer/displays_memory.h"
#include "libs/os-layer/input_injector_memory.h"
#include "libs/os-layer/pasteboard_memory.h"
#include "libs/os-layer/screen_capturer_memory.h"
#include "libs/os-layer/testing/desk.h"

namespace vuri::os::testing {
namespace {

// Forwards to an injector that the desk keeps, so the desk can watch it.
class SharedInjector : public InputInjector {
 public:
  explicit SharedInjector(std::shared_ptr<InputInjectorMemory> inner) : inner_(std::move(inner)) {}
  bool MoveMouse(Point p) override { return inner_->MoveMouse(p); }
  bool Button(MouseButton b, bool pressed) override { return inner_->Button(b, pressed); }
  bool Scroll(std::int32_t v, std::int32_t h) override { return inner_->Scroll(v, h); }
  bool Key(std::uint16_t k, bool pressed) override { return inner_->Key(k, pressed); }
  bool KeyWithText(std::uint16_t k, char32_t c, bool pressed) override { return inner_->KeyWithText(k, c, pressed); }
  std::string ActiveLayoutName() override { return inner_->ActiveLayoutName(); }
  bool ReleaseAll() override { return inner_->ReleaseAll(); }

 private:
  std::shared_ptr<InputInjectorMemory> inner_;
};

class SharedCursor : public CursorSource {
 public:
  explicit SharedCursor(std::shared_ptr<CursorSourceMemory> inner) : inner_(std::move(inner)) {}
  std::optional<CursorImage> Current() override { return inner_->Current(); }
  std::uint64_t Serial() override { return inner_->Serial(); }

 private:
  std::shared_ptr<CursorSourceMemory> inner_;
};

class MemoryDesk : public Desk {
 public:
  std::string name() const override { return "memory"; }

  std::unique_ptr<Displays> MakeDisplays() override {
    DisplayDescription primary, left;
    primary.name = "MAIN";
    primary.bounds = {0, 0, 1920, 1200};
    primary.pixel_width = 1920;
    primary.pixel_height = 1200;
    primary.primary = true;
    left.name = "LEFT";
    left.bounds = {-1920, 0, 1920, 1080};
    left.pixel_width = 1920;
    left.pixel_height = 1080;
    return std::make_unique<DisplaysMemory>(std::vector<DisplayDescription>{primary, left});
  }
  std::unique_ptr<ScreenCapturer> MakeCapturer() override {
    return std::make_unique<ScreenCapturerMemory>(framebuffer_);
  }
  std::unique_ptr<InputInjector> MakeInjector() override { return std::make_unique<SharedInjector>(injector_); }
  std::unique_ptr<CursorSource> MakeCursorSource() override { return std::make_unique<SharedCursor>(cursor_); }
  std::unique_ptr<Pasteboard> MakePasteboard() override { return std::make_unique<PasteboardMemory>(clipboard_); }

  void Paint(const Rect& rect, const std::function<std::uint32_t(std::int32_t, std::int32_t)>& color) override {
    for (std::uint32_t r = 0; r < rect.height; ++r) {
      for (std::uint32_t c = 0; c < rect.width; ++c) {
        const std::int32_t x = rect.x + static_cast<std::int32_t>(c), y = rect.y + static_cast<std::int32_t>(r);
        framebuffer_->SetPixel(x, y, color(x, y));
      }
    }
  }
  Point Pointer() override { return injector_->pointer(); }
  void WatchButtons() override { watched_from_ = injector_->events().size(); }
  std::vector<SeenButton> SeenButtons(std::size_t) override {
    std::vector<SeenButton> seen;
    const auto& events = injector_->events();
    for (std::size_t i = watched_from_; i < events.size(); ++i) {
      if (events[i].kind == InjectedEvent::Kind::kButton) {
        seen.push_back({events[i].button, events[i].pressed, events[i].position});
      }
    }
    return seen;
  }
  int KeysDown() override { return static_cast<int>(injector_->held_keys().size()); }
  void ShowCursor(const CursorPicture& picture) override {
    // What a server makes of a two-colour cursor: opaque colours, transparent
    // black where the mask is off.
    CursorImage image;
    image.height = static_cast<std::uint32_t>(picture.rows.size());
    image.width = static_cast<std::uint32_t>(picture.rows.front().size());
    image.hot_x = picture.hot_x;
    image.hot_y = picture.hot_y;
    for (const std::string& row : picture.rows) {
      for (char cell : row) {
        const std::uint32_t argb =
            cell == '#' ? 0xff000000u | picture.fg_rgb : cell == '.' ? 0xff000000u | picture.bg_rgb : 0;
        for (int b = 0; b < 4; ++b) image.pixels.push_back(static_cast<std::uint8_t>(argb >> (8 * b)));
      }
    }
    cursor_->Show(std::move(image));
  }

  bool OtherProgramCopies(const std::string& type, const std::vector<std::uint8_t>& data) override {
    clipboard_->CopyFromOtherProgram({{type, data}});
    return true;
  }
  std::optional<std::vector<std::uint8_t>> OtherProgramPastes(const std::string& type) override {
    return clipboard_->PasteInOtherProgram(type);
  }
  std::vector<std::string> OtherProgramSeesTypes() override { return clipboard_->Types(); }

 private:
  std::shared_ptr<MemoryFramebuffer> framebuffer_ = std::make_shared<MemoryFramebuffer>(Rect{-1920, 0, 3840, 1200});
  std::shared_ptr<InputInjectorMemory> injector_ = std::make_shared<InputInjectorMemory>();
  std::shared_ptr<CursorSourceMemory> cursor_ = std::make_shared<CursorSourceMemory>();
  std::shared_ptr<MemoryClipboard> clipboard_ = std::make_shared<MemoryClipboard>();
  std::size_t watched_from_ = 0;
};

}  // namespace

std::unique_ptr<Desk> Desk::Make(std::string&) { return std::make_unique<MemoryDesk>(); }

}  // namespace vuri::os::testing
