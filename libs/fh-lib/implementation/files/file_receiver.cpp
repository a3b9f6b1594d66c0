#include "libs/fh-lib/implementation/files/file_receiver.h"

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/fh-lib/implementation/files/fs_helpers.h"

namespace vuri {
namespace farhand {
namespace files {

namespace {
using SendingMessage = events::FileCopyMessage<Direction::SENDING>;
}  // namespace

void FileReceiverSessions::AddSession(std::uint64_t id, const std::string& folder, bool need_auto_open) {
  FH_LOG(kDebug, L"Add file receiving session %1%, base path %2%, need auto open %3%", id, U8(folder),
         need_auto_open);
  if (!mSessions.emplace(id, Entry{folder, need_auto_open}).second) {
    FH_LOG(kError, L"Unable to add new session with id %1%", id);
  }
}

std::optional<FileReceiverSessions::Entry> FileReceiverSessions::GetSession(std::uint64_t id) const {
  auto it = mSessions.find(id);
  if (it == mSessions.end()) return std::nullopt;
  return it->second;
}

FileReceiverController::FileReceiverController(AppContext& context, std::unique_ptr<ICompression>&& compression,
                                               const std::string& download_dir, ReceiverPlatform platform)
    : FileReceiverController(context.events, context.queue, std::move(compression), download_dir,
                             std::move(platform)) {}

FileReceiverController::FileReceiverController(EventSystem& events, SafeQueue& queue,
                                               std::unique_ptr<ICompression>&& compression,
                                               const std::string& download_dir, ReceiverPlatform platform)
    : mSubscriptions(events),
      mQueuer(queue, events),
      mEvents(events),
      mCompression(std::move(compression)),
      mDownloadDir(download_dir),
      mPlatform(std::move(platform)) {
  InitReceiving();
  mSubscriptions.Connect(&FileReceiverController::OnMessage, this)
      .Connect(&FileReceiverController::OnSession, this)
      .Connect(&FileReceiverController::OnList, this)
      .Connect(&FileReceiverController::OnChunk, this)
      .Connect(&FileReceiverController::OnFilesAdded, this)
      .Connect(&FileReceiverController::OnDownloadFinished, this)
      .Connect(&FileReceiverController::OnNotEnoughSpace, this)
      .Connect(&FileReceiverController::OnNotifyDownloadFinished, this)
      .Connect(&FileReceiverController::OnReceivingFailed, this);
  mEvents.DisableLog<events::NotifyChunkWritten>();
  mEvents.DisableLog<events::FilesList<Direction::RECEIVING>>();
  mEvents.DisableLog<events::FileDataChunk<Direction::RECEIVING>>();
  mEvents.DisableLog<events::FileDataChunkAck<Direction::SENDING>>();
}

FileReceiverController::~FileReceiverController() {
  mDataThread.reset();
  mDataPolicy.reset();
  mListThread.reset();
  mListPolicy.reset();
}

void FileReceiverController::InitReceiving() {
  mListQueue = std::make_unique<ReceivingQueue<FileListItem>>();
  mChunkQueue = std::make_unique<ReceivingQueue<FileDataChunk>>();
  mSessions = std::make_unique<FileReceiverSessions>();
  mFreeSpaceChecker = std::make_unique<FreeSpaceChecker>(mPlatform.free_space);
  mPreProcess = std::make_unique<FileWriterPreProcess>(mCompression.get());
  mCollector = std::make_unique<FileDataChunkCollector>();
  mGenerator = std::make_unique<FileWriterGenerator>();
  mStorage = std::make_unique<FileWriterStorage>();
  mChecker = std::make_unique<FileWriterChecker>();
  mOverwriteAccepted = false;
}

std::pair<std::string, bool> FileReceiverController::SelectDownloadDir(TargetFileDirectory target) {
  if (target == TargetFileDirectory::DOWNLOAD) {
    FH_LOG(kTrace, L"Select download dir");
    return {mDownloadDir, true};
  }
  if (mPreselectedDir) {
    FH_LOG(kTrace, L"Select preselected dir");
    auto out = std::move(*mPreselectedDir);
    mPreselectedDir.reset();
    return out;
  }
  if (auto focused = ExploreDirectory()) {
    FH_LOG(kTrace, L"Select focused path");
    return {*focused, false};
  }
  FH_LOG(kTrace, L"Select default dir");
  return {mDownloadDir, true};
}

void FileReceiverController::RequestRemoteFiles(TargetFileDirectory target) {
  mQueuer.Emit<SendingMessage>(Message::REQUEST_FILES);
  mPreselectedDir = SelectDownloadDir(target);
}

void FileReceiverController::StartSession(std::uint64_t session_id, TargetFileDirectory target) {
  const auto [folder, auto_open] = SelectDownloadDir(target);
  mSessions->AddSession(session_id, folder, auto_open);
}

void FileReceiverController::AcceptOverwrite() {
  mOverwriteAccepted = true;
  mQueuer.Emit<SendingMessage>(Message::START_SENDING);
}

void FileReceiverController::ContinueReceiving() { mQueuer.Emit<SendingMessage>(Message::START_SENDING); }

void FileReceiverController::ResetReceiving() {
  FH_LOG(kDebug, L"Reset receiving");
  mReceivingRefused = true;
  mListThread.reset();
  mDataThread.reset();
  mQueuer.Emit<SendingMessage>(Message::CANCEL_RECEIVING);
  InitReceiving();
}

void FileReceiverController::GetFilesList(std::vector<FileInfo>&& files, std::uint64_t total_size,
                                          std::uint64_t session_id) {
  const auto session = mSessions->GetSession(session_id);
  if (!session) {
    FH_LOG(kError, L"Unable to get session path for %1%", session_id);
    return;
  }
  const std::string& folder = session->mFolder;
  if (!mFreeSpaceChecker->HasSpace(folder, total_size)) {
    mQueuer.Emit<events::NotEnoughSpace>();
    return;
  }
  mFreeSpaceChecker->Reserve(folder, total_size);
  if (!ensure_dir(folder)) {
    FH_LOG(kError, L"Selected path %1% is not exist, and mkpath is impossible", U8(folder));
    // The sender would wait for START_SENDING for ever: tell it.
    mQueuer.Emit<events::ReceivingFailed>();
    return;
  }
  mQueuer.Emit<events::NotifyAddDownloadFilesList>(files);
  if (!mListThread) {
    mListPolicy = std::make_shared<FileListReceiverPolicy>(&mQueuer, mListQueue.get(), mGenerator.get(),
                                                           mStorage.get(), mChecker.get());
    mListThread = std::make_unique<threading::ControlledThread>(L"FileListReceiver", mListPolicy);
    mListThread->Start();
  }
  mListQueue->Push(FileListItem{std::move(files), folder, session_id});
}

void FileReceiverController::GetFileDataChunk(FileDataChunk&& chunk) {
  FH_LOG(kTrace, L"get data chunk %1%, %2%, %3%, %4%", chunk.mNum, static_cast<std::uint64_t>(chunk.mData.size()),
         chunk.mLast, chunk.mEof);
  if (!mDataThread) {
    mDataPolicy = std::make_shared<FileDataReceiverPolicy>(&mQueuer, mChunkQueue.get(), mStorage.get(),
                                                           mPreProcess.get(), mCollector.get());
    mDataThread = std::make_unique<threading::ControlledThread>(L"FileDataReceiver", mDataPolicy);
    mDataThread->Start();
  }
  mChunkQueue->Push(std::move(chunk));
}

std::optional<std::string> FileReceiverController::ExploreDirectory() const {
  if (!mPlatform.explore_directory) {
    FH_LOG(kError, L"Cannot create valid directory explorer object!");
    return std::nullopt;
  }
  auto folder = mPlatform.explore_directory();
  if (folder) FH_LOG(kTrace, L"dest_path: %1%", U8(*folder));
  return folder;
}

void FileReceiverController::OpenBaseDownloadDirectory() {
  if (ensure_dir(mDownloadDir)) {
    OpenFolder(mDownloadDir);
  } else {
    FH_LOG(kError, L"Selected path %1% does not exist, and mkpath is impossible", U8(mDownloadDir));
  }
}

void FileReceiverController::SetPreselectedDir(const std::string& folder) {
  mPreselectedDir = std::make_pair(folder, true);
}

void FileReceiverController::OpenFolder(const std::string& folder) {
  if (mPlatform.open_folder) mPlatform.open_folder(folder);
}

void FileReceiverController::OnMessage(const events::FileCopyMessage<Direction::RECEIVING>& e) {
  switch (e.mMessage) {
    case Message::SENDING_CANCELLED:
      if (!mReceivingRefused && (!mSessions->IsEmpty() || mListThread || mDataThread)) {
        // The sender gave up on its own: nothing more will come for what is
        // open here.
        FH_LOG(kWarning, L"Sending cancelled by the peer while receiving");
        ResetReceiving();
        return;
      }
      mReceivingRefused = false;
      break;
    case Message::FILES_OFFERED:
      mEvents.Emit<events::NotifyGetRemoteFiles>();
      break;
    case Message::FILES_WITHDRAWN:
      mEvents.Emit<events::NotifyResetRemoteFiles>();
      break;
    default:
      break;
  }
}

void FileReceiverController::OnSession(const events::FileSendingSession<Direction::RECEIVING>& e) {
  if (mReceivingRefused) return;
  StartSession(e.mSessionId, e.mTarget);
}

void FileReceiverController::OnList(const events::FilesList<Direction::RECEIVING>& e) {
  if (mReceivingRefused) return;
  std::vector<FileInfo> files = e.mFiles;
  GetFilesList(std::move(files), e.mTotalSize, e.mSessionId);
}

void FileReceiverController::OnChunk(const events::FileDataChunk<Direction::RECEIVING>& e) {
  if (mReceivingRefused) return;
  FileDataChunk chunk = e.mChunk;
  GetFileDataChunk(std::move(chunk));
}

void FileReceiverController::OnFilesAdded(const events::FilesAdded& e) {
  if (e.mOverwrite && !mOverwriteAccepted) {
    mEvents.Emit<events::RequestOverwriteFiles>();
  } else {
    ContinueReceiving();
  }
}

void FileReceiverController::OnDownloadFinished(const events::DownloadFinished& e) {
  const auto session = mSessions->GetSession(e.session_id);
  if (!session) {
    FH_LOG(kError, L"There is no session with id %1% to finish", e.session_id);
    return;
  }
  if (session->mAutoOpen) OpenFolder(session->mFolder);
  mSessions->RemoveSession(e.session_id);
  if (mSessions->IsEmpty()) {
    mQueuer.Emit<events::NotifyDownloadFinished>();
    mOverwriteAccepted = false;
  }
}

void FileReceiverController::OnNotEnoughSpace(const events::NotEnoughSpace&) { ResetReceiving(); }

void FileReceiverController::OnNotifyDownloadFinished(const events::NotifyDownloadFinished&) { ResetReceiving(); }

void FileReceiverController::OnReceivingFailed(const events::ReceivingFailed&) {
  if (mReceivingRefused) return;
  ResetReceiving();
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
