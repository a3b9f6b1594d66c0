// Behaviour of the X11 backends that only a real server shows: keys under
// real layouts, wheel clicks, the UTF8_STRING text target of other X
// programs. Each test starts its own Xvfb.
// GoogleTest first: Xlib's macros (None, Bool, ...) clash with its names.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "libs/os-layer/cursor_source.h"
#include "libs/os-layer/displays.h"
#include "libs/os-layer/input_injector.h"
#include "libs/os-layer/pasteboard.h"
#include "libs/os-layer/testing/desk_test_base.h"
#include "libs/os-layer/testing/tool_runner.h"
#include "libs/os-layer/testing/x_request_counter.h"
#include "libs/os-layer/testing/x_test_client.h"
#include "libs/os-layer/testing/xvfb_server.h"
#include "libs/os-layer/virtual_key_names.h"
#include "libs/os-layer/x11_connection.h"

namespace vuri::os {
namespace {

using testing::SeenEvent;
using testing::ToolOptions;
using testing::ToolResult;

class X11BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Start()) GTEST_SKIP() << "no Xvfb: " << server_.error();
    ASSERT_TRUE(client_.Open(server_.name()));
  }

  ToolResult Tool(const std::vector<std::string>& argv, const std::string& input = {}, bool collect = true) {
    ToolOptions options;
    options.x_display = server_.name();
    options.input = input;
    options.collect_output = collect;
    return testing::RunTool(argv, options);
  }

  // Presses and releases each key, returning the key-press symbols the
  // window received.
  std::vector<KeySym> Type(InputInjector& injector, const std::vector<std::pair<std::uint16_t, bool>>& strokes,
                           std::size_t presses) {
    for (const auto& [key, pressed] : strokes) EXPECT_TRUE(injector.Key(key, pressed)) << key;
    std::vector<KeySym> symbols;
    for (const SeenEvent& e : client_.WaitEvents(strokes.size(), std::chrono::seconds(3))) {
      if (e.type == KeyPress) symbols.push_back(e.keysym);
    }
    EXPECT_EQ(symbols.size(), presses);
    return symbols;
  }

  testing::XvfbServer server_;
  testing::XTestClient client_;
};

