#pragma once

// The root of file transfer for one connected session: owns the sending and
// the receiving controllers, offers the clipboard's files to the peer, sends
// them when the peer pastes, asks for the peer's files when the paste keys
// are pressed here, turns the peer's file-copy messages into RECEIVING
// events, and answers the peer's request for the client's log files.
// Logic thread, except Draw.

#include <cstdint>
#include <memory>
#include <string>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/file_copy_dialog/file_copy_dialog_controller.h"
#include "libs/fh-lib/implementation/files/file_receiver.h"
#include "libs/fh-lib/implementation/files/file_sender.h"
#include "libs/fh-lib/implementation/messages/peer_messages.h"

namespace vuri {
namespace farhand {

class FileProcessorController : public IController {
 public:
  explicit FileProcessorController(AppContext& context);
  // For tests: the two queues' owners and the receiver's download folder
  // and platform given directly; `log_folder` replaces the log folder.
  FileProcessorController(EventSystem& events, SafeQueue& queue, const std::string& download_dir,
                          files::ReceiverPlatform platform, std::string log_folder);
  ~FileProcessorController() override;
  // Draws the transfer dialog; GUI thread, under the application mutex.
  void Draw() override;

  void RequestCopyLogs(std::int32_t days);

 private:
  void Subscribe();
  void OnProvidesFiles(const clipboard::events::ClipboardProvidesFiles& e);
  void OnOtherData(const clipboard::events::ClipboardProvidesOtherData& e);
  void OnFilesInClipboard(const clipboard::events::FilesInClipboard& e);
  void OnPressedCtrlV(const Events::KeyboardHook::PressedCtrlV& e);
  void OnRequestFilePaths(const files::events::RequestFilePaths& e);
  void OnRequestLogs(const Messages::Misc::RequestDownloadLogs& e);
  void OnMessage(const Messages::FileCopy::FileCopyMessage& e);
  void OnSession(const Messages::FileCopy::FileSendingSession& e);
  void OnList(const Messages::FileCopy::FilesList& e);
  void OnChunk(const Messages::FileCopy::FileDataChunk& e);
  void OnAck(const Messages::FileCopy::FileDataChunkAck& e);

  EventSystem& mEvents;
  EventSubscriptionList mSubscriptions;
  std::unique_ptr<files::FileSenderController> mSender;
  std::unique_ptr<files::FileReceiverController> mReceiver;
  // Absent in the test constructor, which has no interface context.
  std::unique_ptr<files::FileCopyDialogController> mDialog;
  std::string mFilesMimeType;
  std::string mLogFolder;
};

// The user's Downloads folder joined with "FHdownloads".
std::string GetDefaultDownloadsFolder();

}  // namespace farhand
}  // namespace vuri
