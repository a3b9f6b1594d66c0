// The controllers on a private X server (Xvfb with the primary monitor at
// root x 1920 and a second one left of it): operator messages move and click
// the real pointer and type into a window, the display left of the primary
// one is streamed where it is, the pointer's shape is sent when it changes,
// and a GTK window counts the operator's double click as one.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "libs/fh-lib/implementation/remotecontrol/mouse_cursor_controller.h"
#include "libs/fh-lib/implementation/remotecontrol/remote_control.h"
#include "libs/fh-lib/implementation/remotecontrol/testing/session_fixture.h"
#include "libs/os-layer/cursor_source.h"
#include "libs/os-layer/main_thread_queue.h"
#include "libs/os-layer/testing/tool_runner.h"
#include "libs/os-layer/testing/xvfb_server.h"
#include "libs/os-layer/x11_connection.h"
// Xlib's macros last: they clash with names above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include "libs/os-layer/testing/x_test_client.h"

namespace vuri {
namespace farhand {
namespace {

constexpr int kRootOfGlobalX = 1920;  // the primary monitor's root x

class DesktopTest : public testing::SessionFixture {
 protected:
  void SetUp() override {
    os::x11::InitThreads();
    if (!server.Start()) GTEST_SKIP() << "no Xvfb: " << server.error();
    ASSERT_TRUE(client.Open(server.name()));
    setenv("DISPLAY", server.name().c_str(), 1);
  }

  // Gives the controllers an input injector on this server whose tasks run
  // on `main_thread`.
  void HandOverInjector(os::MainThreadQueue& main_thread) {
    events.Emit<remotecontrol::events::ReturnEmulationInput>(std::shared_ptr<remotecontrol::EmulationInput>(
        std::make_shared<remotecontrol::EmulationInputApple>(
            os::CreateInputInjector(server.name()),
            [&main_thread](std::function<void()> task) { return main_thread.Post(std::move(task)); })));
  }