TEST_F(X11BackendTest, KeysAreFoundByPositionUnderEachLayout) {
  const struct {
    const char* layout;
    const char* group_name;
    std::vector<KeySym> expected;  // A, Shift+A, grave, Shift+grave
  } cases[] = {
      {"us", "English (US)", {XK_a, XK_A, XK_grave, XK_asciitilde}},
      {"ru", "Russian", {XK_Cyrillic_ef, XK_Cyrillic_EF, XK_Cyrillic_io, XK_Cyrillic_IO}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    ASSERT_EQ(Tool({"setxkbmap", "-layout", c.layout}).exit_code, 0);
    testing::XTestClient window;
    ASSERT_TRUE(window.Open(server_.name()));
    ASSERT_TRUE(window.OpenWindow(100, 100, 400, 300));
    auto injector = CreateInputInjector(server_.name());
    ASSERT_TRUE(injector);
    EXPECT_EQ(injector->ActiveLayoutName(), c.group_name);
    ASSERT_TRUE(injector->MoveMouse({-1920 + 200, 200}));
    const std::vector<std::pair<std::uint16_t, bool>> strokes = {
        {kVirtualKeyA, true},     {kVirtualKeyA, false},     {kVirtualKeyShift, true},  {kVirtualKeyA, true},
        {kVirtualKeyA, false},    {kVirtualKeyShift, false}, {kVirtualKeyGrave, true},  {kVirtualKeyGrave, false},
        {kVirtualKeyShift, true}, {kVirtualKeyGrave, true},  {kVirtualKeyGrave, false}, {kVirtualKeyShift, false},
    };
    for (const auto& [key, pressed] : strokes) ASSERT_TRUE(injector->Key(key, pressed));
    std::vector<KeySym> letters;
    for (const SeenEvent& e : window.WaitEvents(strokes.size(), std::chrono::seconds(3))) {
      if (e.type == KeyPress && e.keysym != XK_Shift_L) letters.push_back(e.keysym);
    }
    EXPECT_EQ(letters, c.expected);
  }
}

TEST_F(X11BackendTest, CharactersOutsideTheLayoutUseASpareKeyThatIsGivenBack) {
  ASSERT_TRUE(client_.OpenWindow(0, 0, 400, 300));
  int min_code = 0, max_code = 0, per_code = 0;
  XDisplayKeycodes(client_.display(), &min_code, &max_code);
  auto count_mapped = [&] {
    KeySym* map = XGetKeyboardMapping(client_.display(), static_cast<KeyCode>(min_code), max_code - min_code + 1,
                                      &per_code);
    int mapped = 0;
    for (int i = 0; i < (max_code - min_code + 1) * per_code; ++i) mapped += map[i] != NoSymbol;
    XFree(map);
    return mapped;
  };
  const int mapped_before = count_mapped();
  {
    auto injector = CreateInputInjector(server_.name());
    ASSERT_TRUE(injector);
    ASSERT_TRUE(injector->MoveMouse({-1920 + 100, 100}));
    // Ё under a US layout, then a character no layout has.
    for (char32_t c : {U'\u0401', U'\u263a'}) {
      ASSERT_TRUE(injector->KeyWithText(kVirtualKeyGrave, c, true));
      ASSERT_TRUE(injector->KeyWithText(kVirtualKeyGrave, c, false));
    }
    EXPECT_FALSE(injector->KeyWithText(kVirtualKeyGrave, U'x', false)) << "release without press";
    std::vector<KeySym> symbols;
    for (const SeenEvent& e : client_.WaitEvents(4, std::chrono::seconds(3))) {
      if (e.type == KeyPress) symbols.push_back(e.keysym);
    }
    EXPECT_EQ(symbols, (std::vector<KeySym>{0x1000401, 0x100263a}));
    EXPECT_EQ(client_.KeysDown(), 0);
  }
  EXPECT_TRUE(testing::Eventually([&] { return count_mapped() == mapped_before; }));
}

TEST_F(X11BackendTest, WheelPixelsBecomeClicksOf120) {
  ASSERT_TRUE(client_.OpenWindow(0, 0, 400, 300));
  auto injector = CreateInputInjector(server_.name());
  ASSERT_TRUE(injector);
  ASSERT_TRUE(injector->MoveMouse({-1920 + 50, 50}));
  const struct {
    std::int32_t vertical, horizontal;
  } scrolls[] = {{360, 0}, {-120, 0}, {0, 120}, {0, -240}, {60, 0}, {60, 0}, {-50, 0}, {170, 0}};
  for (const auto& s : scrolls) ASSERT_TRUE(injector->Scroll(s.vertical, s.horizontal));
  // 3 up, 1 down, 1 left, 2 right, one up from two halves, nothing for -50,
  // and 170 after a change of direction is one more up.
  const std::vector<unsigned> expected = {4, 4, 4, 5, 6, 7, 7, 4, 4};
  std::vector<unsigned> pressed;
  for (const SeenEvent& e : client_.WaitEvents(expected.size() * 2, std::chrono::seconds(3))) {
    if (e.type == ButtonPress) pressed.push_back(e.button);
  }
  EXPECT_EQ(pressed, expected);
}

// The pointer's shape is read over a connection of its own right after each
// move, as the cursor controller does after replaying an operator's move: the
// move must have been handled by the server by then, or the shape of the
// window the pointer left is read.
TEST_F(X11BackendTest, TheShapeReadRightAfterAMoveIsTheShapeUnderThePointer) {
  // Two windows side by side on the left monitor (global x -1920), each with
  // a cursor of its own width.
  ASSERT_TRUE(client_.OpenCursorWindow(0, 0, 200, 200, {"##", "##"}, 0, 0, 0x000000, 0xffffff));
  ASSERT_TRUE(client_.OpenCursorWindow(200, 0, 200, 200, {"###", "#.#", "###"}, 1, 1, 0x000000, 0xffffff));
  auto injector = CreateInputInjector(server_.name());
  auto cursor = CreateCursorSource(server_.name());
  ASSERT_TRUE(cursor && injector);
  const struct {
    Point at;
    std::uint32_t width;
  } spots[] = {{{-1920 + 100, 100}, 2}, {{-1920 + 300, 100}, 3}};
  constexpr int kMoves = 400;
  int stale = 0;
  for (int i = 0; i < kMoves; ++i) {
    const auto& spot = spots[i % 2];
    ASSERT_TRUE(injector->MoveMouse(spot.at));
    const std::optional<CursorImage> image = cursor->Current();
    ASSERT_TRUE(image);
    stale += image->width != spot.width;
  }
  EXPECT_EQ(stale, 0) << "stale shapes in " << kMoves << " moves";
}

// The cursor source asks the server for the image only when the shape
// changed: a move within a window asks it nothing, a move into a window with
// another cursor one request with its reply. The pointer is moved by another
// client, which waits for the server after each move as the injector does;
// the count, made by the server, leaves that client out.
TEST_F(X11BackendTest, TheCursorImageIsAskedForOnlyWhenTheShapeChanged) {
  ASSERT_TRUE(client_.OpenCursorWindow(0, 0, 200, 200, {"##", "##"}, 0, 0, 0x000000, 0xffffff));
  ASSERT_TRUE(client_.OpenCursorWindow(200, 0, 200, 200, {"###", "#.#", "###"}, 1, 1, 0x000000, 0xffffff));
  testing::XRequestCounter counter;
  ASSERT_TRUE(counter.Open(server_.name()));
  counter.Ignore(client_.display());
  Display* mover = client_.display();
  auto move = [&](int root_x) {
    XTestFakeMotionEvent(mover, -1, root_x, 100, CurrentTime);
    XSync(mover, False);
  };
  move(300);
  auto cursor = CreateCursorSource(server_.name());
  ASSERT_TRUE(cursor);
  ASSERT_TRUE(counter.Take());
  const struct {
    const char* name;
    int root_x;
    std::uint32_t width;
    std::uint64_t round_trips;
  } steps[] = {
      {"still in the second window", 300, 3, 0}, {"into the first window", 100, 2, 1},
      {"within the first window", 120, 2, 0},    {"again within the first", 140, 2, 0},
      {"into the second window", 320, 3, 1},     {"within the second window", 340, 3, 0},
      {"back into the first", 100, 2, 1},
  };
  for (const auto& step : steps) {
    move(step.root_x);
    const std::optional<CursorImage> image = cursor->Current();
    const auto counts = counter.Take();
    ASSERT_TRUE(counts) << step.name << ": RECORD does not answer";
    ASSERT_TRUE(image) << step.name;
    EXPECT_EQ(image->width, step.width) << step.name;
    EXPECT_EQ(counts->replies, step.round_trips) << step.name << ": round trips";
    EXPECT_EQ(counts->requests, step.round_trips) << step.name << ": requests";
  }
}

TEST_F(X11BackendTest, PlainTextMeetsOtherProgramsUtf8Target) {
  auto pasteboard = CreatePasteboard(server_.name());
  ASSERT_TRUE(pasteboard);
  const std::string text = "ёлка and tree";
  // xclip without a type offers UTF8_STRING.
  const std::uint64_t before = pasteboard->ChangeCount();
  ASSERT_EQ(Tool({"xclip", "-selection", "clipboard", "-i"}, text, false).exit_code, 0);
  ASSERT_TRUE(testing::Eventually([&] { return pasteboard->ChangeCount() > before; }));
  std::optional<std::vector<std::string>> types;
  ASSERT_TRUE(testing::Eventually([&] { return (types = pasteboard->Types()) && !types->empty(); }));
  EXPECT_NE(std::find(types->begin(), types->end(), "text/plain;charset=utf-8"), types->end());
  auto data = pasteboard->Data("text/plain;charset=utf-8");
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->begin(), data->end()), text);

  // Our text, pasted by xclip with its default target.
  ASSERT_TRUE(pasteboard->Offer({"text/plain;charset=utf-8"}, {}));
  ASSERT_TRUE(pasteboard->Put("text/plain;charset=utf-8", std::vector<std::uint8_t>(text.begin(), text.end())));
  const ToolResult pasted = Tool({"xclip", "-selection", "clipboard", "-o"});
  EXPECT_EQ(pasted.exit_code, 0);
  EXPECT_EQ(pasted.output, text);
}

}  // namespace
}  // namespace vuri::os

