#include "libs/fh-lib/implementation/files/file_sender.h"

#include <algorithm>
#include <utility>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/fh-lib/implementation/files/fs_helpers.h"

namespace vuri {
namespace farhand {
namespace files {

namespace {
using SendingMessage = events::FileCopyMessage<Direction::SENDING>;
}  // namespace

std::optional<FileData> FileReaderProcess::Read() {
  if (!mReader.IsOpen() && !mReader.Open()) {
    FH_LOG(kError, L"Error! Unable open file for reading: %1%", U8(mReader.GetAbsolutePath()));
    return std::nullopt;
  }
  auto bytes = mReader.Read(static_cast<std::size_t>(mBlockSize));
  if (!bytes) {
    // A read error is not the end of the file: the file must not arrive
    // cut short and look complete.
    FH_LOG(kError, L"Read error in file %1%", U8(mReader.GetAbsolutePath()));
    return std::nullopt;
  }
  return FileData{mNum, std::move(*bytes), mReader.IsEof()};
}

std::uint64_t FileListSedingSession::NewSession(TargetFileDirectory target) {
  const std::uint64_t id = mNextSessionId++;
  FH_LOG(kDebug, L"Register file sending session: id %1%, target %2%", id, static_cast<std::int32_t>(target));
  mQueuer.Emit<events::FileSendingSession<Direction::SENDING>>(id, target);
  return id;
}

void FileSender::SendData(const FileData& block) {
  FH_LOG(kDebug, L"Send data for file: %1%, size: %2%, eof: %3%", block.mNum,
         static_cast<std::uint64_t>(block.mData.size()), block.mEof);
  const std::size_t total = block.mData.size();
  std::size_t offset = 0;
  while (offset < total) {
    const std::size_t n = std::min<std::size_t>(total - offset, static_cast<std::size_t>(mChunkSize));
    FileDataChunk chunk;
    chunk.mNum = block.mNum;
    chunk.mData.assign(block.mData.begin() + offset, block.mData.begin() + offset + n);
    chunk.mEof = block.mEof;
    offset += n;
    chunk.mLast = offset == total;
    mQueuer.Emit<events::FileDataChunk<Direction::SENDING>>(std::move(chunk));
  }
}

std::optional<FileData> FileReaderPostProcess::Process(const FileData& block) {
  auto compressed = mCompression.Compress(block.mData);
  if (!compressed) return std::nullopt;
  return FileData{block.mNum, std::move(*compressed), block.mEof};
}

void FileListSender::SendList(std::vector<FileInfo> files, std::uint64_t total_size, std::uint64_t session_id) {
  mQueuer.Emit<events::FilesList<Direction::SENDING>>(std::move(files), total_size, session_id);
}

// "FileListSender": one request per ThreadMain.
class FileSenderController::ListPolicy : public threading::IControlledThreadPolicy {
 public:
  ListPolicy(FileListQueue* list_queue, FileReaderQueue* reader_queue, FileListGeneratorFactory* factory,
             FileListSender* list_sender, ProcessingSync* list_sync)
      : mListQueue(list_queue),
        mReaderQueue(reader_queue),
        mGeneratorFactory(factory),
        mListSender(list_sender),
        mListSync(list_sync) {}

  void ThreadOnStart() override {}
  void ThreadStopRequest(std::uint64_t) override {
    mListQueue->Stop();
    mListSync->Stop();
  }
  void ThreadOnStop() override {}
  bool ThreadOnBeforeMain() override { return true; }
  bool ThreadMain() override {
    auto request = mListQueue->Pop();
    if (!request) return true;
    auto generator = mGeneratorFactory->Create(std::move(request->mPaths));
    while (auto batch = generator->Next()) {
      mListSender->SendList(std::move(batch->mFiles), batch->mTotalSize, request->mSessionId);
      if (!mListSync->Wait(0)) return true;
      for (auto& [num, reader] : batch->mReaders) {
        mReaderQueue->Push(FileReaderProcess(std::move(reader), num, kBlockSize));
      }
    }
    return false;
  }
  void ThreadError(const std::exception* error) override {
    FH_LOG(kError, L"File list sending got error %1%", U8(error ? error->what() : "unknown exception"));
  }
  void ThreadOnAfterMain() override {}

