// The loss of the X server as the backends meet it on their own connections
// and threads: in a child process per case (a death test), a private Xvfb,
// the backends of the case each talking to it from a thread of its own, and
// either the server stopped under them or the connection of one of them
// killed by another client while the server stays (XKillClient on its window,
// as `xdotool windowkill` does). The process must end with the ending's
// status, through the ending, named after the thread that met the loss first
// and with Xlib's reason, rather than through Xlib's exit() on that thread.
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "libs/os-layer/cursor_source.h"
#include "libs/os-layer/display_loss.h"
#include "libs/os-layer/pasteboard.h"
#include "libs/os-layer/screen_capturer.h"
#include "libs/os-layer/testing/xvfb_server.h"
#include "libs/os-layer/x11_connection.h"

#include <X11/Xlib.h>

namespace vuri::os {
namespace {

constexpr int kLostStatus = 7;

// A backend whose thread talks to the server when it ends, or a window of a
// connection of its own (as the interface's dialog) whose thread waits for
// its events. Each thread is named after its backend; the pasteboard's own
// thread, made by it, takes the name too.
enum class Talker { kPasteboard, kCapture, kCursor, kWindow };

const char* ThreadName(Talker talker) {
  switch (talker) {
    case Talker::kPasteboard:
      return "pasteboard";
    case Talker::kCapture:
      return "capture";
    case Talker::kCursor:
      return "cursor";
    case Talker::kWindow:
      return "window";
  }
  return "";
}

// Counts the talkers that have connected, and keeps the window of the one
// that made a window.
class Ready {
 public:
  void Add(::Window window = None) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    if (window != None) window_ = window;
    changed_.notify_all();
  }
  // The window, once `count` talkers have connected.
  ::Window WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return count_ >= count; });
    return window_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
  ::Window window_ = None;
};

// Talks to the server from the calling thread until the process ends.
[[noreturn]] void Talk(Talker talker, const std::string& server, Ready& ready) {
  pthread_setname_np(pthread_self(), ThreadName(talker));
  switch (talker) {
    case Talker::kPasteboard: {
      // Its own thread reads its connection; this one only keeps it.
      const std::unique_ptr<Pasteboard> pasteboard = CreatePasteboard(server);
      ready.Add();
      DisplayLoss::HoldForever();
    }
    case Talker::kCapture: {
      const std::unique_ptr<ScreenCapturer> capturer = CreateScreenCapturer(server);
      ready.Add();
      CapturedImage image;
      for (;;) capturer->Capture({0, 0, 64, 64}, image);
    }
    case Talker::kCursor: {
      const std::unique_ptr<CursorSource> source = CreateCursorSource(server);
      ready.Add();
      for (;;) {
        source->Serial();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    case Talker::kWindow: {
      const std::unique_ptr<x11::Connection> connection = x11::Connection::Open(server);
      Display* display = connection->display();
      const ::Window window = XCreateSimpleWindow(display, connection->root(), 0, 0, 64, 64, 0, 0, 0);
      XSync(display, False);
      ready.Add(window);
      XEvent event;
      for (;;) XNextEvent(display, &event);
    }
  }
  DisplayLoss::HoldForever();
}

// How the loss comes.
enum class Loss {
  // The server ends under every talker.
  kServerEnds,
  // Another client kills the connection of the window's talker (XKillClient
  // on its window); the server stays, and so do the others' connections.
  kWindowKilled,
};

// The child's whole run; ends the process.
[[noreturn]] void LoseServerUnder(const std::vector<Talker>& talkers, Loss loss) {
  testing::XvfbServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "no X server: %s\n", server.error().c_str());
    std::_Exit(100);
  }
  DisplayLoss::Ending ending;
  ending.status = kLostStatus;
  ending.steps.push_back({[](const std::string& what) { std::fprintf(stderr, "ending: %s\n", what.c_str()); },
                          std::chrono::seconds(5)});
  x11::RouteDisplayLoss(std::make_unique<DisplayLoss>(std::move(ending)));
  Ready ready;
  for (Talker talker : talkers) {
    std::thread([talker, name = server.name(), &ready] { Talk(talker, name, ready); }).detach();
  }
  const ::Window window = ready.WaitFor(talkers.size());
  switch (loss) {
    case Loss::kServerEnds:
      server.Stop();
      break;
    case Loss::kWindowKilled: {
      Display* killer = XOpenDisplay(server.name().c_str());
      if (!killer || window == None) {
        std::fprintf(stderr, "no window to kill\n");
        std::_Exit(101);
      }
      XKillClient(killer, window);
      XSync(killer, False);
      break;
    }
  }
  DisplayLoss::HoldForever();
}

// Xlib's reason for a stream that the server ended; a server that ends with
// requests of ours unread may reset the stream instead.
constexpr char kEnded[] = "explicit kill or server shutdown";
constexpr char kEndedOrReset[] = "(explicit kill or server shutdown|fatal IO error [0-9]+ \\([^)]+\\))";

struct LossCase {
  const char* name;
  std::vector<Talker> talkers;
  Loss loss;
  // The threads that may have met the loss first.
  const char* first;
  // Xlib's reasons it may give.
  const char* reason;
};

class DisplayLossX11Test : public ::testing::TestWithParam<LossCase> {};

TEST_P(DisplayLossX11Test, TheFirstThreadToMeetItEndsTheProcessWithTheStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const LossCase& c = GetParam();
  EXPECT_EXIT(LoseServerUnder(c.talkers, c.loss), ::testing::ExitedWithCode(kLostStatus),
              std::string("ending: the connection to the X server \":[0-9]+\" broke on thread \"") + c.first +
                  "\" \\(Xlib: " + c.reason + "\\)\n");
}

INSTANTIATE_TEST_SUITE_P(
    Threads, DisplayLossX11Test,
    ::testing::Values(
        LossCase{"pasteboard", {Talker::kPasteboard}, Loss::kServerEnds, "pasteboard", kEndedOrReset},
        LossCase{"capture", {Talker::kCapture}, Loss::kServerEnds, "capture", kEndedOrReset},
        LossCase{"cursor", {Talker::kCursor}, Loss::kServerEnds, "cursor", kEndedOrReset},
        LossCase{"all", {Talker::kPasteboard, Talker::kCapture, Talker::kCursor}, Loss::kServerEnds,
                 "(pasteboard|capture|cursor)", kEndedOrReset},
        LossCase{"window_killed", {Talker::kWindow}, Loss::kWindowKilled, "window", kEnded},
        // Only the killed connection breaks: the others talk on to the server
        // that stays until the process ends.
        LossCase{"window_killed_beside_the_others",
                 {Talker::kPasteboard, Talker::kCapture, Talker::kCursor, Talker::kWindow}, Loss::kWindowKilled,
                 "window", kEnded}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vuri::os
