#pragma once

// The screen stream of one connected session.
//
// Asks for the display manager, enumerates the displays, tells the operator
// their number (DisplayConfigurationChanged) and waits for the operator's
// SelectActiveDisplay. A selection that arrives before the displays are known
// (the operator may select as soon as the session connects, while the display
// manager is still on its way) is kept and taken right after the
// announcement; of several such selections the last counts. A selection
// stops the running stream and asks for a capturer of the chosen display; when the capturer arrives the controller
// announces the display (StreamUpdated) and starts the "CapturerThread" and
// then the "EncoderThread", which meet at the frame slot. Key-frame
// requests reach the encoder through its policy.
//
// Owned by the remote-control controller; everything here runs on the logic
// thread. The platform products come through the remotecontrol::events
// request and answer events. Shutdown order everywhere: capture thread
// first, encoder thread second, then the capturer.

#include <memory>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/threading/controlled_thread.h"
#include "libs/fh-lib/implementation/messages/peer_messages.h"
#include "libs/fh-lib/implementation/remotecontrol/capturer_thread_policy.h"
#include "libs/fh-lib/implementation/remotecontrol/display_manager.h"
#include "libs/fh-lib/implementation/remotecontrol/encoder_thread_policy.h"

namespace vuri {
namespace farhand {

// What the stream's worker threads stand on; tests replace the clock and
// the encoder.
struct StreamEnvironment {
  SteadyClock* clock = nullptr;  // null: the real steady clock
  EncoderEnvironment encoder;
};

class StreamEncodingController final : public IController {
 public:
  explicit StreamEncodingController(AppContext& context, StreamEnvironment environment = {});
  ~StreamEncodingController() override;

  void Draw() override {}

  void OnGetDisplayManager(const std::shared_ptr<remotecontrol::DisplayManager>& manager);
  void OnGetScreenCapturer(const std::shared_ptr<remotecontrol::ScreenCapturer>& capturer);
  // Throws std::out_of_range for an index past the display list; the running
  // stream is then untouched.
  void SelectDisplay(std::uint32_t index);
  void StopThreads();

 private:
  void OnReturnDisplayManager(const remotecontrol::events::ReturnDisplayManager& event);
  void OnReturnScreenCapturer(const remotecontrol::events::ReturnScreenCapturer& event);
  void OnSelectActiveDisplay(const Messages::Streaming::SelectActiveDisplay& message);
  void OnKeyframeRequest(const Messages::Streaming::RtpKeyframeRequest& message);
  void OnVirtualDesktopChange(const Events::SessionEvents::VirtualDesktopChangeEvent& event);

  AppContext& mAppContext;
  EventSystem& mEventSystem;
  StreamEnvironment mEnvironment;
  EventSubscriptionList mSubscriptions;
  CapturedFrameSlot mFrameSlot;
  std::shared_ptr<CapturerThreadPolicy> mCapturerPolicy;
  std::shared_ptr<EncoderThreadPolicy> mEncoderPolicy;
  std::unique_ptr<threading::ControlledThread> mCapturerThread;
  std::unique_ptr<threading::ControlledThread> mEncoderThread;
  std::shared_ptr<remotecontrol::DisplayManager> mDisplayManager;
  std::shared_ptr<remotecontrol::ScreenCapturer> mScreenCapturer;
  std::vector<remotecontrol::DisplayInfo> mDisplays;
  remotecontrol::DisplayInfo mActiveDisplay;
  // Position of the active display in mDisplays; none before a selection.
  std::optional<std::uint32_t> mActivePosition;
  bool mStreamHandlersSubscribed = false;
  // The operator's latest selection while no display is known yet.
  std::optional<std::uint32_t> mPendingSelection;
};

}  // namespace farhand
}  // namespace vuri
