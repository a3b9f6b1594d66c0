#pragma once

// The OpenGL 2 layer under the GUI context: clears and presents the host
// window's frame and creates textures. Needs the window's context, which is
// current on the main thread only.

#include <memory>

#include "app/far-hand-client/implementation/gui/gui_context.h"
#include "app/far-hand-client/implementation/gui/window_glfw.h"

namespace vuri {
namespace farhand {

class GraphicsDeviceOpenGL2 final : public GraphicsDevice {
 public:
  // Loads the OpenGL functions; none (after "Error: %s" on standard error)
  // when that fails.
  static std::unique_ptr<GraphicsDeviceOpenGL2> Create(WindowGLFW& window);

  void Present() override;
  void Clear(const float (&rgba)[4]) override;
  // A new texture whose pixels are all zero (transparent black).
  std::unique_ptr<Texture> CreateTexture(std::uint32_t width, std::uint32_t height, TextureFormat format) override;

 private:
  explicit GraphicsDeviceOpenGL2(WindowGLFW& window) : window_(window) {}
  WindowGLFW& window_;
};

// The size in bytes that Texture::Update expects.
std::size_t TextureByteSize(std::uint32_t width, std::uint32_t height, TextureFormat format);

}  // namespace farhand
}  // namespace vuri
