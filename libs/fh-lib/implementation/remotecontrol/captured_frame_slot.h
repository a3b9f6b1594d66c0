#pragma once

// The one-frame hand-over point between the capture thread and the encoder
// thread of one stream. The capture thread publishes, the encoder thread
// takes; a frame published before the previous one was taken replaces it, so
// the encoder is never more than one frame behind.
//
// Pixel buffers go round instead of being made anew for every frame: the
// encoder hands a frame back after encoding it, a replaced frame is kept too,
// and the capture thread captures into the kept one (one spare at most; an
// older spare is freed). Every member is used only under mMutex; the
// condition is notified after the mutex is released.

#include <condition_variable>
#include <mutex>

#include "libs/fh-lib/implementation/messages/screen_records.h"

namespace vuri {
namespace farhand {

struct CapturedFrameSlot {
  bool mReady = false;
  std::condition_variable mCondition;
  Image mImage;
  Image mSpare;  // a frame already encoded or dropped, for the next capture
  std::mutex mMutex;

  // Capture thread: leaves `image` for the encoder and wakes it. A frame the
  // encoder has not taken becomes the spare.
  void Publish(Image&& image) {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      if (!mImage.mData.empty()) mSpare = std::move(mImage);
      mImage = std::move(image);
      mReady = true;
    }
    mCondition.notify_one();
  }

  // Encoder thread: waits for a frame or a stop request and takes what the
  // slot holds (an empty image after a stop request on an empty slot).
  Image Take() {
    std::unique_lock<std::mutex> lock(mMutex);
    mCondition.wait(lock, [this] { return mReady; });
    mReady = false;
    Image taken = std::move(mImage);
    mImage = Image();
    return taken;
  }

  // Capture thread: the spare frame to capture into (its contents are stale),
  // or an empty image when there is none.
  Image TakeSpare() {
    std::lock_guard<std::mutex> lock(mMutex);
    Image spare = std::move(mSpare);
    mSpare = Image();
    return spare;
  }

  // Either thread: keeps a frame that is no longer needed as the spare.
  void Recycle(Image&& image) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSpare = std::move(image);
  }

  // Empties the slot for a new stream (no thread waits on it then).
  void Reset() {
    std::lock_guard<std::mutex> lock(mMutex);
    mReady = false;
    mImage = Image();
    mSpare = Image();
  }

  // Any thread: lets a waiting Take return.
  void WakeTaker() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mReady = true;
    }
    mCondition.notify_one();
  }
};

}  // namespace farhand
}  // namespace vuri
