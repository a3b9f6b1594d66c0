#include "libs/fh-lib/implementation/files/processing_sync.h"

#include <tuple>

namespace vuri {
namespace farhand {
namespace files {

std::optional<std::reference_wrapper<ProcessingSync::Processing>> ProcessingSync::RegisterNew(std::uint64_t num) {
  auto [it, inserted] = mProcessings.emplace(std::piecewise_construct, std::forward_as_tuple(num), std::tuple<>());
  if (!inserted) return std::nullopt;
  return std::ref(it->second);
}

bool ProcessingSync::Wait(std::uint64_t num) {
  Processing* record = nullptr;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mStopped) return false;
    auto it = mProcessings.find(num);
    if (it != mProcessings.end()) {
      record = &it->second;
    } else {
      auto created = RegisterNew(num);
      if (!created) return false;
      record = &created->get();
    }
  }
  {
    std::unique_lock<std::mutex> lock(record->mMutex);
    record->mCondition.wait(lock, [record] { return record->mReady; });
    record->mReady = false;
  }
  std::lock_guard<std::mutex> lock(mMutex);
  return !mStopped;
}

void ProcessingSync::Sync(std::uint64_t num) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (mStopped) return;
  auto it = mProcessings.find(num);
  Processing* record = nullptr;
  if (it != mProcessings.end()) {
    record = &it->second;
  } else {
    auto created = RegisterNew(num);
    if (!created) return;
    record = &created->get();
  }
  {
    std::lock_guard<std::mutex> record_lock(record->mMutex);
    record->mReady = true;
  }
  record->mCondition.notify_one();
}

void ProcessingSync::Stop() {
  std::lock_guard<std::mutex> lock(mMutex);
  mStopped = true;
  for (auto& [num, record] : mProcessings) {
    {
      std::lock_guard<std::mutex> record_lock(record.mMutex);
      record.mReady = true;
    }
    record.mCondition.notify_one();
  }
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
