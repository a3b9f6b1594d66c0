#include "libs/fh-lib/implementation/clipboard/clipboard_apple_utils.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/encoding.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_text.h"

namespace vuri {
namespace farhand {
namespace clipboard {
namespace {

}  // namespace

struct ClipboardAppleUtils::KeeperState {
  struct DelayedWriteRequest {
    std::string type;  // an owned copy of the requested type
    std::uint64_t serial = 0;
  };

  // Guards everything below; the keeper's wait releases it.
  std::mutex mRequestMutex;
  std::condition_variable mDataWritten;
  std::optional<DelayedWriteRequest> mDelayedWrite;
  std::uint64_t mLastSerial = 0;
  std::uint64_t mAnsweredSerial = 0;
  bool mAnsweredOk = false;
  bool mClosing = false;
  RequestCallback mRequestCallback;

  // The keeper: records the request, calls the callback and waits.
  bool Keep(const std::string& type) {
    std::unique_lock<std::mutex> lock(mRequestMutex);
    std::uint64_t serial = 0;
    if (!MakeDataRequest(type, serial)) return false;
    return WaitDataResponce(lock, serial);
  }
  bool MakeDataRequest(const std::string& type, std::uint64_t& serial);
  bool WaitDataResponce(std::unique_lock<std::mutex>& lock, std::uint64_t serial);
};

ClipboardAppleUtils::ClipboardAppleUtils(std::unique_ptr<os::Pasteboard> pasteboard, RequestCallback callback)
    : mPasteboard(std::move(pasteboard)), mState(std::make_shared<KeeperState>()) {
  mState->mRequestCallback = std::move(callback);
  if (!mPasteboard) FH_LOG(kError, L"The system clipboard cannot be reached");
}

ClipboardAppleUtils::~ClipboardAppleUtils() {
  RequestCallback callback;
  {
    std::lock_guard<std::mutex> lock(mState->mRequestMutex);
    mState->mClosing = true;
    callback.swap(mState->mRequestCallback);
    mState->mDataWritten.notify_all();
  }
  ClearPasteboard();
  mPasteboard.reset();
}

void ClipboardAppleUtils::ClearPasteboard() {
  if (!mPasteboard) {
    FH_LOG(kError, L"PasteboardClear() error %1%", -1);
    return;
  }
  mPasteboard->Clear();
}

bool ClipboardAppleUtils::Synchronize() {
  if (!mPasteboard) return false;
  const std::uint64_t count = mPasteboard->ChangeCount();
  const bool modified = !mSeenChangeCount || *mSeenChangeCount != count;
  mSeenChangeCount = count;
  return modified;
}

std::optional<std::vector<std::string>> ClipboardAppleUtils::GetFlavours() {
  std::optional<std::vector<std::string>> offered;
  if (mPasteboard) offered = mPasteboard->Types();
  if (!offered || offered->empty()) {
    FH_LOG(kError, L"PasteboardGetItemCount() err %1%", mPasteboard ? 0 : -1);
  } else {
    FH_LOG(kDebug, L"Get %1% count of array", static_cast<std::uint64_t>(offered->size()));
  }
  std::set<std::string> types;
  if (offered) {
    for (const auto& type : *offered) {
      if (type.empty()) continue;
      if (types.insert(type).second) FH_LOG(kDebug, L"Read mime %1%", Wide(type));
    }
  }
  if (types.empty()) {
    FH_LOG(kError, L"No standart mime types is found in pasteboard");
    return std::nullopt;
  }
  return std::vector<std::string>(types.begin(), types.end());
}

std::optional<std::vector<std::uint8_t>> ClipboardAppleUtils::GetFlavourData(const std::string& type) {
  if (!mPasteboard || type.empty()) {
    FH_LOG(kError, L"Unable to get UTTI for mime type %1%", Wide(type));
    return std::nullopt;
  }
  auto data = mPasteboard->Data(type);
  if (!data) {
    FH_LOG(kError, L"PasteboardCopyItemFlavorData error");
    return std::nullopt;
  }
  FH_LOG(kTrace, L"Copy pasteboard data");
  if (data->empty()) return std::nullopt;
  return data;
}

void ClipboardAppleUtils::SetFlavours(const std::vector<std::string>& types) {
  FH_LOG(kTrace, L"Write falvours");
  if (!mPasteboard) {
    FH_LOG(kError, L"PasteboardSetPromiseKeeper() error %1%", -1);
    return;
  }
  for (const auto& type : types) FH_LOG(kTrace, L"Write flavour for mime %1%", Wide(type));
  auto keeper = [state = mState](const std::string& type) { return state->Keep(type); };
  if (!mPasteboard->Offer(types, std::move(keeper))) {
    FH_LOG(kError, L"PasteboardSetPromiseKeeper() error %1%", 1);
  }
}

bool ClipboardAppleUtils::PromiseKeeper(const std::string& type) { return mState->Keep(type); }

bool ClipboardAppleUtils::KeeperState::MakeDataRequest(const std::string& type, std::uint64_t& serial) {
  if (mClosing) return false;
  FH_LOG(kTrace, L"Get promise handler request for flavour %1%", Wide(type));
  if (type.empty()) {
    FH_LOG(kError, L"Unable to find mime");
    return false;
  }
  FH_LOG(kTrace, L"Make request data for mime %1%", Wide(type));
  serial = ++mLastSerial;
  mDelayedWrite = DelayedWriteRequest{type, serial};
  if (mRequestCallback) mRequestCallback(type);
  return true;
}

bool ClipboardAppleUtils::KeeperState::WaitDataResponce(std::unique_lock<std::mutex>& lock, std::uint64_t serial) {
  FH_LOG(kTrace, L"Wait write data on promise handler");
  // A predicate wait: data put before the wait began are not missed, and a
  // spurious wake-up does not count as data.
  const bool answered =
      mDataWritten.wait_for(lock, kDataWait, [&] { return mClosing || mAnsweredSerial >= serial; });
  if (answered && mAnsweredSerial == serial) {
    if (!mAnsweredOk) return false;
    FH_LOG(kTrace, L"Data was written on promise handler");
    return true;
  }
  if (!answered) FH_LOG(kWarning, L"Write data on promise handler timeout!");
  return false;
}

void ClipboardAppleUtils::SetData(const std::string& type, const std::vector<std::uint8_t>& data) {
  KeeperState& state = *mState;
  std::lock_guard<std::mutex> lock(state.mRequestMutex);
  FH_LOG(kTrace, L"Write data");
  if (!state.mDelayedWrite) {
    FH_LOG(kError, L"Error, there is no delayed write data");
    return;
  }
  if (state.mDelayedWrite->type != type) {
    FH_LOG(kError, L"Data for type %1% do not answer the request for %2%, dropped", Wide(type),
           Wide(state.mDelayedWrite->type));
    return;
  }
  const KeeperState::DelayedWriteRequest request = std::move(*state.mDelayedWrite);
  state.mDelayedWrite.reset();
  const bool put = mPasteboard && mPasteboard->Put(request.type, data);
  if (!put) FH_LOG(kError, L"PasteboardPutItemFlavor err %1%", 1);
  state.mAnsweredSerial = request.serial;
  state.mAnsweredOk = put;
  state.mDataWritten.notify_all();
}

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