  os::testing::XvfbServer server;
  os::testing::XTestClient client;
};

TEST_F(DesktopTest, OperatorMessagesMoveAndClickThePointerAndTypeIntoAWindow) {
  ASSERT_TRUE(client.OpenWindow(kRootOfGlobalX + 100, 100, 400, 300));
  os::MainThreadQueue main_thread;
  EmulationInputController controller(context);
  Pump();
  HandOverInjector(main_thread);

  Messages::Mouse::State mouse;
  mouse.x = 200;
  mouse.y = 150;
  mouse.button = MouseButton::Left;
  mouse.pressed = true;
  events.Emit<Messages::Mouse::State>(mouse);
  mouse.pressed = false;
  events.Emit<Messages::Mouse::State>(mouse);
  Messages::Keyboard::State key;
  key.key = 48;  // A
  key.pressed = true;
  events.Emit<Messages::Keyboard::State>(key);
  key.pressed = false;
  events.Emit<Messages::Keyboard::State>(key);
  main_thread.Drain();

  const auto seen = client.WaitEvents(4, std::chrono::seconds(5));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].type, ButtonPress);
  EXPECT_EQ(seen[0].button, 1u);
  EXPECT_EQ(seen[0].root_x, kRootOfGlobalX + 200);
  EXPECT_EQ(seen[0].root_y, 150);
  EXPECT_EQ(seen[1].type, ButtonRelease);
  EXPECT_EQ(seen[2].type, KeyPress);
  EXPECT_EQ(seen[2].keysym, static_cast<KeySym>(XK_a));
  EXPECT_EQ(seen[3].type, KeyRelease);
  int x = 0, y = 0;
  ASSERT_TRUE(client.QueryPointer(x, y));
  EXPECT_EQ(x, kRootOfGlobalX + 200);
  EXPECT_EQ(y, 150);
  EXPECT_EQ(client.KeysDown(), 0);
}

// GTK's click count of each press that a sequence of operator messages
// makes in its window (top-left corner of the root window, global x -1920).
// Each step waits its pause before the message is sent; each case clicks
// 100 pixels right of the one before, after GTK's double-click time.
TEST_F(DesktopTest, AnOperatorDoubleClickIsADoubleClickForAGtkWindow) {
  struct Step {
    int pause_ms;
    bool pressed;
    int dx, dy;  // from the case's spot
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> counts;  // GTK's n_press of each press
  };
  const std::vector<Case> cases = {
      {"a double click", {{0, true, 0, 0}, {60, false, 0, 0}, {100, true, 0, 0}, {60, false, 0, 0}}, {1, 2}},
      {"a double click whose second press slipped by 4 pixels",
       {{0, true, 0, 0}, {60, false, 0, 0}, {100, true, 4, -4}, {60, false, 4, -4}}, {1, 2}},
      {"two clicks 600 ms apart", {{0, true, 0, 0}, {60, false, 0, 0}, {600, true, 0, 0}, {60, false, 0, 0}}, {1, 1}},
  };
  if (std::system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Gtk\", \"4.0\")' 2>/dev/null") != 0) {
    GTEST_SKIP() << "no GTK 4 for Python";
  }
  std::size_t presses = 0;
  for (const auto& c : cases) presses += c.counts.size();
  const std::string ready = ::testing::TempDir() + "click-ready-" + std::to_string(getpid());
  struct Press {
    int count;
    long long time;  // X server time, ms
  };
  struct Run {
    bool shown = false;
    std::string output;
    long long double_click_ms = 0;
    std::vector<Press> presses;  // left button
  };
  const auto run_cases = [&] {
    Run run;
    std::remove(ready.c_str());
    os::testing::ToolOptions tool;
    tool.x_display = server.name();
    tool.limit = std::chrono::seconds(20);
    os::testing::ToolResult result;
    std::thread window([&] {
      result = os::testing::RunTool(
          {"/usr/bin/python3", FH_CLICK_COUNT_WINDOW, ready, std::to_string(presses), "10"}, tool);
    });
    for (int i = 0; i < 200 && !run.shown; ++i) {
      run.shown = std::ifstream(ready).good();
      if (!run.shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (run.shown) {
      os::MainThreadQueue main_thread;
      EmulationInputController controller(context);
      Pump();
      HandOverInjector(main_thread);
      Pump();
      int spot_x = 60;
      for (const auto& c : cases) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (const auto& step : c.steps) {
          std::this_thread::sleep_for(std::chrono::milliseconds(step.pause_ms));
          Messages::Mouse::State mouse;
          mouse.x = spot_x + step.dx - kRootOfGlobalX;
          mouse.y = 150 + step.dy;
          mouse.button = MouseButton::Left;
          mouse.pressed = step.pressed;
          events.Emit<Messages::Mouse::State>(mouse);
        }
        spot_x += 100;
      }
      Pump();
    }
    window.join();
    std::remove(ready.c_str());
    run.output = result.output;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string word;
      int button = 0, count = 0, x = 0, y = 0;
      long long time = 0;
      words >> word;
      if (word == "double-click-time") {
        words >> run.double_click_ms;
      } else if (word == "press" && (words >> button >> count >> x >> y >> time) && button == 1) {
        run.presses.push_back({count, time});
      }
    }
    return run;
  };
  // Whether the machine kept each double click's presses within GTK's
  // double-click time (in the server's own time): a loaded machine can delay
  // the test's messages past it, and then GTK rightly counts a new click.
  const auto kept_in_time = [&](const Run& run) {
    std::size_t at = 0;
    for (const auto& c : cases) {
      for (std::size_t i = 0; i < c.counts.size() && at < run.presses.size(); ++i, ++at) {
        if (c.counts[i] == 2 && at > 0 && run.presses[at].time - run.presses[at - 1].time >= run.double_click_ms) {
          return false;
        }
      }
    }
    return true;
  };
  Run run;
  for (int attempt = 1;; ++attempt) {
    run = run_cases();
    if (!run.shown || kept_in_time(run) || attempt == 3) break;
    std::printf("the presses of a double click came too far apart on this machine; again:\n%s", run.output.c_str());
  }
  ASSERT_TRUE(run.shown) << "the GTK window did not come up";
  ASSERT_GT(run.double_click_ms, 0) << run.output;
  std::size_t at = 0;
  for (const auto& c : cases) {
    std::vector<int> got;
    for (std::size_t i = 0; i < c.counts.size() && at < run.presses.size(); ++i) got.push_back(run.presses[at++].count);
    EXPECT_EQ(got, c.counts) << c.name << "; the window printed:\n" << run.output;
  }
}

// Luma of the decoded first picture at its centre.
int CentreLuma(const std::vector<std::byte>& packet, int& width, int& height) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_open2(context, codec, nullptr);
  AVPacket* av_packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  av_new_packet(av_packet, static_cast<int>(packet.size()));
  std::memcpy(av_packet->data, packet.data(), packet.size());
  int luma = -1;
  if (avcodec_send_packet(context, av_packet) == 0) {
    avcodec_send_packet(context, nullptr);
    if (avcodec_receive_frame(context, frame) == 0) {
      width = frame->width;
      height = frame->height;
      luma = frame->data[0][(height / 2) * frame->linesize[0] + width / 2];
    }
  }
  av_frame_free(&frame);
  av_packet_free(&av_packet);
  avcodec_free_context(&context);
  return luma;
}

