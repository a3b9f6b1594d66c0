// The file manager's folder on a private X server: the active window's class
// is read from what a window manager announces (the test plays the window
// manager and sets _NET_ACTIVE_WINDOW itself), and the answer is always "no
// folder", so received files go to the download folder.

#include <string>

#include <gtest/gtest.h>

#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "libs/fh-lib/implementation/files/explorer_directory.h"
#include "libs/os-layer/focused_window.h"
#include "libs/os-layer/testing/tool_runner.h"
#include "libs/os-layer/testing/xvfb_server.h"
#include "libs/os-layer/x11_connection.h"
// Xlib's macros last: they clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vuri {
namespace farhand {
namespace {

class ExplorerDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::x11::InitThreads();
    if (!server.Start()) GTEST_SKIP() << "no Xvfb: " << server.error();
    display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
  }

  // A window that is never mapped (only its properties are read), with the
  // given WM_CLASS (none when `res_class` is null).
  Window MakeWindow(const char* res_class) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    if (res_class) {
      std::string name = "fh-probe";
      std::string cls = res_class;
      XClassHint hint{&name[0], &cls[0]};
      XSetClassHint(display, window, &hint);
    }
    XSync(display, False);
    return window;
  }
  // What a window manager does when a window becomes active.
  void Announce(Window window) {
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    const unsigned long value = window;
    XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(display, False);
  }

  os::testing::XvfbServer server;
  Display* display = nullptr;
};

TEST_F(ExplorerDirectoryTest, TheActiveWindowsClassIsLoggedAndNoFolderIsAnswered) {
  enum class Setup { kNoWindowManager, kNamedClass, kUnicodeClass, kNoClass, kNoActiveWindow, kWindowGone };
  const struct {
    const char* name;
    Setup setup;
    std::string expected;
  } cases[] = {
      // Checked first: no window manager has set the property yet.
      {"no window manager", Setup::kNoWindowManager, ""},
      {"a file manager's window", Setup::kNamedClass, "Org.gnome.Nautilus"},
      {"a class in UTF-8", Setup::kUnicodeClass, "Проводник"},
      {"a window without WM_CLASS", Setup::kNoClass, ""},
      {"no active window (None)", Setup::kNoActiveWindow, ""},
      {"the active window has gone", Setup::kWindowGone, ""},
  };
  for (const auto& c : cases) {
    switch (c.setup) {
      case Setup::kNoWindowManager:
        break;
      case Setup::kNamedClass:
        Announce(MakeWindow("Org.gnome.Nautilus"));
        break;
      case Setup::kUnicodeClass:
        Announce(MakeWindow("Проводник"));
        break;
      case Setup::kNoClass:
        Announce(MakeWindow(nullptr));
        break;
      case Setup::kNoActiveWindow:
        Announce(None);
        break;
      case Setup::kWindowGone: {
        const Window window = MakeWindow("Gone");
        Announce(window);
        XDestroyWindow(display, window);
        XSync(display, False);
        break;
      }
    }
    EXPECT_EQ(os::FocusedWindowClassName(server.name()), c.expected) << c.name;
    if (c.setup == Setup::kNamedClass) {
      // xprop, independently of our reader, sees the same active window and class.
      os::testing::ToolOptions on_server;
      on_server.x_display = server.name();
      const auto active = os::testing::RunTool({"xprop", "-root", "_NET_ACTIVE_WINDOW"}, on_server);
      const std::size_t hash = active.output.find("# ");
      ASSERT_NE(hash, std::string::npos) << active.output;
      const std::string id = active.output.substr(hash + 2, active.output.find_first_of(",\n", hash) - hash - 2);
      const auto cls = os::testing::RunTool({"xprop", "-id", id, "WM_CLASS"}, on_server);
      EXPECT_NE(cls.output.find("\"Org.gnome.Nautilus\""), std::string::npos) << cls.output;
    }

    testing::LogCapture log;
    {
      ExplorerDirectoryApple explorer(server.name());
      std::string name = "stale";
      explorer.GetFocusedWindowClassName(name);
      EXPECT_EQ(name, c.expected) << c.name;
      EXPECT_FALSE(explorer.GetDirectory()) << c.name;
    }
    EXPECT_EQ(log.Count(L"ObjcGetFocusedWindowClassName() returned: "), 2) << c.name << "\n" << log.Dump();
    if (!c.expected.empty()) {
      EXPECT_TRUE(log.Has(L"ObjcGetFocusedWindowClassName() returned: " +
                          std::wstring(c.setup == Setup::kUnicodeClass ? L"Проводник" : L"Org.gnome.Nautilus")))
          << c.name << "\n" << log.Dump();
    }
    EXPECT_EQ(log.Count(L"DESTRUCTOR"), 1) << c.name;
  }
}

TEST_F(ExplorerDirectoryTest, TheFactoryMakesAnExplorerOfTheDesktop) {
  setenv("DISPLAY", server.name().c_str(), 1);
  Announce(MakeWindow("Org.gnome.Nautilus"));
  testing::LogCapture log;
  std::unique_ptr<IExplorerDirectory> explorer = ExplorerDirectoryFactory::MakeExplorerDirectory();
  ASSERT_TRUE(explorer);
  EXPECT_FALSE(explorer->GetDirectory());
  EXPECT_TRUE(log.Has(L"ObjcGetFocusedWindowClassName() returned: Org.gnome.Nautilus")) << log.Dump();
}

TEST(FocusedWindowClassName, NoServerMeansNoClass) {
  EXPECT_EQ(os::FocusedWindowClassName(":32767"), "");
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
