// The client's ending when a connection of its own to the X server breaks,
// with the window loop, the logic thread and the root controller of a run
// (only the window is a fake one), in a child process per case (a death
// test) on a private Xvfb. The interface's controller draws with a
// connection of its own, as the window toolkit's, and a worker thread keeps
// another, as the pasteboard's or the capture's does; another client kills
// one of them, then maybe the other (XKillClient on its window, as `xdotool
// windowkill` does), while the server stays. Whichever thread meets the loss
// first, and whether the interface thread holds the application's lock
// (it draws) when it meets it, the client logs which connection broke and
// why, closes the session's network (the network controller goes, on the
// logic thread, or on the ending's when the logic thread met the loss in
// its own work), logs that it did, and ends with its status.
#include "app/far-hand-client/implementation/app/display_lost.h"

#include <pthread.h>
#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/app/app_controller.h"
#include "app/far-hand-client/implementation/app/application.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "base/codecs/encoding.h"
#include "base/log/fake_log_environment.h"
#include "base/log/logger.h"
#include "libs/os-layer/testing/latch.h"
#include "libs/os-layer/testing/xvfb_server.h"
#include "libs/os-layer/x11_connection.h"

#include <X11/Xlib.h>

namespace vuri {
namespace farhand {
namespace {

using os::testing::Latch;

// A window that a thread of the case made on a connection of its own.
class WindowSlot {
 public:
  void Set(::Window window) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = window;
    changed_.notify_all();
  }
  ::Window Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return window_ != None; });
    return window_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  ::Window window_ = None;
};

