// The GUI context of a GLFW window drawn with OpenGL 2 and the immediate-mode
// interface on its GLFW and OpenGL 2 back-ends.

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl2.h>

#include "app/far-hand-client/implementation/gui/graphics_device_opengl2.h"
#include "app/far-hand-client/implementation/gui/gui_context.h"
#include "app/far-hand-client/implementation/gui/window_glfw.h"

namespace vuri {
namespace farhand {
namespace {

class TextClipboardGLFW final : public TextClipboard {
 public:
  explicit TextClipboardGLFW(WindowGLFW& window) : window_(window) {}
  bool SetText(const std::string& text) override {
    glfwSetClipboardString(window_.Handle(), text.c_str());
    return true;
  }
  std::optional<std::string> GetText() const override {
    const char* text = glfwGetClipboardString(window_.Handle());
    if (!text) return std::nullopt;
    return std::string(text);
  }

 private:
  WindowGLFW& window_;
};

class GuiContextGLFWOpenGL2 final : public GUIContext {
 public:
  static std::unique_ptr<GUIContext> Create(const GUIContextCreateInfo& info) {
    auto window = WindowGLFW::Create(info, false);
    if (!window) return nullptr;
    auto device = GraphicsDeviceOpenGL2::Create(*window);
    if (!device) return nullptr;
    auto clipboard = std::make_unique<TextClipboardGLFW>(*window);
    IMGUI_CHECKVERSION();
    ImGuiContext* imgui = ImGui::CreateContext();
    if (!imgui) return nullptr;
    ImGuiIO& io = ImGui::GetIO();
    // The interface's own keyboard navigation stays off: the view kit moves
    // the focus among its buttons and guards their presses itself.
    io.ConfigWindowsResizeFromEdges = true;
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    io.IniFilename = nullptr;  // no layout file in the working folder
    ImGui::StyleColorsLight();
    FontList fonts = LoadDefaultFonts();
    if (!ImGui_ImplGlfw_InitForOpenGL(window->Handle(), true)) {
      ImGui::DestroyContext(imgui);
      return nullptr;
    }
    if (!ImGui_ImplOpenGL2_Init()) {
      ImGui_ImplGlfw_Shutdown();
      ImGui::DestroyContext(imgui);
      return nullptr;
    }
    // The host window stays hidden: the views' windows have platform
    // windows of their own.
    return std::unique_ptr<GUIContext>(
        new GuiContextGLFWOpenGL2(std::move(window), std::move(device), std::move(clipboard), imgui, std::move(fonts)));
  }

  ~GuiContextGLFWOpenGL2() override {
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(imgui_);
    clipboard_.reset();
    device_.reset();
    window_.reset();
  }

  Window& GetWindow() override { return *window_; }
  GraphicsDevice& GetGraphicsDevice() override { return *device_; }
  TextClipboard& GetTextClipboard() override { return *clipboard_; }
  const FontList& GetFonts() const override { return fonts_; }

  void NewFrame() override {
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    window_->Platform().UpdateInput();
    ImGui::NewFrame();
  }
  void Render() override {
    ImGui::Render();
    // While a button is down, frames come at most at the screen's refresh
    // rate, and the X server is asked meanwhile whether it still is. (A
    // press and its release that arrive in one batch are handed in frames
    // of their own, which the input queue asks for.)
    window_->Platform().PaceFrames(ImGui::IsAnyMouseDown());
  }
  // Each platform window draws its own interface window; the hidden host draws nothing.
  void RenderDrawData() override { window_->Platform().Render(ImGui::GetDrawData()); }

 private:
  GuiContextGLFWOpenGL2(std::unique_ptr<WindowGLFW> window, std::unique_ptr<GraphicsDeviceOpenGL2> device,
                        std::unique_ptr<TextClipboardGLFW> clipboard, ImGuiContext* imgui, FontList fonts)
      : window_(std::move(window)),
        device_(std::move(device)),
        clipboard_(std::move(clipboard)),
        imgui_(imgui),
        fonts_(std::move(fonts)) {}

  std::unique_ptr<WindowGLFW> window_;
  std::unique_ptr<GraphicsDeviceOpenGL2> device_;
  std::unique_ptr<TextClipboardGLFW> clipboard_;
  ImGuiContext* imgui_;
  FontList fonts_;
};

}  // namespace

std::vector<GUIContextBackend> GetGuiContextBackends() { return {GUIContextBackend{0, 0, 0}}; }

std::unique_ptr<GUIContext> CreateGuiContextGLFWOpenGL2(const GUIContextCreateInfo& info,
                                                        const GUIContextBackend& backend) {
  if (backend.window_system != 0 || backend.renderer != 0 || backend.rendering_type != 0) return nullptr;
  return GuiContextGLFWOpenGL2::Create(info);
}

}  // namespace farhand
}  // namespace vuri
