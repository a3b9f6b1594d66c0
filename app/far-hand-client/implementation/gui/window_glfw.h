#pragma once

// The GLFW window with its OpenGL 2 context. The client has one visible host
// window: the interface draws every view inside it (the packaged interface
// library has no platform windows per view).

#include <memory>

#include "app/far-hand-client/implementation/gui/gui_context.h"

struct GLFWwindow;

namespace vuri {
namespace farhand {

class WindowGLFW final : public Window {
 public:
  // Initialises GLFW and creates the window (hidden) with its context made
  // current; none when either fails. GLFW errors go to standard error as
  // "Glfw Error %d: %s".
  static std::unique_ptr<WindowGLFW> Create(const GUIContextCreateInfo& info, bool debug_context);
  // Destroys the window, then terminates GLFW.
  ~WindowGLFW() override;

  void Show() override;
  void Hide() override;
  bool IsVSync() const override { return vsync_; }
  bool ShouldClose() const override;
  void PollEvents() override;
  void WaitEvents() override;
  void PostEmptyEvent() override;
  const KeyMapper& GetKeyMapper() const override { return key_mapper_; }
  void* GetNativeHandle() const override { return window_; }
  void Iconify() override;

  GLFWwindow* Handle() const { return window_; }

 private:
  WindowGLFW(GLFWwindow* window, bool vsync) : window_(window), vsync_(vsync) {}

  GLFWwindow* window_;
  bool vsync_;
  GLFWKeyMapper key_mapper_;
};

}  // namespace farhand
}  // namespace vuri