TEST_F(DesktopTest, TheDisplayLeftOfThePrimaryIsStreamedWhereItIs) {
  client.PaintRoot(0, 0, kRootOfGlobalX, 1080, [](int, int) { return 0xff0000u; });         // left: red
  client.PaintRoot(kRootOfGlobalX, 0, 1920, 1200, [](int, int) { return 0x0000ffu; });      // primary: blue
  std::vector<DisplayInfo> announced;
  std::vector<std::vector<std::byte>> packets;
  std::uint32_t count = 0;
  recorder.Connect<Events::StreamEncoding::DisplayConfigurationChanged>(
      [&](const Events::StreamEncoding::DisplayConfigurationChanged& e) { count = e.display_count; });
  recorder.Connect<Events::StreamEncoding::StreamUpdated>(
      [&](const Events::StreamEncoding::StreamUpdated& e) { announced.push_back(e.display); });
  recorder.Connect<Events::StreamEncoding::PacketEncoded>(
      [&](const Events::StreamEncoding::PacketEncoded& e) { packets.push_back(e.packet); });

  options.threads = 2;
  RemoteControlController controller(context);
  Pump();
  ASSERT_EQ(count, 2u);
  events.Emit<Messages::Streaming::SelectActiveDisplay>(Messages::Streaming::SelectActiveDisplay{1});
  ASSERT_TRUE(PumpUntil([&] { return !packets.empty(); }, 20));
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].mX, -1920);
  EXPECT_EQ(announced[0].mY, 0);
  EXPECT_EQ(announced[0].mWidth, 1920u);
  EXPECT_EQ(announced[0].mHeight, 1080u);

  int width = 0, height = 0;
  const int luma = CentreLuma(packets[0], width, height);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  EXPECT_NEAR(luma, 81, 12);  // red; blue would be about 41
}

TEST_F(DesktopTest, ThePointerShapeIsSentOnceAndAgainWhenItChanges) {
  std::vector<CursorDescription> sent;
  recorder.Connect<Events::UIEvents::ClientSendCursor>(
      [&](const Events::UIEvents::ClientSendCursor& e) { sent.push_back(e.cursor); });
  MouseCursorController controller(context);
  client.ShowRootCursor({"##..", "#..#", "#..#", "####"}, 1, 2, 0x000000, 0xffffff);
  ASSERT_TRUE(PumpUntil([&] {
    events.Emit<Events::UIEvents::ClientSendMouseState>();
    return !sent.empty() && sent.back().mSize.x == 4;
  }));
  const std::size_t after_first = sent.size();
  events.Emit<Events::UIEvents::ClientSendMouseState>();
  events.Emit<Events::UIEvents::ClientSendMouseState>();
  Pump();
  EXPECT_EQ(sent.size(), after_first);
  EXPECT_EQ(sent.back().mSize.y, 4);
  EXPECT_EQ(sent.back().mHotspot.x, 1);
  EXPECT_EQ(sent.back().mHotspot.y, 2);
  EXPECT_EQ(sent.back().mTexture.size(), 4u * 4 * 4);

  client.ShowRootCursor({"######", "#....#", "######"}, 0, 0, 0x000000, 0xffffff);
  ASSERT_TRUE(PumpUntil([&] {
    events.Emit<Events::UIEvents::ClientSendMouseState>();
    return sent.back().mSize.x == 6;
  }));
  EXPECT_EQ(sent.back().mSize.y, 3);
  EXPECT_EQ(sent.size(), after_first + 1);
}

// The pointer of one X server, read over a connection of its own like the
// program's cursor source, and described by its size alone. (The program's
// source serves the first $DISPLAY of the process, which an earlier test of
// this program may have taken.)
class ServerCursor final : public ICursor {
 public:
  explicit ServerCursor(const std::string& x_display) : source_(os::CreateCursorSource(x_display)) {}
  CursorDescription GetCursorDescription() override {
    CursorDescription description;
    const std::optional<os::CursorImage> image = source_ ? source_->Current() : std::nullopt;
    if (image) description.mSize = {static_cast<std::int32_t>(image->width), static_cast<std::int32_t>(image->height)};
    return description;
  }

 private:
  std::unique_ptr<os::CursorSource> source_;
};

// The operator's pointer goes to and fro between two windows with cursors of
// their own widths; the shape sent after each move is the one under the
// pointer: the move has been handled by the server before the cursor
// controller reads the shape.
TEST_F(DesktopTest, TheShapeSentAfterEachOperatorMoveIsTheOneUnderThePointer) {
  ASSERT_TRUE(client.OpenCursorWindow(kRootOfGlobalX, 0, 200, 200, {"##", "##"}, 0, 0, 0x000000, 0xffffff));
  ASSERT_TRUE(
      client.OpenCursorWindow(kRootOfGlobalX + 200, 0, 200, 200, {"###", "#.#", "###"}, 1, 1, 0x000000, 0xffffff));
  std::vector<CursorDescription> sent;
  recorder.Connect<Events::UIEvents::ClientSendCursor>(
      [&](const Events::UIEvents::ClientSendCursor& e) { sent.push_back(e.cursor); });
  os::MainThreadQueue main_thread;
  EmulationInputController input(context);
  Pump();
  HandOverInjector(main_thread);
  MouseCursorController cursor(context, std::make_unique<ServerCursor>(server.name()));
  Pump();
  constexpr int kMoves = 200;
  int stale = 0;
  for (int i = 0; i < kMoves; ++i) {
    Messages::Mouse::State mouse;
    mouse.x = i % 2 == 0 ? 100 : 300;
    mouse.y = 100;
    mouse.button = MouseButton::Move;
    events.Emit<Messages::Mouse::State>(mouse);
    Pump();
    stale += sent.empty() || sent.back().mSize.x != (i % 2 == 0 ? 2 : 3);
  }
  EXPECT_EQ(stale, 0) << "stale shapes in " << kMoves << " moves";
  EXPECT_EQ(sent.size(), static_cast<std::size_t>(kMoves));
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