namespace vuri::os {
namespace {

TEST_F(X11BackendTest, MirrorsAreMarkedAndInputFollowsAMovedPrimary) {
  auto injector = CreateInputInjector(server_.name());
  ASSERT_TRUE(injector);
  ASSERT_EQ(Tool({"xrandr", "--setmonitor", "COPY", "1920/508x1200/317+1920+0", "none"}).exit_code, 0);
  auto displays = CreateDisplays(server_.name());
  ASSERT_TRUE(displays);
  std::vector<DisplayDescription> list = displays->ActiveDisplays();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].name, "COPY");
  EXPECT_EQ(list[2].bounds, list[0].bounds);
  EXPECT_TRUE(list[2].mirrors);
  EXPECT_FALSE(list[0].mirrors || list[1].mirrors);

  // The primary moves to the root's left edge, the other monitor to its right.
  for (const char* name : {"COPY", "LEFT", "MAIN"}) ASSERT_EQ(Tool({"xrandr", "--delmonitor", name}).exit_code, 0);
  ASSERT_EQ(Tool({"xrandr", "--setmonitor", "*MAIN", "1920/508x1200/317+0+0", "screen"}).exit_code, 0);
  ASSERT_EQ(Tool({"xrandr", "--setmonitor", "RIGHT", "1920/508x1080/286+1920+0", "none"}).exit_code, 0);
  list = displays->ActiveDisplays();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].bounds, (Rect{1920, 0, 1920, 1080}));
  EXPECT_TRUE(testing::Eventually([&] {
    injector->MoveMouse({100, 200});
    int x = 0, y = 0;
    return client_.QueryPointer(x, y) && x == 100 && y == 200;
  }));
  // The same position as xdotool reads it.
  const ToolResult location = Tool({"xdotool", "getmouselocation", "--shell"});
  EXPECT_EQ(location.exit_code, 0);
  EXPECT_EQ(location.output.substr(0, 12), "X=100\nY=200\n");
}