// The log lines so far; each is also written to standard error, where the
// parent reads it.
class Heard {
 public:
  void Add(const std::string& line) {
    std::fprintf(stderr, "log: %s\n", line.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
    changed_.notify_all();
  }
  // Returns once a line holds `text`.
  void WaitFor(const std::string& text) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] {
      for (const std::string& line : lines_) {
        if (line.find(text) != std::string::npos) return true;
      }
      return false;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

class EchoSink final : public log::FilteredSink {
 public:
  explicit EchoSink(Heard& heard) : heard_(heard) {}
  void Send(const log::LogRecord& record) override { Echo(record); }
  void Send(log::LogRecord&& record) override { Echo(record); }

 private:
  void Echo(const log::LogRecord& record) {
    heard_.Add(EncodeString(record.Message().to_string(), Encoding::UTF8));
  }
  Heard& heard_;
};

// Who meets the loss, in which order, and what the interface thread does
// meanwhile.
enum class Order {
  // The worker's connection is killed while the interface waits for window
  // events, holding nothing.
  kWorkerWhileTheInterfaceWaits,
  // The worker's connection is killed while the interface thread draws
  // (under the application's lock); once the ending has begun, the
  // interface's connection is killed too and the interface thread, still
  // drawing, meets the loss and is held.
  kWorkerThenTheInterfaceDrawing,
  // The interface's connection is killed while it draws: the interface
  // thread meets the loss first, under the application's lock.
  kTheInterfaceDrawing,
  // Work of the logic thread talks to the server on the worker's connection
  // (as the pasteboard's poll does) after that connection was killed: the
  // logic thread meets the loss first, in the middle of its work under the
  // application's lock, and never takes the closing queued for it.
  kTheLogicThreadsWork,
};

// What the threads of a case share.
struct Stage {
  explicit Stage(Order o) : order(o) {}

  const Order order;
  Heard heard;
  WindowSlot interface_window;
  WindowSlot worker_window;
  // The interface thread draws, under the application's lock.
  Latch drawing;
  // The interface's connection has been killed: its drawing talks to the
  // server again.
  Latch drawing_goes_on;
  // The worker's connection, which the logic thread's work uses in
  // kTheLogicThreadsWork (the worker then leaves it alone); set before
  // worker_window.
  Display* worker_display = nullptr;
  // The logic thread's work waits; the worker's connection has been killed.
  Latch logic_waits;
  Latch logic_goes_on;
};

// Draws as the dialog does, on the interface thread: a window of its own on
// a connection of its own (the toolkit's); in the cases where the loss meets
// it while it draws, the first frame talks to the server after the
// interface's connection was killed.
class InterfaceController final : public IController {
 public:
  explicit InterfaceController(Stage& stage) : stage_(stage), display_(XOpenDisplay(nullptr)) {
    if (!display_) {
      std::fprintf(stderr, "the interface could not connect\n");
      std::_Exit(101);
    }
    const ::Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 64, 64, 0, 0, 0);
    XSync(display_, False);
    stage_.interface_window.Set(window);
  }
  void Draw() override {
    if (stage_.order == Order::kWorkerWhileTheInterfaceWaits || stage_.order == Order::kTheLogicThreadsWork ||
        drawn_) {
      return;
    }
    drawn_ = true;
    stage_.drawing.Open();
    stage_.drawing_goes_on.Wait();
    XSync(display_, False);
  }

 private:
  Stage& stage_;
  Display* display_;
  bool drawn_ = false;
};

// Says when the ending has closed the session's network: the client network
// controller goes only then in this run.
class NetworkController final : public IController {
 public:
  ~NetworkController() override { std::fprintf(stderr, "the network controller is gone\n"); }
  void Draw() override {}
};

// Keeps a connection of its own, as the pasteboard's or the capture's
// thread does, and waits for its events.
[[noreturn]] void Work(Stage& stage) {
  pthread_setname_np(pthread_self(), "worker");
  const std::unique_ptr<os::x11::Connection> connection = os::x11::Connection::Open(std::string());
  if (!connection) {
    std::fprintf(stderr, "the worker could not connect\n");
    std::_Exit(101);
  }
  Display* display = connection->display();
  const ::Window window = XCreateSimpleWindow(display, connection->root(), 0, 0, 64, 64, 0, 0, 0);
  XSync(display, False);
  stage.worker_display = display;
  stage.worker_window.Set(window);
  if (stage.order == Order::kTheLogicThreadsWork) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  XEvent event;
  for (;;) XNextEvent(display, &event);
}

// The logic thread's work in kTheLogicThreadsWork: it talks to the server
// once the worker's connection was killed.
void LogicWork(Stage& stage) {
  pthread_setname_np(pthread_self(), "logic");
  stage.worker_window.Wait();
  stage.logic_waits.Open();
  stage.logic_goes_on.Wait();
  XSync(stage.worker_display, False);
  std::fprintf(stderr, "the logic thread's work went on\n");
}

// Another client, killing connections of the case in its order.
[[noreturn]] void Kill(Stage& stage) {
  pthread_setname_np(pthread_self(), "killer");
  Display* killer = XOpenDisplay(nullptr);
  if (!killer) {
    std::fprintf(stderr, "the killer could not connect\n");
    std::_Exit(101);
  }
  const auto kill = [killer](::Window window) {
    XKillClient(killer, window);
    XSync(killer, False);
  };
  const ::Window interface = stage.interface_window.Wait();
  const ::Window worker = stage.worker_window.Wait();
  switch (stage.order) {
    case Order::kWorkerWhileTheInterfaceWaits:
      kill(worker);
      break;
    case Order::kWorkerThenTheInterfaceDrawing:
      stage.drawing.Wait();
      kill(worker);
      stage.heard.WaitFor("DISPLAY LOST: ");
      kill(interface);
      stage.drawing_goes_on.Open();
      break;
    case Order::kTheInterfaceDrawing:
      stage.drawing.Wait();
      kill(interface);
      stage.drawing_goes_on.Open();
      break;
    case Order::kTheLogicThreadsWork:
      stage.logic_waits.Wait();
      kill(worker);
      stage.logic_goes_on.Open();
      break;
  }
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The child's whole run; ends the process.
[[noreturn]] void RunUntilTheDisplayIsLost(Order order) {
  pthread_setname_np(pthread_self(), "interface");
  // Stops with the process, and keeps none of its output.
  os::testing::XvfbServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "no X server: %s\n", server.error().c_str());
    std::_Exit(100);
  }
  ::setenv("DISPLAY", server.name().c_str(), 1);
  // Neither is freed: the process ends under them.
  auto* stage = new Stage(order);
  // The log's clock and settings of a test; every line goes to standard
  // error and to the stage.
  new log::testing::LogTestEnvironment();
  log::Logger::Instance().SetGlobalPipeline(std::make_shared<log::Pipeline>(std::make_unique<EchoSink>(stage->heard)),
                                            true);
  EndOnDisplayLoss();
  std::thread([stage] { Work(*stage); }).detach();
  std::thread([stage] { Kill(*stage); }).detach();

