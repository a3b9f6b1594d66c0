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
  glfwDestroyWindow(window_);
  glfwTerminate();
}

void WindowGLFW::Show() { glfwShowWindow(window_); }
void WindowGLFW::Iconify() { glfwIconifyWindow(window_); }
void WindowGLFW::Hide() { glfwHideWindow(window_); }
bool WindowGLFW::ShouldClose() const { return glfwWindowShouldClose(window_) != 0; }
void WindowGLFW::PollEvents() { glfwPollEvents(); }
void WindowGLFW::WaitEvents() { glfwWaitEvents(); }
void WindowGLFW::PostEmptyEvent() { glfwPostEmptyEvent(); }

}  // namespace farhand
}  // namespace vuri
