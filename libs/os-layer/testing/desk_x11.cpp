// The X11 desk: a private Xvfb with the two monitors, the X11 backends
// connected to it, and a separate Xlib client plus the X tools to watch them.
// Root coordinates are global ones shifted by the left monitor's width.
#include <X11/Xatom.h>

#include <sstream>
#include <thread>

#include "libs/os-layer/testing/desk.h"
#include "libs/os-layer/testing/tool_runner.h"
#include "libs/os-layer/testing/x_test_client.h"
#include "libs/os-layer/testing/xvfb_server.h"

namespace vuri::os::testing {
namespace {

constexpr int kRootOfGlobalX = 1920;

class X11Desk : public Desk {
 public:
  bool Start(std::string& why) {
    if (!server_.Start()) {
      why = server_.error();
      return false;
    }
    if (!client_.Open(server_.name())) {
      why = "cannot connect to " + server_.name();
      return false;
    }
    return true;
  }

  std::string name() const override { return "x11"; }
  const std::string& display_name() const { return server_.name(); }

  std::unique_ptr<Displays> MakeDisplays() override { return CreateDisplays(server_.name()); }
  std::unique_ptr<ScreenCapturer> MakeCapturer() override { return CreateScreenCapturer(server_.name()); }
  std::unique_ptr<InputInjector> MakeInjector() override { return CreateInputInjector(server_.name()); }
  std::unique_ptr<CursorSource> MakeCursorSource() override { return CreateCursorSource(server_.name()); }
  std::unique_ptr<Pasteboard> MakePasteboard() override { return CreatePasteboard(server_.name()); }

  void Paint(const Rect& rect, const std::function<std::uint32_t(std::int32_t, std::int32_t)>& color) override {
    client_.PaintRoot(rect.x + kRootOfGlobalX, rect.y, static_cast<int>(rect.width), static_cast<int>(rect.height),
                      [&](int x, int y) { return color(x - kRootOfGlobalX, y); });
  }
  Point Pointer() override {
    int x = 0, y = 0;
    client_.QueryPointer(x, y);
    return {x - kRootOfGlobalX, y};
  }
  void WatchButtons() override {
    client_.OpenWindow(0, 0, XvfbServer::kRootWidth, XvfbServer::kRootHeight);
  }
  std::vector<SeenButton> SeenButtons(std::size_t count) override {
    std::vector<SeenButton> seen;
    for (const SeenEvent& e : client_.WaitEvents(count, std::chrono::seconds(3))) {
      if (e.type != ButtonPress && e.type != ButtonRelease) continue;
      if (e.button < 1 || e.button > 3) continue;
      const MouseButton button = e.button == 1 ? MouseButton::kLeft : e.button == 2 ? MouseButton::kMiddle
                                                                                    : MouseButton::kRight;
      seen.push_back({button, e.type == ButtonPress, {e.root_x - kRootOfGlobalX, e.root_y}});
    }
    return seen;
  }
  int KeysDown() override { return client_.KeysDown(); }
  void ShowCursor(const CursorPicture& p) override {
    client_.ShowRootCursor(p.rows, p.hot_x, p.hot_y, p.fg_rgb, p.bg_rgb);
  }

  bool OtherProgramCopies(const std::string& type, const std::vector<std::uint8_t>& data) override {
    Display* display = client_.display();
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Window before = XGetSelectionOwner(display, clipboard);
    ToolOptions options;
    options.x_display = server_.name();
    options.input.assign(data.begin(), data.end());
    options.collect_output = false;
    const ToolResult r = RunTool({"xclip", "-selection", "clipboard", "-t", type, "-i"}, options);
    if (!r.finished || r.exit_code != 0) return false;
    // xclip takes the clipboard in a background process of its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      const Window now = XGetSelectionOwner(display, clipboard);
      if (now != None && now != before) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::optional<std::vector<std::uint8_t>> OtherProgramPastes(const std::string& type) override {
    ToolOptions options;
    options.x_display = server_.name();
    const ToolResult r = RunTool({"xclip", "-selection", "clipboard", "-t", type, "-o"}, options);
    if (!r.finished || r.exit_code != 0) return std::nullopt;
    return std::vector<std::uint8_t>(r.output.begin(), r.output.end());
  }
  std::vector<std::string> OtherProgramSeesTypes() override {
    ToolOptions options;
    options.x_display = server_.name();
    const ToolResult r = RunTool({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"}, options);
    std::vector<std::string> types;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) types.push_back(line);
    return types;
  }

 private:
  XvfbServer server_;
  XTestClient client_;
};

}  // namespace

std::unique_ptr<Desk> Desk::Make(std::string& why) {
  auto desk = std::make_unique<X11Desk>();
  if (!desk->Start(why)) return nullptr;
  return desk;
}

}  // namespace vuri::os::testing
