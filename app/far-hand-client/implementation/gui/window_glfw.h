#pragma once

// The GLFW host window with its OpenGL 2 context. It is created hidden and
// stays hidden: every top-level interface window is shown in a platform
// window of its own (PlatformWindows), which shares the host's OpenGL objects.

#include <memory>

#include "app/far-hand-client/implementation/gui/gui_context.h"
#include "app/far-hand-client/implementation/gui/platform_windows.h"

struct GLFWwindow;

namespace vuri {
namespace farhand {

class WindowGLFW final : public Window {
 public:
  // Initialises GLFW and creates the window (hidden) with its context made
  // current; none when either fails. GLFW errors go to standard error as
  // "Glfw Error %d: %s".
  static std::unique_ptr<WindowGLFW> Create(const GUIContextCreateInfo& info, bool debug_context);
  // Destroys the platform windows and the window, then terminates GLFW.
  ~WindowGLFW() override;

  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return visible_; }
  bool IsVSync() const override { return vsync_; }
  bool ShouldClose() const override;
  void PollEvents() override;
  void WaitEvents() override;
  void PostEmptyEvent() override;
  const KeyMapper& GetKeyMapper() const override { return key_mapper_; }
  void* GetNativeHandle() const override { return window_; }
  void Iconify() override;

  bool HasPlatformWindows() const override { return true; }
  void* PlatformWindowFor(std::uint32_t id, const std::string& title) override;
  void Iconify(void* native) override;
  void ShowPlatformWindow(void* native, FocusPolicy::Opener opener) override;
  void TakeKeyboard(void* native) override;
  void ReleaseKeyboard(void* native) override;
  bool IsOnScreen(void* native) const override;
  unsigned SeenCount(void* native) const override;
  const InputMoments* FrameInputMoments() const override;
  WindowMoments Moments(void* native) const override;
  void SetRect(void* native, int x, int y, int width, int height) override;
  bool GetRect(void* native, int& x, int& y, int& width, int& height) const override;
  bool IsFocused(void* native) const override;
  bool IsIconified(void* native) const override;
  bool TakeCloseRequest(void* native) override;
  void* FindPlatformWindow(std::uint32_t id) const override;
  void SetOwner(void* native, void* owner) override;
  bool IsShown(void* native) const override;
  bool GetMainWorkArea(int& x, int& y, int& width, int& height) const override;

  GLFWwindow* Handle() const { return window_; }
  PlatformWindows& Platform() { return *platform_; }

 private:
  WindowGLFW(GLFWwindow* window, bool vsync)
      : window_(window), vsync_(vsync), platform_(std::make_unique<PlatformWindows>(window)) {}

  GLFWwindow* window_;
  bool vsync_;
  bool visible_ = false;  // created hidden
  GLFWKeyMapper key_mapper_;
  std::unique_ptr<PlatformWindows> platform_;
};

}  // namespace farhand
}  // namespace vuri
