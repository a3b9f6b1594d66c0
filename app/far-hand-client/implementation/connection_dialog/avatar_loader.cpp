#include "app/far-hand-client/implementation/connection_dialog/avatar_loader.h"

#include <algorithm>
#include <atomic>

#include "app/far-hand-client/implementation/events/event_system.h"
#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/devices-generic/net/resource_requester.h"

namespace vuri {
namespace farhand {
namespace {

std::uint32_t BigEndian16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 8) | b[at + 1];
}
std::uint32_t BigEndian32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (BigEndian16(b, at) << 16) | BigEndian16(b, at + 2);
}

bool IsStartOfFrame(std::uint8_t marker) {
  // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> PeekPictureSize(const std::vector<std::uint8_t>& b) {
  static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() >= 24 && std::equal(kPng, kPng + 8, b.begin())) {
    if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return std::nullopt;
    return std::make_pair(BigEndian32(b, 16), BigEndian32(b, 20));
  }
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    const std::uint32_t length = BigEndian16(b, at + 2);
    if (length < 2) return std::nullopt;
    if (IsStartOfFrame(marker)) {
      if (at + 9 > b.size()) return std::nullopt;
      return std::make_pair(BigEndian16(b, at + 7), BigEndian16(b, at + 5));
    }
    at += 2 + length;
  }
  return std::nullopt;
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
  std::optional<ImageInfo> picture = ImageDecoder().Decode(std::move(*bytes));
  if (picture && (picture->mWidth != size->first || picture->mHeight != size->second)) return std::nullopt;
  return picture;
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
