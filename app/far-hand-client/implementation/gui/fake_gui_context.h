#pragma once

// A GUI context without a window system, for tests of the window loop and
// the controllers: WaitEvents sleeps until PostEmptyEvent or RequestClose,
// and every drawn frame is counted.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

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