 private:
  FileListQueue* mListQueue;
  FileReaderQueue* mReaderQueue;
  FileListGeneratorFactory* mGeneratorFactory;
  FileListSender* mListSender;
  ProcessingSync* mListSync;
};

// "FileCompressor": one file per ThreadMain, its blocks read and compressed
// as fast as "FileSender" takes them.
class FileSenderController::CompressPolicy : public threading::IControlledThreadPolicy {
 public:
  CompressPolicy(FileReaderQueue* reader_queue, FileReaderPostProcess* post_process, PreparedBlockQueue* block_queue)
      : mReaderQueue(reader_queue), mPostProcess(post_process), mBlockQueue(block_queue) {}

  void ThreadOnStart() override {}
  void ThreadStopRequest(std::uint64_t) override {
    mReaderQueue->Stop();
    mBlockQueue->Stop();
  }
  void ThreadOnStop() override {}
  bool ThreadOnBeforeMain() override { return true; }
  bool ThreadMain() override {
    auto process = mReaderQueue->Pop();
    if (!process) return true;
    while (true) {
      auto block = process->Read();
      if (!block) {
        FH_LOG(kError, L"Reading file error");
        mBlockQueue->Push(std::nullopt);
        return true;
      }
      auto compressed = mPostProcess->Process(*block);
      if (!compressed) {
        FH_LOG(kError, L"Data post-processing error");
        mBlockQueue->Push(std::nullopt);
        return true;
      }
      const bool eof = compressed->mEof;
      if (!mBlockQueue->Push(std::move(compressed))) return true;
      if (eof) return false;
    }
  }
  void ThreadError(const std::exception* error) override {
    FH_LOG(kError, L"File reader got exception %1%", U8(error ? error->what() : "unknown exception"));
  }
  void ThreadOnAfterMain() override {}

 private:
  FileReaderQueue* mReaderQueue;
  FileReaderPostProcess* mPostProcess;
  PreparedBlockQueue* mBlockQueue;
};

// "FileSender": one block per ThreadMain.
class FileSenderController::SendPolicy : public threading::IControlledThreadPolicy {
 public:
  SendPolicy(const EventQueuer* queuer, PreparedBlockQueue* block_queue, FileSender* sender, ProcessingSync* data_sync)
      : mQueuer(queuer), mBlockQueue(block_queue), mSender(sender), mDataSync(data_sync) {}

  void ThreadOnStart() override {}
  void ThreadStopRequest(std::uint64_t) override {
    mBlockQueue->Stop();
    mDataSync->Stop();
  }
  void ThreadOnStop() override {}
  bool ThreadOnBeforeMain() override { return true; }
  bool ThreadMain() override {
    auto block = mBlockQueue->Pop();
    if (!block) return true;
    if (!*block) {
      // Nothing more will be sent: the peer is told instead of left waiting.
      mQueuer->Emit<SendingMessage>(Message::SENDING_CANCELLED);
      return true;
    }
    mSender->SendData(**block);
    return !mDataSync->Wait((*block)->mNum);
  }
  void ThreadError(const std::exception* error) override {
    FH_LOG(kError, L"File sender got exception %1%", U8(error ? error->what() : "unknown exception"));
  }
  void ThreadOnAfterMain() override {}

