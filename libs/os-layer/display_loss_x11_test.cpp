// The loss of the X server as the backends meet it on their own connections
// and threads: in a child process per case (a death test), a private Xvfb,
// the backends of the case each talking to it from a thread of its own, and
// the server stopped under them. The process must end with the ending's
// status, through the ending, named after the thread that met the loss
// first, rather than through Xlib's exit() on that thread.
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

namespace vuri::os {
namespace {

constexpr int kLostStatus = 7;

// A backend whose thread talks to the server when it ends. Each thread is
// named after its backend; the pasteboard's own thread, made by it, takes
// the name too.
enum class Talker { kPasteboard, kCapture, kCursor };

const char* ThreadName(Talker talker) {
  switch (talker) {
    case Talker::kPasteboard:
      return "pasteboard";
    case Talker::kCapture:
      return "capture";
    case Talker::kCursor:
      return "cursor";
  }
  return "";
}

// Counts the talkers that have connected.
class Ready {
 public:
  void Add() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  void WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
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
  }
  DisplayLoss::HoldForever();
}

// The child's whole run; ends the process.
[[noreturn]] void LoseServerUnder(const std::vector<Talker>& talkers) {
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
  ready.WaitFor(talkers.size());
  server.Stop();
  DisplayLoss::HoldForever();
}

struct LossCase {
  const char* name;
  std::vector<Talker> talkers;
  // The threads that may have met the loss first.
  const char* first;
};

class DisplayLossX11Test : public ::testing::TestWithParam<LossCase> {};

TEST_P(DisplayLossX11Test, TheFirstThreadToMeetItEndsTheProcessWithTheStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const LossCase& c = GetParam();
  EXPECT_EXIT(LoseServerUnder(c.talkers), ::testing::ExitedWithCode(kLostStatus),
              std::string("ending: the connection to the X server \":[0-9]+\" broke on thread \"") + c.first + "\"");
}

INSTANTIATE_TEST_SUITE_P(
    Threads, DisplayLossX11Test,
    ::testing::Values(LossCase{"pasteboard", {Talker::kPasteboard}, "pasteboard"},
                      LossCase{"capture", {Talker::kCapture}, "capture"},
                      LossCase{"cursor", {Talker::kCursor}, "cursor"},
                      LossCase{"all", {Talker::kPasteboard, Talker::kCapture, Talker::kCursor},
                               "(pasteboard|capture|cursor)"}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vuri::os