// The work area that a window manager publishes on the root window: what it
// leaves out at the primary monitor's bottom is not available.
TEST_F(X11BackendTest, AvailableHeightFollowsTheWorkArea) {
  auto displays = CreateDisplays(server_.name());
  ASSERT_TRUE(displays);
  EXPECT_EQ(displays->PrimaryAvailableHeight(), 0u) << "no window manager, no work area";
  Display* display = client_.display();
  const Atom workarea = XInternAtom(display, "_NET_WORKAREA", False);
  const struct {
    long area[4];
    std::uint32_t expected;
  } cases[] = {
      {{0, 0, 3840, 1160}, 1160},   // a 40-pixel panel at the bottom
      {{0, 30, 3840, 1170}, 1200},  // a panel at the top takes no height from the bottom
      {{0, 0, 3840, 1300}, 1200},   // an area beyond the screen
  };
  for (const auto& c : cases) {
    XChangeProperty(display, DefaultRootWindow(display), workarea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(c.area), 4);
    XSync(display, False);
    EXPECT_EQ(displays->PrimaryAvailableHeight(), c.expected) << c.area[1] << "+" << c.area[3];
  }
}

// Protocol errors of our own connections never reach Xlib's default handler
// (which ends the process), also after somebody else set a handler; errors
// of other connections, the window toolkit's for one, still reach that
// handler.
int g_foreign_errors = 0;
int CountForeignError(Display*, XErrorEvent*) {
  ++g_foreign_errors;
  return 0;
}

TEST_F(X11BackendTest, ErrorsOfOurConnectionsAreTrappedOthersPassOn) {
  const XErrorHandler before = XSetErrorHandler(CountForeignError);
  {
    auto ours = x11::Connection::Open(server_.name());
    ASSERT_TRUE(ours);
    const Pixmap bogus = 0x1fffff;  // no such resource
    {
      x11::ErrorTrap trap(ours->display());
      XFreePixmap(ours->display(), bogus);
      EXPECT_EQ(trap.Finish(), BadPixmap);
    }
    XFreePixmap(ours->display(), bogus);  // outside a trap: dropped
    XSync(ours->display(), False);
    EXPECT_EQ(g_foreign_errors, 0);

    Display* foreign = XOpenDisplay(server_.name().c_str());
    ASSERT_TRUE(foreign);
    XFreePixmap(foreign, bogus);
    XSync(foreign, False);
    EXPECT_EQ(g_foreign_errors, 1);
    XCloseDisplay(foreign);

    // A toolkit resets the default handler (as it does while it makes a
    // window) while a request of ours is under way: its error neither ends
    // the process nor escapes its trap, and one outside a trap is dropped.
    {
      x11::ErrorTrap trap(ours->display());
      XSetErrorHandler(nullptr);
      XFreePixmap(ours->display(), bogus);
      EXPECT_EQ(trap.Finish(), BadPixmap);
    }
    XSetErrorHandler(nullptr);
    XFreePixmap(ours->display(), bogus);
    XSync(ours->display(), False);
    EXPECT_EQ(g_foreign_errors, 1);
  }
  XSetErrorHandler(before);
}

}  // namespace
}  // namespace vuri::os