 private:
  const EventQueuer* mQueuer;
  PreparedBlockQueue* mBlockQueue;
  FileSender* mSender;
  ProcessingSync* mDataSync;
};

FileSenderController::FileSenderController(AppContext& context, std::unique_ptr<ICompression>&& compression)
    : FileSenderController(context.events, context.queue, std::move(compression)) {}

FileSenderController::FileSenderController(EventSystem& events, SafeQueue& queue,
                                           std::unique_ptr<ICompression>&& compression)
    : mEvents(events), mSubscriptions(events), mQueuer(queue, events), mCompression(std::move(compression)) {
  Reset();
  mSubscriptions.Connect(&FileSenderController::OnMessage, this);
  mSubscriptions.Connect(&FileSenderController::OnAck, this);
  mEvents.DisableLog<events::FileDataChunkAck<Direction::RECEIVING>>();
  mEvents.DisableLog<events::FileDataChunk<Direction::SENDING>>();
  mEvents.DisableLog<events::FilesList<Direction::SENDING>>();
}

FileSenderController::~FileSenderController() {
  mSendThread.reset();
  mSendPolicy.reset();
  mCompressThread.reset();
  mCompressPolicy.reset();
  mListThread.reset();
  mListPolicy.reset();
}

void FileSenderController::Reset() {
  mDataSync = std::make_unique<ProcessingSync>();
  mListSync = std::make_unique<ProcessingSync>();
  mListQueue = std::make_unique<FileListQueue>();
  mReaderQueue = std::make_unique<FileReaderQueue>();
  mBlockQueue = std::make_unique<PreparedBlockQueue>(kBlocksAhead);
  mSession = std::make_unique<FileListSedingSession>(mQueuer);
  mSender = std::make_unique<FileSender>(mQueuer, kChunkSize);
  mPostProcess = std::make_unique<FileReaderPostProcess>(*mCompression);
  mGeneratorFactory = std::make_unique<FileListGeneratorFactory>(0, kFilesPerBatch);
  mListSender = std::make_unique<FileListSender>(mQueuer);
}

void FileSenderController::OfferLocalFiles() {
  mFilesOffered = true;
  mQueuer.Emit<SendingMessage>(Message::FILES_OFFERED);
  mQueuer.Emit<events::NotifyGetLocalFiles>();
}

void FileSenderController::WithdrawLocalFiles() {
  if (!mFilesOffered) return;
  mQueuer.Emit<SendingMessage>(Message::FILES_WITHDRAWN);
  mQueuer.Emit<events::NotifyResetLocalFiles>();
  mFilesOffered = false;
}

void FileSenderController::RequestFiles(TargetFileDirectory target) {
  mTarget = target;
  mQueuer.Emit<events::RequestFilePaths>();
}

void FileSenderController::SendFiles(const std::vector<std::string>& paths) {
  if (!mListThread) {
    mListPolicy = std::make_shared<ListPolicy>(mListQueue.get(), mReaderQueue.get(), mGeneratorFactory.get(),
                                               mListSender.get(), mListSync.get());
    mListThread = std::make_unique<threading::ControlledThread>(L"FileListSender", mListPolicy);
    mListThread->Start();
  }
  if (!mTarget) mTarget = TargetFileDirectory::EXPLORER;
  const std::uint64_t id = mSession->NewSession(*mTarget);
  mListQueue->Push(FileListRequest{id, paths});
  mTarget.reset();
  if (mFilesOffered) {
    mQueuer.Emit<SendingMessage>(Message::FILES_WITHDRAWN);
    mQueuer.Emit<events::NotifyResetLocalFiles>();
    mFilesOffered = false;
  }
}

void FileSenderController::StartSend() {
  FH_LOG(kDebug, L"Start send");
  if (!mSendThread) {
    mCompressPolicy = std::make_shared<CompressPolicy>(mReaderQueue.get(), mPostProcess.get(), mBlockQueue.get());
    mCompressThread = std::make_unique<threading::ControlledThread>(L"FileCompressor", mCompressPolicy);
    mCompressThread->Start();
    mSendPolicy = std::make_shared<SendPolicy>(&mQueuer, mBlockQueue.get(), mSender.get(), mDataSync.get());
    mSendThread = std::make_unique<threading::ControlledThread>(L"FileSender", mSendPolicy);
    mSendThread->Start();
  }
  mListSync->Sync(0);
}

void FileSenderController::CancelSend() {
  FH_LOG(kDebug, L"Cancel send");
  mListThread.reset();
  mCompressThread.reset();
  mSendThread.reset();
  mQueuer.Emit<SendingMessage>(Message::SENDING_CANCELLED);
  Reset();
}

void FileSenderController::OnMessage(const events::FileCopyMessage<Direction::RECEIVING>& event) {
  switch (event.mMessage) {
    case Message::REQUEST_FILES:
      RequestFiles(TargetFileDirectory::EXPLORER);
      break;
    case Message::START_SENDING:
      StartSend();
      break;
    case Message::CANCEL_RECEIVING:
      CancelSend();
      break;
    default:
      break;
  }
}

void FileSenderController::OnAck(const events::FileDataChunkAck<Direction::RECEIVING>& event) {
  FH_LOG(kTrace, L"Sync for file %1%", event.mNum);
  mDataSync->Sync(event.mNum);
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
