#pragma once

// The receiving half of file transfer. FileReceiverController lives while a
// session is connected. It takes the peer's RECEIVING events, chooses each
// sending session's destination folder, checks the free space of each file
// list, feeds the workers "FileListReceiver" and "FileDataReceiver", answers
// START_SENDING per list (after the overwrite question when a target
// exists), finishes sessions, and resets receiving (CANCEL_RECEIVING) when
// the user cancels, space runs out, a worker fails or the last session is
// done. Between a reset and the peer's SENDING_CANCELLED, sessions, lists
// and chunks are dropped.
//
// Logic thread only; the workers meet it through two queues, the shared
// writer storage and queued events.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_model.h"
#include "app/far-hand-client/implementation/threading/controlled_thread.h"
#include "libs/devices-generic/codecs/compression.h"
#include "libs/fh-lib/implementation/files/free_space_checker.h"
#include "libs/fh-lib/implementation/files/receiving_pipeline.h"

namespace vuri {
namespace farhand {
namespace files {

class FileReceiverSessions {
 public:
  struct Entry {
    std::string mFolder;
    bool mAutoOpen = false;
  };
  void AddSession(std::uint64_t id, const std::string& folder, bool need_auto_open);
  std::optional<Entry> GetSession(std::uint64_t id) const;
  void RemoveSession(std::uint64_t id) { mSessions.erase(id); }
  bool IsEmpty() const { return mSessions.empty(); }

 private:
  std::map<std::uint64_t, Entry> mSessions;
};

// The platform services the controller needs, replaceable in tests.
struct ReceiverPlatform {
  // The folder of the file manager's front window, when there is one.
  std::function<std::optional<std::string>()> explore_directory;
  // Shows a folder in the file manager.
  std::function<void(const std::string&)> open_folder;
  // Free bytes at a path (FSQuery::FreeSpace when empty).
  FreeSpaceChecker::FreeSpaceSource free_space;
};

class FileReceiverController : public IController, public IReceivingControl {
 public:
  FileReceiverController(AppContext& context, std::unique_ptr<ICompression>&& compression,
                         const std::string& download_dir, ReceiverPlatform platform = {});
  FileReceiverController(EventSystem& events, SafeQueue& queue, std::unique_ptr<ICompression>&& compression,
                         const std::string& download_dir, ReceiverPlatform platform = {});
  ~FileReceiverController() override;
  void Draw() override {}

  std::pair<std::string, bool> SelectDownloadDir(TargetFileDirectory target);
  void RequestRemoteFiles(TargetFileDirectory target);
  void StartSession(std::uint64_t session_id, TargetFileDirectory target);
  void AcceptOverwrite() override;
  void ContinueReceiving();
  void ResetReceiving() override;
  void GetFilesList(std::vector<FileInfo>&& files, std::uint64_t total_size, std::uint64_t session_id);
  void GetFileDataChunk(FileDataChunk&& chunk);
  std::optional<std::string> ExploreDirectory() const;
  void OpenBaseDownloadDirectory();
  void SetPreselectedDir(const std::string& folder);

 private:
  void InitReceiving();
  void OpenFolder(const std::string& folder);

  void OnMessage(const events::FileCopyMessage<Direction::RECEIVING>& e);
  void OnSession(const events::FileSendingSession<Direction::RECEIVING>& e);
  void OnList(const events::FilesList<Direction::RECEIVING>& e);
  void OnChunk(const events::FileDataChunk<Direction::RECEIVING>& e);
  void OnFilesAdded(const events::FilesAdded& e);
  void OnDownloadFinished(const events::DownloadFinished& e);
  void OnNotEnoughSpace(const events::NotEnoughSpace& e);
  void OnNotifyDownloadFinished(const events::NotifyDownloadFinished& e);
  void OnReceivingFailed(const events::ReceivingFailed& e);

  EventSubscriptionList mSubscriptions;
  EventQueuer mQueuer;
  EventSystem& mEvents;
  std::unique_ptr<ICompression> mCompression;
  std::string mDownloadDir;
  ReceiverPlatform mPlatform;
  std::optional<std::pair<std::string, bool>> mPreselectedDir;
  bool mOverwriteAccepted = false;
  bool mReceivingRefused = false;
  std::unique_ptr<ReceivingQueue<FileListItem>> mListQueue;
  std::unique_ptr<ReceivingQueue<FileDataChunk>> mChunkQueue;
  std::unique_ptr<FileReceiverSessions> mSessions;
  std::unique_ptr<FreeSpaceChecker> mFreeSpaceChecker;
  std::unique_ptr<FileWriterGenerator> mGenerator;
  std::unique_ptr<FileWriterStorage> mStorage;
  std::unique_ptr<FileWriterChecker> mChecker;
  std::unique_ptr<FileWriterPreProcess> mPreProcess;
  std::unique_ptr<FileDataChunkCollector> mCollector;
  std::unique_ptr<threading::ControlledThread> mListThread;
  std::shared_ptr<FileListReceiverPolicy> mListPolicy;
  std::unique_ptr<threading::ControlledThread> mDataThread;
  std::shared_ptr<FileDataReceiverPolicy> mDataPolicy;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
