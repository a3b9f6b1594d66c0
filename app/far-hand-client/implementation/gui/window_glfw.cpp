#include "app/far-hand-client/implementation/gui/window_glfw.h"

#include <GLFW/glfw3.h>

#include <cstdio>

namespace vuri {
namespace farhand {
namespace {

void PrintGlfwError(int code, const char* description) {
  std::fprintf(stderr, "Glfw Error %d: %s\n", code, description ? description : "");
}

}  // namespace

std::unique_ptr<WindowGLFW> WindowGLFW::Create(const GUIContextCreateInfo& info, bool debug_context) {
  glfwSetErrorCallback(&PrintGlfwError);
  if (!glfwInit()) return nullptr;
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, debug_context ? GLFW_TRUE : GLFW_FALSE);
  GLFWwindow* window = glfwCreateWindow(info.width, info.height, info.title.c_str(), nullptr, nullptr);
  if (!window) {
    glfwTerminate();
    return nullptr;
  }
  glfwMakeContextCurrent(window);
  const int interval = info.vsync ? 1 : 0;
  glfwSwapInterval(interval);
  return std::unique_ptr<WindowGLFW>(new WindowGLFW(window, interval != 0));
}

WindowGLFW::~WindowGLFW() {
  platform_.reset();
  glfwDestroyWindow(window_);
  glfwTerminate();
}

void WindowGLFW::Show() {
  glfwShowWindow(window_);
  visible_ = true;
}
void WindowGLFW::Iconify() { glfwIconifyWindow(window_); }
void WindowGLFW::Hide() {
  glfwHideWindow(window_);
  visible_ = false;
}
bool WindowGLFW::ShouldClose() const { return glfwWindowShouldClose(window_) != 0; }
void WindowGLFW::PollEvents() { glfwPollEvents(); }
void WindowGLFW::WaitEvents() {
  // The platform windows wait on their own connection too, so that what
  // happens to the client's windows is read when it happens.
  if (platform_->WaitForEvents()) {
    glfwPollEvents();
  } else if (platform_->Pacing()) {
    glfwWaitEventsTimeout(platform_->FrameSeconds());
  } else {
    glfwWaitEvents();
  }
}
void WindowGLFW::PostEmptyEvent() { platform_->Wake(); }

void* WindowGLFW::PlatformWindowFor(std::uint32_t id, const std::string& title) {
  return platform_->Attach(id, title);
}
void WindowGLFW::Iconify(void* native) {
  if (native) platform_->Iconify(static_cast<GLFWwindow*>(native));
}
void WindowGLFW::ShowPlatformWindow(void* native, FocusPolicy::Opener opener) {
  if (native) platform_->Show(static_cast<GLFWwindow*>(native), opener);
}
void WindowGLFW::TakeKeyboard(void* native) {
  if (native) platform_->TakeKeyboard(static_cast<GLFWwindow*>(native));
}
void WindowGLFW::ReleaseKeyboard(void* native) {
  if (native) platform_->ReleaseKeyboard(static_cast<GLFWwindow*>(native));
}
unsigned WindowGLFW::SeenCount(void* native) const {
  return native ? platform_->SeenCount(static_cast<GLFWwindow*>(native)) : 0;
}
void WindowGLFW::SetRect(void* native, int x, int y, int width, int height) {
  if (native) platform_->SetRect(static_cast<GLFWwindow*>(native), x, y, width, height);
}
bool WindowGLFW::GetRect(void* native, int& x, int& y, int& width, int& height) const {
  return native && platform_->GetRect(static_cast<GLFWwindow*>(native), x, y, width, height);
}
const InputMoments* WindowGLFW::FrameInputMoments() const { return &platform_->FrameMoments(); }
WindowMoments WindowGLFW::Moments(void* native) const {
  return native ? platform_->Moments(static_cast<GLFWwindow*>(native)) : WindowMoments();
}
bool WindowGLFW::IsOnScreen(void* native) const {
  return native && platform_->IsOnScreen(static_cast<GLFWwindow*>(native));
}
bool WindowGLFW::IsFocused(void* native) const {
  return native && platform_->IsFocused(static_cast<GLFWwindow*>(native));
}
bool WindowGLFW::IsIconified(void* native) const {
  return native && platform_->IsIconified(static_cast<GLFWwindow*>(native));
}
bool WindowGLFW::TakeCloseRequest(void* native) {
  return native && platform_->TakeCloseRequest(static_cast<GLFWwindow*>(native));
}

void* WindowGLFW::FindPlatformWindow(std::uint32_t id) const { return platform_->FindById(id); }
void WindowGLFW::SetOwner(void* native, void* owner) {
  if (native) platform_->SetOwner(static_cast<GLFWwindow*>(native), static_cast<GLFWwindow*>(owner));
}
bool WindowGLFW::IsShown(void* native) const {
  return native && platform_->IsShown(static_cast<GLFWwindow*>(native));
}
bool WindowGLFW::GetMainWorkArea(int& x, int& y, int& width, int& height) const {
  const ScreenRect& area = platform_->MainWorkArea();
  if (area.width <= 0 || area.height <= 0) return false;
  x = area.x;
  y = area.y;
  width = area.width;
  height = area.height;
  return true;
}

}  // namespace farhand
}  // namespace vuri
