#include "libs/fh-lib/implementation/remotecontrol/video_encoder_openh264.h"

#include <algorithm>
#include <cstring>

#include <libyuv/convert.h>
#include <wels/codec_api.h>

#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {

std::int32_t DefaultEncoderThreads(std::uint32_t pixels, unsigned hardware_threads) {
  if (pixels >= 2073600 && hardware_threads > 8) return 8;
  if (pixels > 1228800 && hardware_threads > 5) return 3;
  if (pixels > 307200 && hardware_threads > 2) return 2;
  return 1;
}

std::uint64_t DefaultBitrate(std::uint32_t pixels) { return pixels <= 2073599 ? 2ull * pixels : 4147200ull; }

void FillOpenH264Parameters(const VideoEncoderCreateInfo& info, SEncParamExt& param) {
  const int threads = info.mThreadCount > 0 ? info.mThreadCount : 1;
  param.iUsageType = CAMERA_VIDEO_REAL_TIME;
  param.iPicWidth = static_cast<int>(info.mWidth);
  param.iPicHeight = static_cast<int>(info.mHeight);
  param.fMaxFrameRate = static_cast<float>(info.mFps);
  param.iRCMode = RC_BITRATE_MODE;
  param.iTargetBitrate = static_cast<int>(std::min<std::uint64_t>(info.mBitrate, 0x7fffffff));
  param.iMaxBitrate = param.iTargetBitrate;
  param.iTemporalLayerNum = 1;
  param.iSpatialLayerNum = 1;
  param.uiIntraPeriod = static_cast<unsigned>(info.mIntraPeriod > 0 ? info.mIntraPeriod : 0);
  param.eSpsPpsIdStrategy = CONSTANT_ID;
  param.bPrefixNalAddingCtrl = false;
  param.iEntropyCodingModeFlag = 0;
  param.bEnableFrameSkip = true;    // skip frames to hold the bit rate
  param.iLoopFilterDisableIdc = 0;  // loop filter on
  param.bEnableDenoise = false;
  // Screen content is mostly still: background detection lets unchanged
  // blocks be skipped early, which saves more time than it costs.
  param.bEnableBackgroundDetection = true;
  param.bEnableAdaptiveQuant = true;
  param.bEnableLongTermReference = false;
  // The cheapest search, and one reference frame: a desktop's motion is a
  // window or a scrolled text moving since the last frame.
  param.iComplexityMode = LOW_COMPLEXITY;
  param.iNumRefFrame = 1;
  // The scene-change analysis takes about 6 % of a 1080p frame's
  // time and changes nothing in the stream here: a window covering the
  // screen is coded as a predicted frame of intra blocks either way, and the
  // rate control holds the bit rate by itself.
  param.bEnableSceneChangeDetect = false;
  param.iMultipleThreadIdc = static_cast<unsigned short>(threads);
  SSpatialLayerConfig& layer = param.sSpatialLayers[0];
  layer.iVideoWidth = param.iPicWidth;
  layer.iVideoHeight = param.iPicHeight;
  layer.fFrameRate = param.fMaxFrameRate;
  layer.iSpatialBitrate = param.iTargetBitrate;
  layer.iMaxSpatialBitrate = param.iMaxBitrate;
  layer.sSliceArgument.uiSliceMode = threads > 1 ? SM_FIXEDSLCNUM_SLICE : SM_SINGLE_SLICE;
  layer.sSliceArgument.uiSliceNum = static_cast<unsigned>(threads);
}

VideoEncoderOpenH264::VideoEncoderOpenH264(const VideoEncoderCreateInfo& info, SteadyClock& clock)
    : mInfo(info), mClock(clock), mStart(clock.Now()) {}

VideoEncoderOpenH264::~VideoEncoderOpenH264() {
  if (mEncoder) {
    mEncoder->Uninitialize();
    WelsDestroySVCEncoder(mEncoder);
  }
}

