#pragma once

// Fetching of the pictures on users' cards, away from the logic thread.
// Each Load runs on a thread of its own: the address must be http or https,
// the download is bounded by time-outs and a byte cap, and the picture is
// decoded only when its header declares a size within the side cap. The
// result (the picture, or nothing on any failure) goes to the caller's
// callback on that thread; the callback must only queue work.
//
// Destruction waits for every running load: the bounds above keep that wait
// short.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "libs/devices-generic/codecs/image_decoder.h"
#include "libs/devices-generic/net/http_downloader.h"

namespace vuri {
namespace farhand {

struct AvatarLimits {
  communication::DownloadLimits mDownload{std::chrono::milliseconds(5000), std::chrono::milliseconds(15000),
                                          4u << 20};
  // Widest and highest picture that is decoded.
  std::uint32_t mMaxSide = 1024;
};

// Width and height as a PNG or JPEG header declares them
// (ImageDecoder::ReadHeader); nothing for other data or a header that breaks
// off.
std::optional<std::pair<std::uint32_t, std::uint32_t>> PeekPictureSize(const std::vector<std::uint8_t>& bytes);

// The whole fetch on the calling thread: split, scheme check, download,
// size check, decode of the format the size check read, within the side
// cap. Nothing on any failure (logged).
std::optional<ImageInfo> FetchAvatar(const std::string& address, const AvatarLimits& limits);

class AvatarLoader {
 public:
  using Done = std::function<void(std::optional<ImageInfo>)>;

  explicit AvatarLoader(AvatarLimits limits = AvatarLimits()) : mLimits(limits) {}
  AvatarLoader(const AvatarLoader&) = delete;
  AvatarLoader& operator=(const AvatarLoader&) = delete;
  ~AvatarLoader();

  // Starts fetching `address`; `done` is called once with the result, on the
  // load's own thread. Called on one thread (the logic thread).
  void Load(std::string address, Done done);

 private:
  struct Job {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  void ReapFinished();

  AvatarLimits mLimits;
  std::vector<Job> mJobs;
};

}  // namespace farhand
}  // namespace vuri
