#pragma once

// A GUI context without a window system, for tests of the window loop and
// the controllers: WaitEvents sleeps until PostEmptyEvent or RequestClose,
// and every drawn frame is counted. A test may turn on platform windows of
// its own making, whose window-system state it sets.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <map>
#include <mutex>
#include <string>

#include "app/far-hand-client/implementation/gui/gui_context.h"

namespace vuri {
namespace farhand {
namespace testing {

class FakeWindow final : public Window {
 public:
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  bool IsVisible() const override { return visible_; }
  bool IsVSync() const override { return false; }
  bool ShouldClose() const override { return close_; }
  void PollEvents() override {}
  void WaitEvents() override {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return posted_ > 0 || close_; });
    posted_ = 0;
  }
  void PostEmptyEvent() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++posted_;
    }
    ++empty_events;
    cv_.notify_all();
  }
  const KeyMapper& GetKeyMapper() const override { return mapper_; }
  void* GetNativeHandle() const override { return nullptr; }

  // A platform window as the test sets it: shown by the view kit, mapped
  // once shown unless the test says otherwise, focused only when the test
  // gives it the window system's focus (a window manager's switcher or
  // fallback) or a press its guard took gives it the keyboard. It holds the
  // keyboard only while it takes input: shown by a person's act, or given
  // the keyboard by such a press.
  struct PlatformWindow {
    std::uint32_t id = 0;
    bool shown = false;
    bool viewable = false;
    unsigned seen = 0;  // the test counts up when it uncovers the window
    bool focused = false;
    bool takesInput = false;
    FocusPolicy::Opener opener = FocusPolicy::Opener::kClient;  // at the last show
    int shows = 0;
    int keyboardTaken = 0;  // presses its guard took that gave it the keyboard
    int keyboardReleased = 0;  // the keyboard given up for a new question
    WindowMoments moments{};  // what a stamping window system tells of it
  };
  // The moments of the frame's input, as a window system that stamps its
  // events gives them; null (the default): it stamps nothing.
  const InputMoments* input_moments = nullptr;
  // Interface windows get platform windows (off by default). GUI thread only.
  bool platform_windows = false;
  // Whether a platform window the kit shows is mapped at once.
  bool map_on_show = true;
  // The platform window of interface window `id`, or null.
  PlatformWindow* PlatformFor(std::uint32_t id) {
    const auto found = platform_.find(id);
    return found == platform_.end() ? nullptr : &found->second;
  }

  bool HasPlatformWindows() const override { return platform_windows; }
  void* PlatformWindowFor(std::uint32_t id, const std::string&) override {
    if (!platform_windows) return nullptr;
    PlatformWindow& w = platform_[id];
    w.id = id;
    return &w;
  }
  void* FindPlatformWindow(std::uint32_t id) const override {
    const auto found = platform_.find(id);
    return found == platform_.end() ? nullptr : const_cast<PlatformWindow*>(&found->second);
  }
  void ShowPlatformWindow(void* native, FocusPolicy::Opener opener) override {
    if (!native) return;
    PlatformWindow& w = *static_cast<PlatformWindow*>(native);
    w.shown = true;
    w.opener = opener;
    w.takesInput = opener != FocusPolicy::Opener::kClient;
    ++w.shows;
    if (map_on_show) w.viewable = true;
  }
  void TakeKeyboard(void* native) override {
    if (!native) return;
    PlatformWindow& w = *static_cast<PlatformWindow*>(native);
    if (w.takesInput) return;
    w.takesInput = true;
    w.focused = true;
    ++w.keyboardTaken;
  }
  void ReleaseKeyboard(void* native) override {
    if (!native) return;
    PlatformWindow& w = *static_cast<PlatformWindow*>(native);
    if (!w.takesInput) return;
    w.takesInput = false;
    w.focused = false;
    ++w.keyboardReleased;
  }
  const InputMoments* FrameInputMoments() const override { return input_moments; }
  WindowMoments Moments(void* native) const override {
    return native ? static_cast<PlatformWindow*>(native)->moments : WindowMoments();
  }
  unsigned SeenCount(void* native) const override { return native ? static_cast<PlatformWindow*>(native)->seen : 0; }
  bool IsShown(void* native) const override { return native && static_cast<PlatformWindow*>(native)->shown; }
  bool IsOnScreen(void* native) const override {
    return native && static_cast<PlatformWindow*>(native)->viewable;
  }
  bool IsFocused(void* native) const override {
    return native && static_cast<PlatformWindow*>(native)->focused && static_cast<PlatformWindow*>(native)->takesInput;
  }

  // What a click on the window's close control does.
  void RequestClose() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      close_ = true;
    }
    cv_.notify_all();
  }

  std::atomic<int> empty_events{0};

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int posted_ = 0;
  std::atomic<bool> close_{false};
  std::atomic<bool> visible_{false};
  GLFWKeyMapper mapper_;
  std::map<std::uint32_t, PlatformWindow> platform_;
};

// A texture that keeps what was uploaded into it.
class FakeTexture final : public Texture {
 public:
  FakeTexture(std::uint32_t w, std::uint32_t h, TextureFormat f) : width(w), height(h), format(f) {}
  bool Update(const std::vector<std::uint8_t>& p) override {
    if (p.size() != std::size_t{width} * height * BytesPerPixel(format)) return false;
    pixels = p;
    ++uploads;
    return true;
  }
  std::uintptr_t GetHandle() const override { return reinterpret_cast<std::uintptr_t>(this); }

  std::uint32_t width;
  std::uint32_t height;
  TextureFormat format;
  std::vector<std::uint8_t> pixels;
  int uploads = 0;
};

class FakeGraphicsDevice final : public GraphicsDevice {
 public:
  void Present() override { ++frames; }
  void Clear(const float (&)[4]) override { ++clears; }
  std::unique_ptr<Texture> CreateTexture(std::uint32_t w, std::uint32_t h, TextureFormat f) override {
    ++textures;
    return std::make_unique<FakeTexture>(w, h, f);
  }
  std::atomic<int> frames{0};  // presented
  std::atomic<int> clears{0};
  std::atomic<int> textures{0};
};

class FakeTextClipboard final : public TextClipboard {
 public:
  bool SetText(const std::string& t) override {
    text_ = t;
    return true;
  }
  std::optional<std::string> GetText() const override { return text_; }

 private:
  std::optional<std::string> text_;
};

class FakeGUIContext final : public GUIContext {
 public:
  Window& GetWindow() override { return window; }
  GraphicsDevice& GetGraphicsDevice() override { return device; }
  void NewFrame() override {}
  void Render() override {}
  void RenderDrawData() override {}
  TextClipboard& GetTextClipboard() override { return clipboard; }
  const FontList& GetFonts() const override { return fonts; }

  FakeWindow window;
  FakeGraphicsDevice device;
  FakeTextClipboard clipboard;
  FontList fonts;
};

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
