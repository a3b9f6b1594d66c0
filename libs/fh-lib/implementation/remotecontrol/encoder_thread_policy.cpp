#include "libs/fh-lib/implementation/remotecontrol/encoder_thread_policy.h"

#include <thread>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "libs/fh-lib/implementation/remotecontrol/capturer_thread_policy.h"
#include "libs/fh-lib/implementation/remotecontrol/video_encoder_openh264.h"

namespace vuri {
namespace farhand {

EncoderThreadPolicy::EncoderThreadPolicy(AppContext& context, CapturedFrameSlot& slot, DisplayInfo display,
                                         EncoderEnvironment environment)
    : mAppContext(context), mFrameSlot(slot), mDisplay(std::move(display)), mEnvironment(std::move(environment)) {
  if (!mEnvironment.factory) {
    mEnvironment.factory = [](const VideoEncoderCreateInfo& info) -> std::unique_ptr<VideoEncoder> {
      return VideoEncoderOpenH264::Create(info);
    };
  }
  if (mEnvironment.hardware_threads == 0) mEnvironment.hardware_threads = std::thread::hardware_concurrency();
}

EncoderThreadPolicy::~EncoderThreadPolicy() = default;

void EncoderThreadPolicy::ThreadStopRequest(std::uint64_t) {
  mStopRequested = true;
  {
    std::lock_guard<std::mutex> lock(mPauseMutex);
  }
  mPauseCondition.notify_all();
  mFrameSlot.WakeTaker();
}

VideoEncoderCreateInfo EncoderThreadPolicy::Settings() const {
  const ProgramOptionsData& options = mAppContext.options;
  VideoEncoderCreateInfo info;
  info.mIntraPeriod = 250;
  info.mWidth = mDisplay.mWidth;
  info.mHeight = mDisplay.mHeight;
  info.mDebug = options.debug;
  const std::uint32_t pixels = mDisplay.mWidth * mDisplay.mHeight;
  info.mThreadCount = options.threads && *options.threads > 0
                          ? *options.threads
                          : DefaultEncoderThreads(pixels, mEnvironment.hardware_threads);
  info.mBitrate = options.bitrate ? *options.bitrate : DefaultBitrate(pixels);
  info.mFps = StreamFps(options);
  return info;
}

bool EncoderThreadPolicy::ThreadOnBeforeMain() {
  const VideoEncoderCreateInfo info = Settings();
  if (!mFailureLogged) {
    FH_LOG(kInfo,
           L"Encoder settings:\nWidth: %1%\nHeight: %2%\nThreadCount: %3%\nBitrate: %4%\nFps: %5%\nIntraPeriod: "
           L"%6%\nDebug: %7%\n",
           info.mWidth, info.mHeight, info.mThreadCount, info.mBitrate, info.mFps, info.mIntraPeriod,
           std::wstring(info.mDebug ? L"true" : L"false"));
  }
  mEncoder = nullptr;
  mEncoderOwner = mEnvironment.factory(info);
  if (mEncoderOwner) {
    mEncoder = mEncoderOwner.get();
    mFailureLogged = false;
    return true;
  }
  if (!mFailureLogged) {
    FH_LOG(kError, L"Could not instantiate video encoder");
    mFailureLogged = true;
  }
  std::unique_lock<std::mutex> lock(mPauseMutex);
  mPauseCondition.wait_for(lock, mEnvironment.retry_pause, [this] { return mStopRequested.load(); });
  return false;
}

bool EncoderThreadPolicy::ThreadMain() {
  if (mStopRequested) return false;
  Image image = mFrameSlot.Take();
  if (mStopRequested || image.mData.empty()) {
    // The stream has stopped (the stop request wakes the take, with or
    // without a frame): nothing more is converted or encoded.
    if (!image.mData.empty()) mFrameSlot.Recycle(std::move(image));
    return false;
  }
  VideoPacket packet;
  if (mEncoderOwner->EncodeFrame(image, packet)) {
    EventQueuer(mAppContext.queue, mAppContext.events)
        .Emit<Events::StreamEncoding::PacketEncoded>(std::move(packet));
  }
  if (!image.mData.empty()) mFrameSlot.Recycle(std::move(image));
  return false;
}

void EncoderThreadPolicy::ThreadError(const std::exception* error) {
  FH_LOG(kError, L"Encoder thread error : %1%", error ? ExceptionText(*error) : std::wstring(L"null"));
}

void EncoderThreadPolicy::RequestKeyFrame() {
  if (VideoEncoder* encoder = mEncoder.load()) encoder->RequestKeyFrame();
}

}  // namespace farhand
}  // namespace vuri
