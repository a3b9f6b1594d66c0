#include "app/far-hand-client/implementation/gui/graphics_device_opengl2.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>

#include "app/far-hand-client/implementation/gui/window_presence_x11.h"
#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {
namespace {

GLenum PixelFormat(TextureFormat format) {
  switch (format) {
    case TextureFormat::BGRA:
      return GL_BGRA;
    case TextureFormat::RGB:
      return GL_RGB;
    case TextureFormat::BGR:
      return GL_BGR;
    default:
      return GL_RGBA;
  }
}

class TextureOpenGL2 final : public Texture {
 public:
  TextureOpenGL2(std::uint32_t width, std::uint32_t height, TextureFormat format, GLuint name)
      : width_(width), height_(height), format_(format), name_(name) {
    FH_LOG(kDebug, L"Создана новая текстура (%1%x%2%)", width_, height_);
  }

  bool Update(const std::vector<std::uint8_t>& pixels) override {
    const std::size_t expected = TextureByteSize(width_, height_, format_);
    if (pixels.size() != expected) {
      FH_LOG(kError, L"Texture update refused: %1% bytes given, %2% expected for %3%x%4%",
             static_cast<std::uint64_t>(pixels.size()), static_cast<std::uint64_t>(expected), width_, height_);
      return false;
    }
    glBindTexture(GL_TEXTURE_2D, name_);
    // Rows of 3-byte pixels are not 4-byte aligned in general.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_),
                    PixelFormat(format_), GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
  }

  std::uintptr_t GetHandle() const override { return name_; }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  TextureFormat format_;
  GLuint name_;
};

}  // namespace

std::size_t BytesPerPixel(TextureFormat format) {
  return format == TextureFormat::RGB || format == TextureFormat::BGR ? 3 : 4;
}

std::size_t TextureByteSize(std::uint32_t width, std::uint32_t height, TextureFormat format) {
  return static_cast<std::size_t>(width) * height * BytesPerPixel(format);
}

std::unique_ptr<GraphicsDeviceOpenGL2> GraphicsDeviceOpenGL2::Create(WindowGLFW& window) {
  const GLenum error = glewInit();
  if (error != GLEW_OK) {
    std::fprintf(stderr, "Error: %s\n", reinterpret_cast<const char*>(glewGetErrorString(error)));
    return nullptr;
  }
  return std::unique_ptr<GraphicsDeviceOpenGL2>(new GraphicsDeviceOpenGL2(window));
}

void GraphicsDeviceOpenGL2::Present() {
  glFinish();
  // The host window, when shown, as the platform windows: not swapped once
  // another program has destroyed it (see window_presence_x11.h).
  SwapIfWindowExists(window_.Handle());
}

void GraphicsDeviceOpenGL2::Clear(const float (&c)[4]) {
  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(window_.Handle(), &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]);
  glClear(GL_COLOR_BUFFER_BIT);
}

std::unique_ptr<Texture> GraphicsDeviceOpenGL2::CreateTexture(std::uint32_t width, std::uint32_t height,
                                                              TextureFormat format) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Filled at once, so that a texture drawn before its first update shows
  // transparent black rather than whatever the driver left there.
  const std::vector<std::uint8_t> blank(TextureByteSize(width, height, format), 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
               PixelFormat(format), GL_UNSIGNED_BYTE, blank.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return std::make_unique<TextureOpenGL2>(width, height, format, name);
}

}  // namespace farhand
}  // namespace vuri
