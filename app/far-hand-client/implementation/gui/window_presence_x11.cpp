#include "app/far-hand-client/implementation/gui/window_presence_x11.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace vuri {
namespace farhand {

bool WindowExists(Display* display, ::Window window) {
  if (!window) return false;
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0;
}

bool SwapIfWindowExists(GLFWwindow* window) {
  if (!WindowExists(glfwGetX11Display(), glfwGetX11Window(window))) return false;
  glfwSwapBuffers(window);
  return true;
}

}  // namespace farhand
}  // namespace vuri
