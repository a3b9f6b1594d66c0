#pragma once

// The sending side of file transfer. FileSenderController lives while a
// session is connected; its owner calls it on the logic thread when the
// clipboard offers or withdraws files and when paths are to be sent.
//
// A sending session: FileSendingSession goes out at once; the thread
// "FileListSender" walks the paths and sends one FilesList per batch of 500
// files, then waits for the peer's START_SENDING before it hands the batch
// on and lists the next one. The thread "FileCompressor" reads each file in
// blocks of 5 MiB and compresses each block, at most kBlocksAhead blocks
// ahead of what was sent; the thread "FileSender" takes the compressed
// blocks in file order, cuts each into chunks of at most 512 KiB and waits
// for the peer's acknowledgement of that file before it sends the file's
// next block. So a block is compressed while the one before it travels and
// is written, and what the peer sees (the messages, their order, one block
// per acknowledgement) is as if each block were read after the last
// acknowledgement. CANCEL_RECEIVING stops the three threads, answers
// SENDING_CANCELLED and restarts the numbering.
//
// A file that cannot be opened or read, or a block that cannot be
// compressed, stops the sending threads once the blocks before it were sent
// and tells the peer SENDING_CANCELLED, so that its receiving side does not
// wait for data that will not come.
//
// Every message leaves as a files::events::...<SENDING> event queued on the
// logic thread; the peer's arrive as ...<RECEIVING> events.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/threading/controlled_thread.h"
#include "libs/devices-generic/codecs/compression.h"
#include "libs/fh-lib/implementation/files/blocking_queue.h"
#include "libs/fh-lib/implementation/files/file_list_generator.h"
#include "libs/fh-lib/implementation/files/processing_sync.h"

namespace vuri {
namespace farhand {
namespace files {

constexpr std::uint64_t kBlockSize = 5242880;
constexpr std::uint64_t kChunkSize = 524288;
constexpr std::uint64_t kFilesPerBatch = 500;
// Compressed blocks that may wait for their turn to be sent.
constexpr std::size_t kBlocksAhead = 2;

struct FileListRequest {
  std::uint64_t mSessionId = 0;
  std::vector<std::string> mPaths;
};

// One file on its way to the peer.
class FileReaderProcess {
 public:
  FileReaderProcess(FileReader reader, std::uint64_t num, std::uint64_t block_size)
      : mReader(std::move(reader)), mNum(num), mBlockSize(block_size) {}
  // The next raw block; nothing when the file cannot be opened or read.
  std::optional<FileData> Read();
  std::uint64_t Num() const { return mNum; }

 private:
  FileReader mReader;
  std::uint64_t mNum;
  std::uint64_t mBlockSize;
};

using FileListQueue = BlockingQueue<FileListRequest>;
using FileReaderQueue = BlockingQueue<FileReaderProcess>;
// A compressed block ready to be sent; nothing marks a file that could not
// be read or compressed (nothing follows it).
using PreparedBlockQueue = BlockingQueue<std::optional<FileData>>;

class FileListSedingSession {
 public:
  explicit FileListSedingSession(const EventQueuer& queuer) : mQueuer(queuer) {}
  // Takes the next session id and announces the session.
  std::uint64_t NewSession(TargetFileDirectory target);

 private:
  const EventQueuer& mQueuer;
  std::uint64_t mNextSessionId = 0;
};

// Cuts a compressed block into FileDataChunk events.
class FileSender {
 public:
  FileSender(const EventQueuer& queuer, std::uint64_t chunk_size) : mQueuer(queuer), mChunkSize(chunk_size) {}
  void SendData(const FileData& block);

 private:
  const EventQueuer& mQueuer;
  std::uint64_t mChunkSize;
};

class FileReaderPostProcess {
 public:
  explicit FileReaderPostProcess(ICompression& compression) : mCompression(compression) {}
  std::optional<FileData> Process(const FileData& block);

 private:
  ICompression& mCompression;
};

class FileListSender {
 public:
  explicit FileListSender(const EventQueuer& queuer) : mQueuer(queuer) {}
  void SendList(std::vector<FileInfo> files, std::uint64_t total_size, std::uint64_t session_id);

 private:
  const EventQueuer& mQueuer;
};

class FileSenderController : public IController {
 public:
  FileSenderController(AppContext& context, std::unique_ptr<ICompression>&& compression);
  FileSenderController(EventSystem& events, SafeQueue& queue, std::unique_ptr<ICompression>&& compression);
  ~FileSenderController() override;
  void Draw() override {}

  void OfferLocalFiles();
  void WithdrawLocalFiles();
  void RequestFiles(TargetFileDirectory target);
  void SendFiles(const std::vector<std::string>& paths);
  void StartSend();
  void CancelSend();

 private:
  class ListPolicy;
  class CompressPolicy;
  class SendPolicy;

  void Reset();
  void OnMessage(const events::FileCopyMessage<Direction::RECEIVING>& event);
  void OnAck(const events::FileDataChunkAck<Direction::RECEIVING>& event);

  EventSystem& mEvents;
  EventSubscriptionList mSubscriptions;
  EventQueuer mQueuer;
  std::unique_ptr<ICompression> mCompression;
  std::optional<TargetFileDirectory> mTarget;
  std::unique_ptr<FileListQueue> mListQueue;
  std::unique_ptr<FileReaderQueue> mReaderQueue;
  std::unique_ptr<PreparedBlockQueue> mBlockQueue;
  std::unique_ptr<FileListSedingSession> mSession;
  std::unique_ptr<FileListGeneratorFactory> mGeneratorFactory;
  std::unique_ptr<FileListSender> mListSender;
  std::unique_ptr<FileReaderPostProcess> mPostProcess;
  std::unique_ptr<FileSender> mSender;
  std::unique_ptr<ProcessingSync> mDataSync;
  std::unique_ptr<ProcessingSync> mListSync;
  std::unique_ptr<threading::ControlledThread> mListThread;
  std::shared_ptr<threading::IControlledThreadPolicy> mListPolicy;
  std::unique_ptr<threading::ControlledThread> mCompressThread;
  std::shared_ptr<threading::IControlledThreadPolicy> mCompressPolicy;
  std::unique_ptr<threading::ControlledThread> mSendThread;
  std::shared_ptr<threading::IControlledThreadPolicy> mSendPolicy;
  bool mFilesOffered = false;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
