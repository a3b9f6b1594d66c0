#include "app/far-hand-client/implementation/app/application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/far-hand-client/implementation/app/app_controller.h"
#include "app/far-hand-client/implementation/app/logic_thread_policy.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/app_events.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "app/far-hand-client/implementation/testing/wait_until.h"
#include "libs/quillet/quillet/co_context.h"

namespace vuri {
namespace farhand {
namespace {

using namespace std::chrono_literals;

// A root controller whose constructor gets the run's objects; the test acts
// through them from its own thread.
struct Probe {
  std::promise<EventQueuer> queuer;
  std::atomic<int> draws{0};
};

class ProbeController final : public IController {
 public:
  ProbeController(EventSystem& events, SafeQueue& queue, Probe& probe) : probe_(probe), subs_(events) {
    subs_.Connect(&EventSystem::Forward<Events::System::Exit, Events::UIEvents::ShouldQuit>, &events);
    probe.queuer.set_value(EventQueuer(queue, events));
  }
  void Draw() override { ++probe_.draws; }

 private:
  Probe& probe_;
  EventSubscriptionList subs_;
};

std::unique_ptr<Application> MakeApp(testing::FakeGUIContext*& gui, Application::MakeControllerFunctionType factory,
                                     bool wait = true) {
  auto context = std::make_unique<testing::FakeGUIContext>();
  gui = context.get();
  return std::make_unique<Application>(ApplicationConfiguration{wait}, std::move(context), informers::InfoDataStorage{},
                                       std::move(factory));
}

Application::MakeControllerFunctionType ProbeFactory(Probe& probe) {
  return [&probe](EventSystem& e, SafeQueue& q, GUIContext&, informers::InfoDataStorage&, CoContext&) {
    return std::unique_ptr<IController>(new ProbeController(e, q, probe));
  };
}

TEST(ApplicationTest, AQuitRequestEndsTheRunInEitherMode) {
  for (bool wait : {true, false}) {
    testing::LogCapture log;
    Probe probe;
    testing::FakeGUIContext* gui = nullptr;
    auto app = MakeApp(gui, ProbeFactory(probe), wait);
    auto result = std::async(std::launch::async, [&] { return app->Exec(); });
    auto queuer = probe.queuer.get_future();
    ASSERT_EQ(queuer.wait_for(5s), std::future_status::ready);
    // The first frame comes at once, without any window event.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (probe.draws == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_GE(probe.draws, 1);
    queuer.get().Emit<Events::UIEvents::ShouldQuit>();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready) << log.Dump();
    EXPECT_EQ(result.get(), 0);
    EXPECT_TRUE(log.Has(L"EXITING THE APPLICATION"));
    EXPECT_FALSE(log.Has(L"RedrawUiEvent"));  // muted
  }
}

TEST(ApplicationTest, ClosingTheWindowStopsTheWaitingLogicThread) {
  testing::LogCapture log;
  Probe probe;
  testing::FakeGUIContext* gui = nullptr;
  auto app = MakeApp(gui, ProbeFactory(probe));
  auto result = std::async(std::launch::async, [&] { return app->Exec(); });
  ASSERT_EQ(probe.queuer.get_future().wait_for(5s), std::future_status::ready);
  // Let the logic thread reach its wait on the empty queue.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!log.Has(L"[LogicThread] thread MAIN") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  gui->window.RequestClose();
  ASSERT_EQ(result.wait_for(2s), std::future_status::ready) << log.Dump();
  EXPECT_EQ(result.get(), 0);
  EXPECT_TRUE(log.Has(L"[LogicThread] thread STOP end"));
}

TEST(ApplicationTest, TheHostWindowIsClearedAndPresentedOnlyWhileShown) {
  struct Case {
    const char* name;
    bool shown;
  };
  const Case cases[] = {{"hidden, as it stays in the client", false}, {"shown", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture log;
    Probe probe;
    testing::FakeGUIContext* gui = nullptr;
    auto app = MakeApp(gui, ProbeFactory(probe), /*wait=*/false);
    if (c.shown) gui->window.Show();
    auto result = std::async(std::launch::async, [&] { return app->Exec(); });
    auto queuer = probe.queuer.get_future();
    ASSERT_EQ(queuer.wait_for(60s), std::future_status::ready);
    ASSERT_TRUE(testing::WaitUntil([&] { return probe.draws >= 3; }, 120s));
    queuer.get().Emit<Events::UIEvents::ShouldQuit>();
    ASSERT_EQ(result.wait_for(60s), std::future_status::ready) << log.Dump();
    EXPECT_EQ(result.get(), 0);
    if (c.shown) {
      EXPECT_GE(gui->device.clears, 3);
      EXPECT_GE(gui->device.frames, 3);
    } else {
      EXPECT_EQ(gui->device.clears, 0);
      EXPECT_EQ(gui->device.frames, 0);
    }
  }
}

TEST(ApplicationTest, NoRootControllerEndsWithOne) {
  struct Case {
    const char* name;
    Application::MakeControllerFunctionType factory;
  };
  const Case cases[] = {
      {"empty result",
       [](EventSystem&, SafeQueue&, GUIContext&, informers::InfoDataStorage&, CoContext&) {
         return std::unique_ptr<IController>();
       }},
      {"throws",
       [](EventSystem&, SafeQueue&, GUIContext&, informers::InfoDataStorage&, CoContext&)
           -> std::unique_ptr<IController> { throw std::runtime_error("controller failed"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture log;
    testing::FakeGUIContext* gui = nullptr;
    auto app = MakeApp(gui, c.factory);
    EXPECT_EQ(app->Exec(), 1);
    EXPECT_TRUE(log.Has(L"Could not instantiate main app controller"));
    EXPECT_FALSE(log.Has(L"LogicThread"));
    EXPECT_EQ(gui->device.frames, 0);
  }
}

// The logic thread's batches, driven directly.
class LogicThreadPolicyTest : public ::testing::Test {
 protected:
  struct NullController : IController {
    void Draw() override {}
  };
  testing::LogCapture log;
  EventSystem events;
  SafeQueue queue;
  std::mutex app_mutex;
  NullController root;
};

TEST_F(LogicThreadPolicyTest, ClosureFailuresAreLoggedAndTheBatchGoesOn) {
  LogicThreadPolicy policy(root, app_mutex, events, queue);
  std::vector<int> ran;
  queue.Emplace([&] { ran.push_back(1); });
  queue.Emplace([&]() -> void { throw std::runtime_error("closure failed"); });
  queue.Emplace([&]() -> void { throw 3; });
  queue.Emplace(std::function<void()>());
  std::atomic<bool> batch_done{false};
  queue.Emplace([&] {
    ran.push_back(5);
    batch_done = true;
  });
  // The batch runs; then the policy waits, and a closure queued after the
  // batch ends the wait.
  std::thread late([&] {
    while (!batch_done) std::this_thread::sleep_for(1ms);
    queue.Emplace([] {});
  });
  EXPECT_FALSE(policy.ThreadMain());
  late.join();
  EXPECT_EQ(ran, (std::vector<int>{1, 5}));
  EXPECT_TRUE(log.Has(L"Исключение при обработке очереди: closure failed"));
  EXPECT_EQ(log.Count(L"Неизвестное исключение"), 1);
  EXPECT_EQ(log.Count(L"Исключение при обработке очереди"), 2);  // the empty closure too
}

TEST_F(LogicThreadPolicyTest, ExitEndsAfterTheBatchAndAStopRequestEndsTheWait) {
  LogicThreadPolicy policy(root, app_mutex, events, queue);
  std::vector<int> ran;
  queue.Emplace([&] { events.Emit<Events::System::Exit>(); });
  queue.Emplace([&] { ran.push_back(2); });
  EXPECT_TRUE(policy.ThreadMain());
  EXPECT_EQ(ran, (std::vector<int>{2}));
  EXPECT_TRUE(policy.ExitRequested());
  EXPECT_TRUE(log.Has(L"EXITING THE APPLICATION"));

  LogicThreadPolicy waiting(root, app_mutex, events, queue);
  std::thread stopper([&] {
    std::this_thread::sleep_for(10ms);
    waiting.ThreadStopRequest(0);
  });
  EXPECT_FALSE(waiting.ThreadMain());  // returns instead of sleeping for good
  stopper.join();
}

// The root controller's switches, with recording controllers.
class AppControllerTest : public ::testing::Test {
 protected:
  struct Recorder : IController {
    Recorder(std::vector<std::string>& t, std::string n) : trace(t), name(std::move(n)) {
      trace.push_back("make " + name);
    }
    ~Recorder() override { trace.push_back("drop " + name); }
    void Draw() override { trace.push_back("draw " + name); }
    std::vector<std::string>& trace;
    std::string name;
  };
  ControllerCreators::Creator Make(const char* name) {
    return [this, name](AppContext&) { return std::make_unique<Recorder>(trace, name); };
  }
  void RunQueued() {
    for (auto& c : queue.TakeAll()) c();
  }

  testing::LogCapture log;
  EventSystem events;
  SafeQueue queue;
  testing::FakeGUIContext gui;
  informers::InfoDataStorage info;
  CoContext co;
  ProgramOptionsData options;
  std::vector<std::string> trace;
};

TEST_F(AppControllerTest, SwitchesHappenInQueuedClosuresInOrder) {
  ControllerCreators creators{Make("dialog"), Make("network"), Make("session"), Make("cursor"),
                              Make("remote"), Make("clipboard"), Make("files")};
  auto root = std::make_unique<AppController>(events, queue, gui, info, co, options, creators);
  EXPECT_EQ(trace, (std::vector<std::string>{"make dialog", "make network", "make session"}));
  trace.clear();
  root->Draw();
  EXPECT_EQ(trace, (std::vector<std::string>{"draw dialog", "draw network"}));
  trace.clear();

  events.Emit<Events::Network::Connected>();
  EXPECT_TRUE(trace.empty());  // not inside the emission
  RunQueued();
  EXPECT_EQ(trace, (std::vector<std::string>{"make cursor", "make remote", "make clipboard", "make files"}));
  trace.clear();
  events.Emit<Events::Network::Connected>();
  RunQueued();
  EXPECT_EQ(trace, (std::vector<std::string>{"make cursor", "drop cursor", "make remote", "drop remote",
                                             "make clipboard", "drop clipboard", "make files", "drop files"}));
  trace.clear();

  events.Emit<Events::UIEvents::DisconnectClicked>();
  events.Emit<Events::Network::StopConnection>();
  RunQueued();
  EXPECT_EQ(trace, (std::vector<std::string>{"drop remote", "drop clipboard", "drop files", "drop cursor"}));
  EXPECT_EQ(log.Count(L"Setting Application to Initial state"), 2);

  bool exited = false;
  events.GetList<Events::System::Exit>().Connect([&](const Events::System::Exit&) { exited = true; });
  events.Emit<Events::UIEvents::ShouldQuit>();
  EXPECT_TRUE(exited);

  events.Emit<Events::Network::Connected>();
  RunQueued();
  trace.clear();
  root.reset();
  EXPECT_EQ(trace, (std::vector<std::string>{"drop session", "drop cursor", "drop files", "drop clipboard",
                                             "drop remote", "drop network", "drop dialog"}));
  EXPECT_EQ(events.GetList<Events::Network::Connected>().Size(), 0u);
  EXPECT_EQ(events.GetList<Events::UIEvents::ShouldQuit>().Size(), 0u);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
