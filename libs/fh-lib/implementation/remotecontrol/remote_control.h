#pragma once

// Who makes the platform products of a session, and how they are handed
// out.
//
// RemoteControlController, made by the root controller for each connected
// session, picks an initiator creator (honouring the "forced_capturer"
// option), asks it for an initiator, and makes the stream encoding
// controller, the emulation input controller and the broker RemoteControl.
// The broker answers the GetDisplayManager, GetScreenCapturer and
// GetEmulationInput requests by asking its initiator, which queues the
// matching Return event: answers always arrive later on the logic thread.
// Each request makes a new product; nothing is cached.
//
// On this platform the only creator is InitiatorCreatorApple ("apple"),
// whose initiator makes its products over the platform layer's X11 backend
// (the server of $DISPLAY). Everything here runs on the logic thread.

#include <memory>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/fh-lib/implementation/remotecontrol/emulation_input_controller.h"
#include "libs/fh-lib/implementation/remotecontrol/stream_encoding_controller.h"

namespace vuri {
namespace farhand {
namespace remotecontrol {

class IInitiator {
 public:
  virtual ~IInitiator() = default;
  virtual void ProvideDisplayManager() = 0;
  virtual void ProvideScreenCapturer(const DisplayInfo& display) = 0;
  virtual void ProvideEmulationInput() = 0;
};

// Answers through queued events of the context's event system.
class InitiatorDefault : public IInitiator {
 protected:
  explicit InitiatorDefault(AppContext& context) : mAppContext(context) {}
  void AnswerDisplayManager(std::shared_ptr<DisplayManager> manager);
  void AnswerScreenCapturer(std::shared_ptr<ScreenCapturer> capturer);
  void AnswerEmulationInput(std::shared_ptr<EmulationInput> input);

  AppContext& mAppContext;
};

class InitiatorApple final : public InitiatorDefault {
 public:
  explicit InitiatorApple(AppContext& context) : InitiatorDefault(context) {}
  void ProvideDisplayManager() override;
  void ProvideScreenCapturer(const DisplayInfo& display) override;
  void ProvideEmulationInput() override;
};

class InitiatorCreator {
 public:
  virtual ~InitiatorCreator() = default;
  virtual std::string GetName() const = 0;
  // Compared with the "forced_capturer" option.
  virtual std::string GetCapturerName() const = 0;
  // Smaller values are tried first.
  virtual int GetPriority() const = 0;
  virtual bool IsSupported(AppContext& context) const = 0;
  // Null on failure.
  virtual std::unique_ptr<IInitiator> CreateInitiator(AppContext& context) const = 0;
};

class InitiatorCreatorApple final : public InitiatorCreator {
 public:
  std::string GetName() const override { return "InitiatorCreatorApple"; }
  std::string GetCapturerName() const override { return "apple"; }
  int GetPriority() const override { return 1; }
  bool IsSupported(AppContext&) const override { return true; }
  std::unique_ptr<IInitiator> CreateInitiator(AppContext& context) const override {
    return std::make_unique<InitiatorApple>(context);
  }
};

// The creators this platform offers, in registration order.
std::vector<std::shared_ptr<InitiatorCreator>> CreatePlatformInitiatorCreators();

class InitiatorFactory {
 public:
  // The supported creator of the lowest priority; null when there is none.
  // The caller's list is left as it is.
  static std::shared_ptr<InitiatorCreator> SelectCreator(
      AppContext& context, const std::vector<std::shared_ptr<InitiatorCreator>>& creators);
};

// The broker: serves the three request events with its initiator.
class RemoteControl {
 public:
  RemoteControl(AppContext& context, std::unique_ptr<IInitiator>&& initiator);
  // Destroys the initiator first, then drops the subscriptions.
  ~RemoteControl();

 private:
  EventSystem& mEventSystem;
  EventSubscriptionList mSubscriptions;
  std::unique_ptr<IInitiator> mInitiator;
};

}  // namespace remotecontrol

class RemoteControlController final : public IController {
 public:
  // `creators`: the platform's (CreatePlatformInitiatorCreators) unless a
  // test gives its own. With no usable creator the controller stays empty:
  // no stream and no input emulation for the session.
  explicit RemoteControlController(AppContext& context);
  RemoteControlController(AppContext& context, std::vector<std::shared_ptr<remotecontrol::InitiatorCreator>> creators);
  // Destroys the input controller (its held keys are released), then the
  // stream controller (its threads stop), then the broker.
  ~RemoteControlController() override;

  void Draw() override {}

 private:
  std::unique_ptr<remotecontrol::RemoteControl> mRemoteControl;
  std::unique_ptr<StreamEncodingController> mStreamEncodingController;
  std::unique_ptr<EmulationInputController> mEmulationInputController;
};

}  // namespace farhand
}  // namespace vuri
