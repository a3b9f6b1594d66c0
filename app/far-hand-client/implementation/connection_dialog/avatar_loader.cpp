#include "app/far-hand-client/implementation/connection_dialog/avatar_loader.h"

#include <atomic>

#include "app/far-hand-client/implementation/events/event_system.h"
#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/devices-generic/net/resource_requester.h"

namespace vuri {
namespace farhand {

std::optional<std::pair<std::uint32_t, std::uint32_t>> PeekPictureSize(const std::vector<std::uint8_t>& bytes) {
  const auto header = ImageDecoder().ReadHeader(bytes);
  if (!header) return std::nullopt;
  return std::make_pair(header->mWidth, header->mHeight);
}

std::optional<ImageInfo> FetchAvatar(const std::string& address, const AvatarLimits& limits) {
  const UrlParts parts = ParseUrl(address);
  const auto scheme = parts.GetScheme();
  const auto path = parts.GetPath();
  if (!scheme || !parts.GetHost() || !path || (*scheme != "http" && *scheme != "https")) {
    FH_LOG(kWarning, L"Avatar address is not an http(s) address: ignored");
    return std::nullopt;
  }
  VuriResourceRequester requester(*scheme, *parts.GetHost(), *path, limits.mDownload);
  std::optional<std::vector<std::uint8_t>> bytes = requester.GetResourceData(*path);
  if (!bytes) return std::nullopt;
  const auto size = PeekPictureSize(*bytes);
  if (!size || size->first == 0 || size->second == 0 || size->first > limits.mMaxSide ||
      size->second > limits.mMaxSide) {
    FH_LOG(kWarning, L"Avatar image refused: not a PNG or JPEG picture of at most %1% pixels per side",
           limits.mMaxSide);
    return std::nullopt;
  }
  // The decoder recognises the format as the peek did and keeps to the cap
  // itself, whatever the rest of the file holds.
  return ImageDecoder().Decode(std::move(*bytes), limits.mMaxSide);
}

AvatarLoader::~AvatarLoader() {
  for (Job& job : mJobs) {
    if (job.thread.joinable()) job.thread.join();
  }
}

void AvatarLoader::ReapFinished() {
  for (auto it = mJobs.begin(); it != mJobs.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = mJobs.erase(it);
    } else {
      ++it;
    }
  }
}

void AvatarLoader::Load(std::string address, Done done) {
  ReapFinished();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([limits = mLimits, address = std::move(address), done = std::move(done), finished] {
    std::optional<ImageInfo> picture;
    try {
      picture = FetchAvatar(address, limits);
    } catch (const std::exception& e) {
      FH_LOG(kWarning, L"Could not download avatar image! %1%", ExceptionText(e));
    }
    done(std::move(picture));
    finished->store(true);
  });
  mJobs.push_back(Job{std::move(thread), std::move(finished)});
}

}  // namespace farhand
}  // namespace vuri
