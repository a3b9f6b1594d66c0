#include "app/far-hand-client/implementation/app/application.h"

#include <mutex>

#include "app/far-hand-client/implementation/app/display_lost.h"
#include "app/far-hand-client/implementation/app/logic_thread_policy.h"
#include "app/far-hand-client/implementation/app/main_dispatch_queue.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/app_events.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/informers/collectors.h"
#include "app/far-hand-client/implementation/threading/controlled_thread.h"
#include "libs/os-layer/display_loss.h"
#include "libs/quillet/quillet/co_context.h"

namespace vuri {
namespace farhand {
namespace {

// Runs the main thread's queued tasks; a failing task is logged and the
// rest still run.
void DrainMainDispatchQueue() {
  for (int round = 0; round < 16; ++round) {
    try {
      MainDispatchQueue().Drain();
      return;
    } catch (const std::exception& e) {
      FH_LOG(kError, L"Main thread task failed: %1%", ExceptionText(e));
    } catch (...) {
      FH_LOG(kError, L"Main thread task failed");
    }
  }
}

}  // namespace

std::unique_ptr<GUIContext> GuiContextBuilder::Create(std::vector<GUIContextBackend> candidates) {
  if (info_.forced_rendering_type) {
    FH_LOG(kInfo, L"Forced backends with rendering type : %1%", *info_.forced_rendering_type);
    std::vector<GUIContextBackend> kept;
    for (const auto& c : candidates) {
      if (c.rendering_type == *info_.forced_rendering_type) kept.push_back(c);
    }
    candidates.swap(kept);
  }
  if (candidates.size() == 1) {
    FH_LOG(kInfo, L"Only one rendering backend is supported. Trying to create it.");
    return creator_(info_, candidates.front());
  }
  // No adapter (or no record of adapters): software rendering only.
  const informers::GPUInfoData* gpu = nullptr;
  for (const auto& record : storage_) {
    gpu = dynamic_cast<const informers::GPUInfoData*>(record.get());
    if (gpu) break;
  }
  if (!gpu || gpu->mGpus.empty()) {
    FH_LOG(kInfo, L"GPUs not found, hardware rendering type will be disabled");
    std::vector<GUIContextBackend> kept;
    for (const auto& c : candidates) {
      if (c.rendering_type == 0) kept.push_back(c);
    }
    candidates.swap(kept);
  }
  for (const auto& c : candidates) {
    if (auto context = creator_(info_, c)) return context;
  }
  return nullptr;
}

std::unique_ptr<Application> Application::Create(ApplicationCreateInfo&& info, MakeControllerFunctionType factory) {
  informers::InfoDataStorage storage = informers::CollectInfoData(informers::DefaultArrayInitializer().Initialize());
  storage.push_back(std::make_unique<informers::AppVersionInfoData>(info.version));
  if (info.revision) storage.push_back(std::make_unique<informers::RevisionInfoData>(*info.revision));
  FH_LOG(kInfo, L"%1%", informers::InfoDataStorageToString(storage));
  const std::vector<GUIContextBackend> backends = GetGuiContextBackends();
  if (backends.empty()) {
    FH_LOG(kError, L"Graphics Backends not found");
    return nullptr;
  }
  std::unique_ptr<GUIContext> gui = GuiContextBuilder(info.gui, storage).Create(backends);
  if (!gui) {
    FH_LOG(kError, L"Could not create imgui render context");
    return nullptr;
  }
  return std::make_unique<Application>(info.configuration, std::move(gui), std::move(storage), std::move(factory));
}

Application::Application(const ApplicationConfiguration& configuration, std::unique_ptr<GUIContext> gui,
                         informers::InfoDataStorage&& storage, MakeControllerFunctionType factory)
    : configuration_(configuration), gui_(std::move(gui)), factory_(std::move(factory)), storage_(std::move(storage)) {
  FH_LOG(kInfo, L"Application initialized with event handling mode : %1%",
         configuration_.wait_events ? L"waiting" : L"polling");
}

Application::~Application() {
  while (!storage_.empty()) storage_.pop_back();
  factory_ = nullptr;
  gui_.reset();
}

std::int32_t Application::Exec() {
  try {
    return Run();
  } catch (const std::exception& e) {
    FH_LOG(kError, L"Application run failed: %1%", ExceptionText(e));
  } catch (...) {
    FH_LOG(kError, L"Application run failed");
  }
  return 1;
}

std::int32_t Application::Run() {
  Window& window = gui_->GetWindow();
  GraphicsDevice& device = gui_->GetGraphicsDevice();

  // Declared in creation order; destroyed in reverse after the logic
  // thread has been joined.
  EventSystem events;
  SafeQueue queue;
  EventSubscriptionList subscriptions(events);
  CoContext co_context;
  events.DisableLog<Events::System::RedrawUiEvent>();

  std::unique_ptr<IController> root;
  try {
    root = factory_ ? factory_(events, queue, *gui_, storage_, co_context) : nullptr;
  } catch (const std::exception& e) {
    FH_LOG(kError, L"Main app controller failed: %1%", ExceptionText(e));
  } catch (...) {
  }
  if (!root) {
    FH_LOG(kError, L"Could not instantiate main app controller");
    return 1;
  }

  const float clear_colour[4] = {0.45f, 0.55f, 0.60f, 1.00f};
  std::mutex app_mutex;
  const LogicLockForLoss loss_lock(app_mutex);
  auto policy = std::make_shared<LogicThreadPolicy>(*root, app_mutex, events, queue);
  LogicThreadPolicy& logic = *policy;
  threading::ControlledThread logic_thread(L"LogicThread", std::move(policy));

  if (configuration_.wait_events) {
    window.PostEmptyEvent();
    subscriptions.Connect<Events::System::RedrawUiEvent>(
        [&window](const Events::System::RedrawUiEvent&) { window.PostEmptyEvent(); });
  }
  SetMainDispatchWake([&window] { window.PostEmptyEvent(); });
  logic_thread.Start();

  while (logic_thread.IsEnabled() && !logic.ExitRequested()) {
    if (configuration_.wait_events) {
      window.WaitEvents();
    } else {
      window.PollEvents();
    }
    DrainMainDispatchQueue();
    gui_->NewFrame();
    {
      // Drawing may talk to the X server. When its loss stops this thread
      // here, the lock is let go of: the ending closes the session's network
      // in work queued for the logic thread, which runs under this lock.
      std::unique_lock<std::mutex> lock(app_mutex);
      const os::DisplayLoss::LetGoOnLoss let_go(lock);
      root->Draw();
    }
    gui_->Render();
    // The host window has a frame of its own only while it is shown; the
    // interface windows are drawn into their platform windows either way.
    const bool host_visible = window.IsVisible();
    if (host_visible) device.Clear(clear_colour);
    gui_->RenderDrawData();
    if (host_visible) device.Present();
    if (window.ShouldClose()) break;
  }
  // The logic thread object stops and joins before the root controller
  // and the rest of the run go.
  logic_thread.Stop();
  // Tasks queued by the controllers' destruction (key releases) still run.
  DrainMainDispatchQueue();
  SetMainDispatchWake({});
  return 0;
}

}  // namespace farhand
}  // namespace vuri
