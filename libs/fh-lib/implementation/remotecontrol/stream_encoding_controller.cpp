#include "libs/fh-lib/implementation/remotecontrol/stream_encoding_controller.h"

#include "app/far-hand-client/implementation/events/event_queuer.h"

namespace vuri {
namespace farhand {

StreamEncodingController::StreamEncodingController(AppContext& context, StreamEnvironment environment)
    : mAppContext(context),
      mEventSystem(context.events),
      mEnvironment(std::move(environment)),
      mSubscriptions(context.events) {
  if (!mEnvironment.clock) mEnvironment.clock = &RealSteadyClock();
  mEventSystem.DisableLog<Events::StreamEncoding::PacketEncoded>();
  // The selection is listened for from the start: one that comes before the
  // display list waits for it instead of reaching nobody.
  mSubscriptions.Connect(&StreamEncodingController::OnReturnDisplayManager, this)
      .Connect(&StreamEncodingController::OnReturnScreenCapturer, this)
      .Connect(&StreamEncodingController::OnSelectActiveDisplay, this);
  // The window of this platform reports no display changes; a change raised
  // by anyone else asks for a fresh display manager.
  mSubscriptions.Connect(
      &EventSystem::Forward<remotecontrol::events::GetDisplayManager, Events::System::DisplayChangeEvent>,
      &mEventSystem);
  // Queued: the broker that answers is made after this controller.
  EventQueuer(context.queue, context.events).Emit<remotecontrol::events::GetDisplayManager>();
}

StreamEncodingController::~StreamEncodingController() {
  StopThreads();
  mScreenCapturer.reset();
  mEncoderPolicy.reset();
  mCapturerPolicy.reset();
  mSubscriptions.DisconnectAll();
}

void StreamEncodingController::OnReturnDisplayManager(const remotecontrol::events::ReturnDisplayManager& event) {
  OnGetDisplayManager(event.manager);
}

void StreamEncodingController::OnReturnScreenCapturer(const remotecontrol::events::ReturnScreenCapturer& event) {
  OnGetScreenCapturer(event.capturer);
}

void StreamEncodingController::OnGetDisplayManager(const std::shared_ptr<remotecontrol::DisplayManager>& manager) {
  if (!manager) {
    FH_LOG(kError, L"Get empty display manager");
    return;
  }
  mDisplayManager = manager;
  mDisplays = mDisplayManager->EnumerateDisplays();
  if (mDisplays.empty()) {
    FH_LOG(kError, L"There is no displays, enumerated by display manager");
    return;
  }
  // Subscribed once: a second enumeration must not deliver each message twice.
  if (!mStreamHandlersSubscribed) {
    mSubscriptions.Connect(&StreamEncodingController::OnVirtualDesktopChange, this)
        .Connect(&StreamEncodingController::OnKeyframeRequest, this);
    mStreamHandlersSubscribed = true;
  }
  mEventSystem.Emit<Events::StreamEncoding::DisplayConfigurationChanged>(
      static_cast<std::uint32_t>(mDisplays.size()), 0u);
  if (mPendingSelection) {
    const std::uint32_t index = *mPendingSelection;
    mPendingSelection.reset();
    if (index < mDisplays.size()) {
      SelectDisplay(index);
    } else {
      FH_LOG(kError, L"Selected display %1% is out of range, there are %2% displays", index, mDisplays.size());
    }
  }
}

void StreamEncodingController::SelectDisplay(std::uint32_t index) {
  mActiveDisplay = mDisplays.at(index);
  mActivePosition = index;
  StopThreads();
  mScreenCapturer.reset();
  mEventSystem.Emit<remotecontrol::events::GetScreenCapturer>(mActiveDisplay);
}

void StreamEncodingController::OnGetScreenCapturer(const std::shared_ptr<remotecontrol::ScreenCapturer>& capturer) {
  if (!capturer) {
    FH_LOG(kError, L"Get empty screen capturer");
    return;
  }
  // A second answer without a selection in between: the capture thread must
  // never outlive the capturer it points to.
  StopThreads();
  mFrameSlot.Reset();
  mScreenCapturer = capturer;
  mCapturerPolicy = std::make_shared<CapturerThreadPolicy>(mAppContext, mFrameSlot, mScreenCapturer.get(),
                                                           *mEnvironment.clock);
  mEncoderPolicy =
      std::make_shared<EncoderThreadPolicy>(mAppContext, mFrameSlot, mActiveDisplay, mEnvironment.encoder);
  mCapturerThread = std::make_unique<threading::ControlledThread>(L"CapturerThread", mCapturerPolicy);
  mEncoderThread = std::make_unique<threading::ControlledThread>(L"EncoderThread", mEncoderPolicy);
  mEventSystem.Emit<Events::StreamEncoding::StreamUpdated>(mActiveDisplay);
  mCapturerThread->Start();
  mEncoderThread->Start();
}

void StreamEncodingController::StopThreads() {
  mCapturerThread.reset();
  mEncoderThread.reset();
}

void StreamEncodingController::OnSelectActiveDisplay(const Messages::Streaming::SelectActiveDisplay& message) {
  if (!mStreamHandlersSubscribed) {
    mPendingSelection = message.mIndex;
    return;
  }
  SelectDisplay(message.mIndex);
}

void StreamEncodingController::OnKeyframeRequest(const Messages::Streaming::RtpKeyframeRequest&) {
  if (mEncoderPolicy) mEncoderPolicy->RequestKeyFrame();
}

void StreamEncodingController::OnVirtualDesktopChange(const Events::SessionEvents::VirtualDesktopChangeEvent&) {
  // Re-selects by list position, the same numbering the operator selects by;
  // nothing to restart before the first selection.
  if (mActivePosition) SelectDisplay(*mActivePosition);
}

}  // namespace farhand
}  // namespace vuri
