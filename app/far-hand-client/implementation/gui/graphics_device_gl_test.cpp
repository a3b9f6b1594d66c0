// The OpenGL 2 device on a real (virtual) X server: texture uploads of
// widths whose rows are not 4-byte aligned, refused sizes, blank textures.

#include <GL/glew.h>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <vector>

#include "app/far-hand-client/implementation/gui/graphics_device_opengl2.h"
#include "app/far-hand-client/implementation/gui/window_glfw.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "app/far-hand-client/implementation/testing/xvfb_display.h"

namespace vuri {
namespace farhand {
namespace {

// Reads a texture back as tightly packed RGBA.
std::vector<std::uint8_t> ReadBack(const Texture& texture, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0xEE);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture.GetHandle()));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return pixels;
}

// Keeps the DRI driver that GLX loaded for the context in the process
// until it exits. On AMD Zen processors Mesa's CPU detection reallocs a
// 128-byte L3 cache affinity mask per L3 cache and keeps it in a global of the
// driver for the life of the process; glfwTerminate unloads the driver, the
// global goes with it, and the leak check at exit would report the mask as a
// leak from an unknown module. Loaded, the mask stays reachable, and every
// other allocation is checked as before.
void KeepDriDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && std::strstr(name, "/dri/") && std::strstr(name, "_dri.so")) {
          // The handle is never closed: RTLD_NODELETE pins the library.
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

// One server and one window for the suite: starting them is the slow part.
class GraphicsDeviceGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb = new testing::XvfbDisplay();
    if (!xvfb->Ok()) return;
    window = WindowGLFW::Create(GUIContextCreateInfo{}, false).release();
    if (window) device = GraphicsDeviceOpenGL2::Create(*window).release();
    if (window) KeepDriDriverLoaded();
  }
  static void TearDownTestSuite() {
    delete device;
    delete window;
    delete xvfb;
  }
  void SetUp() override {
    ASSERT_TRUE(xvfb->Ok()) << "Xvfb did not start";
    ASSERT_TRUE(window);
    ASSERT_TRUE(device);
  }

  static testing::XvfbDisplay* xvfb;
  static WindowGLFW* window;
  static GraphicsDeviceOpenGL2* device;
  testing::LogCapture log;
};

testing::XvfbDisplay* GraphicsDeviceGlTest::xvfb = nullptr;
WindowGLFW* GraphicsDeviceGlTest::window = nullptr;
GraphicsDeviceOpenGL2* GraphicsDeviceGlTest::device = nullptr;

TEST_F(GraphicsDeviceGlTest, UploadsEveryFormatUnsheared) {
  struct Case {
    const char* name;
    TextureFormat format;
    std::uint32_t width;
    std::uint32_t height;
  };
  const Case cases[] = {
      {"RGB 45 wide", TextureFormat::RGB, 45, 7},
      {"BGR 45 wide", TextureFormat::BGR, 45, 3},
      {"RGBA 45 wide", TextureFormat::RGBA, 45, 5},
      {"BGRA 2 wide", TextureFormat::BGRA, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto texture = device->CreateTexture(c.width, c.height, c.format);
    ASSERT_TRUE(texture);
    const std::size_t bpp = BytesPerPixel(c.format);
    std::vector<std::uint8_t> pixels(c.width * c.height * bpp);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ASSERT_TRUE(texture->Update(pixels));
    const auto back = ReadBack(*texture, c.width, c.height);
    const bool bgr = c.format == TextureFormat::BGR || c.format == TextureFormat::BGRA;
    for (std::uint32_t p = 0; p < c.width * c.height; ++p) {
      const std::uint8_t* in = &pixels[p * bpp];
      const std::uint8_t* out = &back[p * 4];
      const std::uint8_t r = bgr ? in[2] : in[0];
      const std::uint8_t b = bgr ? in[0] : in[2];
      ASSERT_EQ(out[0], r) << "pixel " << p;
      ASSERT_EQ(out[1], in[1]) << "pixel " << p;
      ASSERT_EQ(out[2], b) << "pixel " << p;
      ASSERT_EQ(out[3], bpp == 4 ? in[3] : 255) << "pixel " << p;
    }
  }
}

TEST_F(GraphicsDeviceGlTest, RefusesPixelVectorsOfTheWrongSizeAndStartsBlank) {
  auto texture = device->CreateTexture(45, 4, TextureFormat::RGB);
  const auto blank = ReadBack(*texture, 45, 4);
  for (std::size_t i = 0; i < blank.size(); i += 4) {
    ASSERT_EQ(blank[i], 0);
    ASSERT_EQ(blank[i + 1], 0);
    ASSERT_EQ(blank[i + 2], 0);
  }
  for (std::size_t size : {std::size_t{0}, std::size_t{45 * 4 * 3 - 1}, std::size_t{45 * 4 * 4}}) {
    EXPECT_FALSE(texture->Update(std::vector<std::uint8_t>(size, 1))) << size;
  }
  EXPECT_EQ(ReadBack(*texture, 45, 4), blank);
  EXPECT_EQ(log.Count(L"Texture update refused"), 3);
  EXPECT_TRUE(log.Has(L"Создана новая текстура (45x4)"));
}

TEST_F(GraphicsDeviceGlTest, ClearScalesTheColourByAlpha) {
  const float transparent[4] = {0.9f, 0.5f, 0.1f, 0.0f};
  device->Clear(transparent);
  GLfloat value[4] = {1, 1, 1, 1};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, value);
  EXPECT_EQ(value[0], 0.0f);
  EXPECT_EQ(value[1], 0.0f);
  EXPECT_EQ(value[2], 0.0f);
  EXPECT_EQ(value[3], 0.0f);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