  static const ProgramOptionsData options;
  Application application(
      ApplicationConfiguration{true}, std::make_unique<testing::FakeGUIContext>(), informers::InfoDataStorage{},
      [stage](EventSystem& events, SafeQueue& queue, GUIContext& gui, informers::InfoDataStorage& info,
              CoContext& co) -> std::unique_ptr<IController> {
        ControllerCreators creators;
        creators.connection_dialog = [stage](AppContext&) { return std::make_unique<InterfaceController>(*stage); };
        creators.client_network = [](AppContext&) { return std::make_unique<NetworkController>(); };
        if (stage->order == Order::kTheLogicThreadsWork) queue.Emplace([stage] { LogicWork(*stage); });
        return std::make_unique<AppController>(events, queue, gui, info, co, options, std::move(creators));
      });
  application.Exec();
  std::fprintf(stderr, "the window loop returned\n");
  std::_Exit(102);
}

struct LossCase {
  const char* name;
  Order order;
  // The thread named as the one that met the loss first.
  const char* first;
  // Xlib's reason, as a pattern: a connection that meets its kill in a write
  // (a round trip after it went quiet) is told by the system's error, not as
  // a kill; none: "explicit kill or server shutdown".
  const char* reason = nullptr;
};

class DisplayLostTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(DisplayLostTest, TheClientClosesTheNetworkAndEndsWithItsStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const LossCase& c = GetParam();
  const std::string status = std::to_string(kDisplayLostExitStatus);
  EXPECT_EXIT(
      RunUntilTheDisplayIsLost(c.order), ::testing::ExitedWithCode(kDisplayLostExitStatus),
      ::testing::AllOf(
          // Which connection broke, on which thread, and Xlib's reason for it:
          // what is known, for a connection killed while the server stays too.
          ::testing::ContainsRegex(std::string(" DISPLAY LOST: the connection to the X server \":[0-9]+\" broke "
                                               "on thread \"") +
                                   c.first +
                                   "\" \\(Xlib: " + (c.reason ? c.reason : "explicit kill or server shutdown") +
                                   "\\)\\. The client ends the session "
                                   "and then itself with exit status " +
                                   status + "\n"),
          ::testing::HasSubstr("the network controller is gone\n"),
          ::testing::HasSubstr(" DISPLAY LOST: the session's network is closed\n"),
          // Nothing follows the status: the network did close.
          ::testing::HasSubstr(" DISPLAY LOST: the client ends now with exit status " + status + "\n")));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, DisplayLostTest,
    ::testing::Values(LossCase{"worker_while_the_interface_waits", Order::kWorkerWhileTheInterfaceWaits, "worker"},
                      LossCase{"worker_then_the_interface_drawing", Order::kWorkerThenTheInterfaceDrawing, "worker"},
                      LossCase{"the_interface_drawing", Order::kTheInterfaceDrawing, "interface"},
                      LossCase{"the_logic_threads_work", Order::kTheLogicThreadsWork, "logic",
                               "(explicit kill or server shutdown|fatal IO error [0-9]+ \\([^)]*\\))"}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace farhand
}  // namespace vuri
