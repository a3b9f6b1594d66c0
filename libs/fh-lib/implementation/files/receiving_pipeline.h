#pragma once

// The receiving pipeline: two workers that turn the peer's file lists and
// data chunks into files on disk.
//
// "FileListReceiver" (FileListReceiverPolicy) takes one batch at a time,
// makes a FileWriter for each file under the session's folder (every
// received path checked by ResolveReceivedPath first), tells whether any
// target exists already, stores the writers and raises FilesAdded.
// "FileDataReceiver" (FileDataReceiverPolicy) collects the chunks of a
// block, decompresses it, writes it, raises NotifyChunkWritten and the
// acknowledgement, and DownloadFinished when a session's last file is
// complete.
//
// A worker that cannot go on (a refused path, a block that cannot be
// joined, inflated or written, a file that cannot be opened) raises
// ReceivingFailed, so that the controller resets receiving and the peer is
// told instead of left waiting.
//
// The objects are owned by FileReceiverController and replaced as a whole
// on every reset, after both workers were stopped and joined.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "app/far-hand-client/implementation/threading/controlled_thread.h"
#include "libs/devices-generic/codecs/compression.h"
#include "libs/fh-lib/implementation/files/blocking_queue.h"
#include "libs/fh-lib/implementation/files/file_objects.h"
#include "libs/fh-lib/implementation/messages/file_records.h"

namespace vuri {
namespace farhand {
namespace files {

// The most compressed bytes one block may gather before it is joined: a
// 5 MiB block that does not compress, with zlib's worst-case overhead.
constexpr std::uint64_t kMaxCompressedBlock = (5ull << 20) + (64ull << 10);

struct FileListItem {
  std::vector<FileInfo> mFiles;
  std::string mSessionPath;
  std::uint64_t mSessionId = 0;
};

template <class T>
using ReceivingQueue = BlockingQueue<T>;

// The writers of every session, shared by both workers under one mutex.
class FileWriterStorage {
 public:
  using FilesMap = std::unordered_map<std::uint64_t, FileWriter>;

  void Insert(std::uint64_t session_id, FilesMap& writers);
  // The writer filed under `num` and its session. The writer stays valid
  // until Remove of that number (only the data worker removes).
  std::optional<std::pair<FileWriter*, std::uint64_t>> Find(std::uint64_t num);
  void Remove(std::uint64_t num);
  bool IsSessionDone(std::uint64_t session_id);

 private:
  std::mutex mMutex;
  std::unordered_map<std::uint64_t, FilesMap> mSessions;
};

// Joins the chunks of a block per file number. Data worker only.
class FileDataChunkCollector {
 public:
  enum class Result { kPending, kBlock, kError };
  // Adds a chunk; on the block's last chunk fills `block` with the joined
  // bytes. kError when the block grew beyond kMaxCompressedBlock (its
  // chunks are dropped).
  Result Collect(FileDataChunk chunk, FileData& block);

 private:
  struct Entry {
    std::list<FileDataChunk> mChunks;
    std::uint64_t mBytes = 0;
  };
  std::unordered_map<std::uint64_t, Entry> mEntries;
};

class FileWriterPreProcess {
 public:
  explicit FileWriterPreProcess(ICompression* compression) : mCompression(compression) {}
  std::optional<FileData> Process(const FileData& block);

 private:
  ICompression* mCompression;
};

struct FileWriterGenerator {
  // The writers of a batch, or nothing when one of its paths is refused.
  std::optional<FileWriterStorage::FilesMap> Generate(const std::vector<FileInfo>& files,
                                                      const std::string& folder);
};

struct FileWriterChecker {
  bool HasExistingFiles(const FileWriterStorage::FilesMap& writers);
};

struct FileWriterProcess {
  static bool Write(FileWriter& writer, const FileData& block);
};

class FileListReceiverPolicy : public threading::IControlledThreadPolicy {
 public:
  FileListReceiverPolicy(const EventQueuer* queuer, ReceivingQueue<FileListItem>* queue,
                         FileWriterGenerator* generator, FileWriterStorage* storage, FileWriterChecker* checker)
      : mQueuer(queuer), mQueue(queue), mGenerator(generator), mStorage(storage), mChecker(checker) {}

  void ThreadOnStart() override {}
  void ThreadStopRequest(std::uint64_t) override;
  void ThreadOnStop() override {}
  bool ThreadOnBeforeMain() override { return true; }
  bool ThreadMain() override;
  void ThreadError(const std::exception* error) override;
  void ThreadOnAfterMain() override {}

 private:
  const EventQueuer* mQueuer;
  ReceivingQueue<FileListItem>* mQueue;
  FileWriterGenerator* mGenerator;
  FileWriterStorage* mStorage;
  FileWriterChecker* mChecker;
  std::atomic<bool> mStopRequested{false};
};

class FileDataReceiverPolicy : public threading::IControlledThreadPolicy {
 public:
  FileDataReceiverPolicy(const EventQueuer* queuer, ReceivingQueue<FileDataChunk>* queue,
                         FileWriterStorage* storage, FileWriterPreProcess* pre_process,
                         FileDataChunkCollector* collector)
      : mQueuer(queuer), mQueue(queue), mStorage(storage), mPreProcess(pre_process), mCollector(collector) {}

  void ThreadOnStart() override {}
  void ThreadStopRequest(std::uint64_t) override;
  void ThreadOnStop() override {}
  bool ThreadOnBeforeMain() override { return true; }
  bool ThreadMain() override;
  void ThreadError(const std::exception* error) override;
  void ThreadOnAfterMain() override {}

 private:
  bool Fail();

  const EventQueuer* mQueuer;
  ReceivingQueue<FileDataChunk>* mQueue;
  FileWriterStorage* mStorage;
  FileWriterPreProcess* mPreProcess;
  FileDataChunkCollector* mCollector;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
