#include "libs/fh-lib/implementation/files/free_space_checker.h"

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/fh-lib/implementation/files/fs_helpers.h"

namespace vuri {
namespace farhand {
namespace files {

FreeSpaceChecker::FreeSpaceChecker(FreeSpaceSource source)
    : mSource(source ? std::move(source) : FreeSpaceSource(&FSQuery::FreeSpace)) {}

FreeSpaceCheckerImpl* FreeSpaceChecker::GetChecker(const std::string& path) {
  const auto folder = FSQuery::GetFirstExistentDir(path);
  if (!folder) {
    FH_LOG(kError, L"Unable to find existent dir in path %1%", U8(path));
    return nullptr;
  }
  const auto id = get_fs_id(*folder);
  if (!id) {
    FH_LOG(kError, L"Unable to get FS id for %1%", U8(*folder));
    return nullptr;
  }
  FH_LOG(kDebug, L"For path %1% get fs id %2%", U8(*folder), *id);
  auto it = mCheckers.find(*id);
  if (it != mCheckers.end()) return &it->second;
  const std::uint64_t free = mSource(path);
  FH_LOG(kDebug, L"For path %1% get %2% free space", U8(path), free);
  auto [inserted, ok] = mCheckers.emplace(*id, FreeSpaceCheckerImpl(free));
  if (!ok) {
    FH_LOG(kError, L"Error add new checker");
    return nullptr;
  }
  return &inserted->second;
}

bool FreeSpaceChecker::HasSpace(const std::string& path, std::uint64_t size) {
  FreeSpaceCheckerImpl* checker = GetChecker(path);
  return checker && checker->HasSpace(size);
}

void FreeSpaceChecker::Reserve(const std::string& path, std::uint64_t size) {
  if (FreeSpaceCheckerImpl* checker = GetChecker(path)) checker->Reserve(size);
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