std::unique_ptr<VideoEncoderOpenH264> VideoEncoderOpenH264::Create(const VideoEncoderCreateInfo& info,
                                                                   SteadyClock& clock) {
  // I420 needs even sizes; the display records are even already.
  if (info.mWidth == 0 || info.mHeight == 0 || info.mWidth % 2 || info.mHeight % 2 || info.mWidth > 16384 ||
      info.mHeight > 16384 || info.mFps <= 0) {
    FH_LOG(kError, L"Could not allocate codec context");
    return nullptr;
  }
  std::unique_ptr<VideoEncoderOpenH264> encoder(new VideoEncoderOpenH264(info, clock));
  if (WelsCreateSVCEncoder(&encoder->mEncoder) != 0 || !encoder->mEncoder) {
    encoder->mEncoder = nullptr;
    FH_LOG(kError, L"Could not find suitable codec: libopenh264");
    return nullptr;
  }
  int trace = info.mDebug ? WELS_LOG_INFO : WELS_LOG_QUIET;
  encoder->mEncoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &trace);

  SEncParamExt param;
  encoder->mEncoder->GetDefaultParams(&param);
  FillOpenH264Parameters(info, param);
  if (encoder->mEncoder->InitializeExt(&param) != cmResultSuccess) {
    FH_LOG(kError, L"Could not open codec");
    return nullptr;
  }
  int format = videoFormatI420;
  encoder->mEncoder->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
  encoder->mI420.resize(info.mWidth * info.mHeight * 3 / 2);
  return encoder;
}

bool VideoEncoderOpenH264::EncodeFrame(const Image& image, VideoPacket& packet) {
  const int width = static_cast<int>(mInfo.mWidth);
  const int height = static_cast<int>(mInfo.mHeight);
  if (image.mWidth != mInfo.mWidth || image.mHeight != mInfo.mHeight ||
      image.mData.size() < std::size_t{image.mWidth} * image.mHeight * 4) {
    FH_LOG(kError, L"Could not convert image format from BGRX TO YUV420P");
    return false;
  }
  std::uint8_t* y = mI420.data();
  std::uint8_t* u = y + std::size_t(width) * height;
  std::uint8_t* v = u + std::size_t(width / 2) * (height / 2);
  if (libyuv::ARGBToI420(image.mData.data(), width * 4, y, width, u, width / 2, v, width / 2, width, height) != 0) {
    FH_LOG(kError, L"Could not convert image format from BGRX TO YUV420P");
    return false;
  }

  SSourcePicture picture;
  std::memset(&picture, 0, sizeof(picture));
  picture.iColorFormat = videoFormatI420;
  picture.iPicWidth = width;
  picture.iPicHeight = height;
  picture.iStride[0] = width;
  picture.iStride[1] = picture.iStride[2] = width / 2;
  picture.pData[0] = y;
  picture.pData[1] = u;
  picture.pData[2] = v;
  picture.uiTimeStamp =
      std::chrono::duration_cast<std::chrono::milliseconds>(mClock.Now() - mStart).count();

  if (mForceIntra.exchange(false)) {
    FH_LOG(kError, L"FORCE INTRA FRAME");
    mEncoder->ForceIntraFrame(true);
  }
  SFrameBSInfo info;
  std::memset(&info, 0, sizeof(info));
  if (mEncoder->EncodeFrame(&picture, &info) != cmResultSuccess) return false;
  if (info.eFrameType == videoFrameTypeSkip || info.eFrameType == videoFrameTypeInvalid) return false;

  std::size_t total = 0;
  for (int i = 0; i < info.iLayerNum; ++i) {
    for (int n = 0; n < info.sLayerInfo[i].iNalCount; ++n) total += info.sLayerInfo[i].pNalLengthInByte[n];
  }
  if (total == 0) return false;
  packet.resize(total);
  std::size_t at = 0;
  for (int i = 0; i < info.iLayerNum; ++i) {
    std::size_t size = 0;
    for (int n = 0; n < info.sLayerInfo[i].iNalCount; ++n) size += info.sLayerInfo[i].pNalLengthInByte[n];
    std::memcpy(packet.data() + at, info.sLayerInfo[i].pBsBuf, size);
    at += size;
  }
  return true;
}

}  // namespace farhand
}  // namespace vuri
