#include "app/far-hand-client/implementation/app/app_controller.h"

#include <atomic>
#include <memory>

#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/app_events.h"

namespace vuri {
namespace farhand {
namespace {

std::unique_ptr<IController> Make(const ControllerCreators::Creator& creator, AppContext& context) {
  return creator ? creator(context) : nullptr;
}

}  // namespace

AppController::AppController(EventSystem& events, SafeQueue& queue, GUIContext& gui,
                             informers::InfoDataStorage& info, CoContext& co_context,
                             const ProgramOptionsData& options, ControllerCreators creators)
    : context_{events, queue, gui, info, options, co_context},
      subscriptions_(events),
      creators_(std::move(creators)),
      network_closer_([this](std::function<void()> done) {
        // Queued for the logic thread; the ending runs it itself when that
        // thread cannot (display_lost.h): whoever comes second does nothing.
        auto taken = std::make_shared<std::atomic<bool>>(false);
        std::function<void()> work = [this, taken, done = std::move(done)] {
          if (taken->exchange(true)) return;
          CloseNetworkForDisplayLoss();
          done();
        };
        context_.queue.Emplace(work);
        return work;
      }) {
  auto init = [this](const auto&) { SwitchToInitState(); };
  subscriptions_.Connect<Events::UIEvents::UpdateRegistration>(init)
      .Connect<Events::UIEvents::DisconnectClicked>(init)
      .Connect(&AppController::OnConnected, this)
      .Connect<Events::Network::StopConnection>(init)
      .Connect<Events::Network::Reconnect>(init)
      .Connect(&EventSystem::Forward<Events::System::Exit, Events::UIEvents::ShouldQuit>, &events);
  draw_list_ = {&connection_dialog_, &client_network_, &clipboard_, &file_processor_, &remote_control_,
                &mouse_cursor_};
  try {
    connection_dialog_ = Make(creators_.connection_dialog, context_);
    client_network_ = Make(creators_.client_network, context_);
    session_events_ = Make(creators_.session_events, context_);
  } catch (...) {
    session_events_.reset();
    client_network_.reset();
    connection_dialog_.reset();
    throw;
  }
}

AppController::~AppController() {
  session_events_.reset();
  mouse_cursor_.reset();
  file_processor_.reset();
  clipboard_.reset();
  remote_control_.reset();
  client_network_.reset();
  connection_dialog_.reset();
  draw_list_.clear();
}

void AppController::Draw() {
  for (std::unique_ptr<IController>* slot : draw_list_) {
    if (*slot) (*slot)->Draw();
  }
}

void AppController::SwitchToInitState() {
  FH_LOG(kInfo, L"EMPLACE SWITCH TO INIT STATE");
  context_.queue.Emplace([this] {
    FH_LOG(kTrace, L"Setting Application to Initial state");
    for (std::unique_ptr<IController>* slot : {&remote_control_, &clipboard_, &file_processor_, &mouse_cursor_}) {
      std::unique_ptr<IController> old = std::move(*slot);
      old.reset();
    }
  });
}

void AppController::CloseNetworkForDisplayLoss() {
  FH_LOG(kInfo, L"Closing the client network: the display went away");
  std::unique_ptr<IController> network = std::move(client_network_);
  network.reset();
}

void AppController::OnConnected(const Events::Network::Connected& event) {
  FH_LOG(kInfo, L"EMPLACE SWITCH TO CONNECTED STATE");
  context_.queue.Emplace([this, event] {
    static_cast<void>(event);
    FH_LOG(kTrace, L"Setting Application to Connected state");
    const std::pair<std::unique_ptr<IController>*, const ControllerCreators::Creator*> order[] = {
        {&mouse_cursor_, &creators_.mouse_cursor},
        {&remote_control_, &creators_.remote_control},
        {&clipboard_, &creators_.clipboard},
        {&file_processor_, &creators_.file_processor}};
    for (const auto& [slot, creator] : order) {
      std::unique_ptr<IController> fresh = Make(*creator, context_);
      std::unique_ptr<IController> old = std::move(*slot);
      *slot = std::move(fresh);
      old.reset();
    }
  });
}

}  // namespace farhand
}  // namespace vuri
