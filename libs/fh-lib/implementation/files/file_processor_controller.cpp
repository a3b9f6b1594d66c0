#include "libs/fh-lib/implementation/files/file_processor_controller.h"

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/encoding.h"
#include "base/log/log_file.h"
#include "libs/fh-lib/implementation/files/explorer_directory.h"
#include "libs/fh-lib/implementation/files/fs_helpers.h"
#include "libs/fh-lib/implementation/files/log_collection.h"
#include "libs/fh-lib/implementation/files/peer_translation.h"
#include "libs/os-layer/shell/shell.h"

namespace vuri {
namespace farhand {

namespace {

files::ReceiverPlatform DesktopPlatform() {
  files::ReceiverPlatform platform;
  // The file manager's folder, when the desktop can tell it (see
  // ExplorerDirectoryApple: no file manager here does, so the download
  // folder is the destination).
  platform.explore_directory = []() -> std::optional<std::string> {
    std::unique_ptr<IExplorerDirectory> explorer = ExplorerDirectoryFactory::MakeExplorerDirectory();
    if (!explorer) {
      FH_LOG(kError, L"Cannot create valid directory explorer object!");
      return std::nullopt;
    }
    std::optional<boost::filesystem::path> folder = explorer->GetDirectory();
    if (!folder) return std::nullopt;
    return folder->string();
  };
  platform.open_folder = [](const std::string& folder) { oslayer::shell::DefaultFolderOpener().OpenFolder(folder); };
  return platform;
}

std::unique_ptr<ICompression> ReceivingCompression() {
  // A received block never declares more than one block's bytes.
  return std::make_unique<ZlibCompression>(7, files::kBlockSize);
}

}  // namespace

std::string GetDefaultDownloadsFolder() {
  auto& folders = oslayer::shell::DefaultUserFolders();
  if (auto downloads = folders.Downloads()) return *downloads + "/FHdownloads";
  return folders.Home().value_or(std::string()) + "/Downloads/FHdownloads";
}

FileProcessorController::FileProcessorController(AppContext& context)
    : mEvents(context.events),
      mSubscriptions(context.events),
      mSender(std::make_unique<files::FileSenderController>(context, std::make_unique<ZlibCompression>(7))),
      mReceiver(std::make_unique<files::FileReceiverController>(context, ReceivingCompression(),
                                                                GetDefaultDownloadsFolder(), DesktopPlatform())),
      mDialog(std::make_unique<files::FileCopyDialogController>(context, *mReceiver)),
      mLogFolder(EncodeString(::vuri::logging::LogDirectory(), Encoding::UTF8)) {
  Subscribe();
}

FileProcessorController::FileProcessorController(EventSystem& events, SafeQueue& queue,
                                                 const std::string& download_dir, files::ReceiverPlatform platform,
                                                 std::string log_folder)
    : mEvents(events),
      mSubscriptions(events),
      mSender(std::make_unique<files::FileSenderController>(events, queue, std::make_unique<ZlibCompression>(7))),
      mReceiver(std::make_unique<files::FileReceiverController>(events, queue, ReceivingCompression(), download_dir,
                                                                std::move(platform))),
      mLogFolder(std::move(log_folder)) {
  Subscribe();
}

FileProcessorController::~FileProcessorController() {
  mSubscriptions.DisconnectAll();
  mDialog.reset();
  mReceiver.reset();
  mSender.reset();
}

void FileProcessorController::Draw() {
  if (mDialog) mDialog->Draw();
}

void FileProcessorController::Subscribe() {
  mSubscriptions.Connect(&FileProcessorController::OnProvidesFiles, this)
      .Connect(&FileProcessorController::OnOtherData, this)
      .Connect(&FileProcessorController::OnFilesInClipboard, this)
      .Connect(&FileProcessorController::OnPressedCtrlV, this)
      .Connect(&FileProcessorController::OnRequestFilePaths, this)
      .Connect(&FileProcessorController::OnRequestLogs, this)
      .Connect(&FileProcessorController::OnMessage, this)
      .Connect(&FileProcessorController::OnSession, this)
      .Connect(&FileProcessorController::OnList, this)
      .Connect(&FileProcessorController::OnChunk, this)
      .Connect(&FileProcessorController::OnAck, this);
}

void FileProcessorController::RequestCopyLogs(std::int32_t days) {
  bool empty = false;
  auto paths = files::CollectLogFiles(mLogFolder, ::vuri::DateTime::Now(), days, &empty);
  if (empty) return;
  mSender->SendFiles(paths);
}

void FileProcessorController::OnProvidesFiles(const clipboard::events::ClipboardProvidesFiles& e) {
  mFilesMimeType = e.mime_type;
  mSender->OfferLocalFiles();
}
void FileProcessorController::OnOtherData(const clipboard::events::ClipboardProvidesOtherData&) {
  mSender->WithdrawLocalFiles();
}
void FileProcessorController::OnFilesInClipboard(const clipboard::events::FilesInClipboard& e) {
  mSender->SendFiles(e.paths);
}
void FileProcessorController::OnPressedCtrlV(const Events::KeyboardHook::PressedCtrlV&) {
  mReceiver->RequestRemoteFiles(files::TargetFileDirectory::EXPLORER);
}
void FileProcessorController::OnRequestFilePaths(const files::events::RequestFilePaths&) {
  mEvents.Emit<clipboard::events::RequestData<clipboard::events::WRITING>>(mFilesMimeType);
}
void FileProcessorController::OnRequestLogs(const Messages::Misc::RequestDownloadLogs& e) { RequestCopyLogs(e.mDays); }
void FileProcessorController::OnMessage(const Messages::FileCopy::FileCopyMessage& e) {
  files::EmitReceived(mEvents, e);
}
void FileProcessorController::OnSession(const Messages::FileCopy::FileSendingSession& e) {
  files::EmitReceived(mEvents, e);
}
void FileProcessorController::OnList(const Messages::FileCopy::FilesList& e) { files::EmitReceived(mEvents, e); }
void FileProcessorController::OnChunk(const Messages::FileCopy::FileDataChunk& e) { files::EmitReceived(mEvents, e); }
void FileProcessorController::OnAck(const Messages::FileCopy::FileDataChunkAck& e) { files::EmitReceived(mEvents, e); }

}  // namespace farhand
}  // namespace vuri
