#include "libs/fh-lib/implementation/remotecontrol/remote_control.h"

#include <algorithm>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "base/codecs/encoding.h"
#include "libs/os-layer/displays.h"
#include "libs/os-layer/input_injector.h"
#include "libs/os-layer/screen_capturer.h"

namespace vuri {
namespace farhand {
namespace remotecontrol {
// A name given as UTF-8, for log lines.
static std::wstring Wide(const std::string& utf8) { return DecodeString(utf8, Encoding::UTF8); }

void InitiatorDefault::AnswerDisplayManager(std::shared_ptr<DisplayManager> manager) {
  EventQueuer(mAppContext.queue, mAppContext.events).Emit<events::ReturnDisplayManager>(std::move(manager));
}

void InitiatorDefault::AnswerScreenCapturer(std::shared_ptr<ScreenCapturer> capturer) {
  EventQueuer(mAppContext.queue, mAppContext.events).Emit<events::ReturnScreenCapturer>(std::move(capturer));
}

void InitiatorDefault::AnswerEmulationInput(std::shared_ptr<EmulationInput> input) {
  EventQueuer(mAppContext.queue, mAppContext.events).Emit<events::ReturnEmulationInput>(std::move(input));
}

void InitiatorApple::ProvideDisplayManager() {
  AnswerDisplayManager(std::make_shared<DisplayManagerCocoa>(os::CreateDisplays()));
}

void InitiatorApple::ProvideScreenCapturer(const DisplayInfo& display) {
  AnswerScreenCapturer(std::make_shared<ScreenCapturerCocoa>(display, os::CreateScreenCapturer()));
}

void InitiatorApple::ProvideEmulationInput() {
  AnswerEmulationInput(std::make_shared<EmulationInputApple>(os::CreateInputInjector()));
}

std::vector<std::shared_ptr<InitiatorCreator>> CreatePlatformInitiatorCreators() {
  return {std::make_shared<InitiatorCreatorApple>()};
}

std::shared_ptr<InitiatorCreator> InitiatorFactory::SelectCreator(
    AppContext& context, const std::vector<std::shared_ptr<InitiatorCreator>>& creators) {
  if (creators.empty()) {
    FH_LOG(kError, L"Creators list is empty");
    return nullptr;
  }
  auto sorted = creators;
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a->GetPriority() < b->GetPriority(); });
  for (const auto& creator : sorted) {
    if (creator->IsSupported(context)) {
      FH_LOG(kInfo, L"Select initiator %1%", Wide(creator->GetName()));
      return creator;
    }
  }
  FH_LOG(kError, L"No suitable InitiatorCreator is found");
  return nullptr;
}

RemoteControl::RemoteControl(AppContext& context, std::unique_ptr<IInitiator>&& initiator)
    : mEventSystem(context.events), mSubscriptions(context.events), mInitiator(std::move(initiator)) {
  mSubscriptions
      .Connect<events::GetDisplayManager>(
          [this](const events::GetDisplayManager&) { mInitiator->ProvideDisplayManager(); })
      .Connect<events::GetScreenCapturer>(
          [this](const events::GetScreenCapturer& e) { mInitiator->ProvideScreenCapturer(e.display); })
      .Connect<events::GetEmulationInput>(
          [this](const events::GetEmulationInput&) { mInitiator->ProvideEmulationInput(); });
}

RemoteControl::~RemoteControl() {
  mInitiator.reset();
  mSubscriptions.DisconnectAll();
}

}  // namespace remotecontrol

RemoteControlController::RemoteControlController(AppContext& context)
    : RemoteControlController(context, remotecontrol::CreatePlatformInitiatorCreators()) {}

RemoteControlController::RemoteControlController(
    AppContext& context, std::vector<std::shared_ptr<remotecontrol::InitiatorCreator>> creators) {
  using remotecontrol::InitiatorFactory;
  if (creators.empty()) {
    FH_LOG(kError, L"There is no remote control initiators creators");
    return;
  }
  if (context.options.forced_capturer) {
    const std::wstring& forced = *context.options.forced_capturer;
    FH_LOG(kInfo, L"Forced capturer: %1%", forced);
    const std::string name = EncodeString(forced, Encoding::UTF8);
    creators.erase(std::remove_if(creators.begin(), creators.end(),
                                  [&](const auto& c) { return c->GetCapturerName() != name; }),
                   creators.end());
  }
  auto creator = InitiatorFactory::SelectCreator(context, creators);
  if (!creator) {
    FH_LOG(kError, L"No suitable initiator creator found");
    return;
  }
  auto initiator = creator->CreateInitiator(context);
  if (!initiator) {
    FH_LOG(kError, L"Unable to create initiator by %1%", remotecontrol::Wide(creator->GetName()));
    return;
  }
  mStreamEncodingController = std::make_unique<StreamEncodingController>(context);
  mEmulationInputController = std::make_unique<EmulationInputController>(context);
  mRemoteControl = std::make_unique<remotecontrol::RemoteControl>(context, std::move(initiator));
}

RemoteControlController::~RemoteControlController() {
  mEmulationInputController.reset();
  mStreamEncodingController.reset();
  mRemoteControl.reset();
}

}  // namespace farhand
}  // namespace vuri
