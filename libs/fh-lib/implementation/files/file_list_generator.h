#pragma once

// Turns the chosen paths of a sending session (files, folders, file URLs)
// into numbered files in batches. Each file gets the next number of the
// factory's counter, a FileInfo with its path relative to the folder that
// holds the chosen path, and a FileReader that is opened only when its
// first block is read.
//
// The walk is lazy by batch: the generator keeps the position of the walk
// (chosen path, entry) between calls and is always one batch ahead of its
// caller, so at most one batch waits beyond the one the caller holds. It
// runs on the calling thread ("FileListSender") with no recursion.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "libs/fh-lib/implementation/files/file_objects.h"
#include "libs/fh-lib/implementation/messages/file_records.h"

namespace vuri {
namespace farhand {
namespace files {

struct FileListBatch {
  std::list<std::pair<std::uint64_t, FileReader>> mReaders;
  std::vector<FileInfo> mFiles;
  std::uint64_t mTotalSize = 0;
};

class IFileListGenerator {
 public:
  virtual ~IFileListGenerator() = default;
  // The next batch, or nothing when the walk is over.
  virtual std::optional<FileListBatch> Next() = 0;
};

class FileListGeneratorFactory {
 public:
  FileListGeneratorFactory(std::uint64_t next_file_number, std::uint64_t files_per_batch)
      : mNextFileNumber(next_file_number), mFilesPerBatch(files_per_batch) {}

  std::unique_ptr<IFileListGenerator> Create(std::vector<std::string> paths);
  std::uint64_t TakeFileNumber() { return mNextFileNumber.fetch_add(1); }
  std::uint64_t FilesPerBatch() const { return mFilesPerBatch; }

 private:
  std::atomic<std::uint64_t> mNextFileNumber;
  const std::uint64_t mFilesPerBatch;
};

class FileListGeneratorImpl : public IFileListGenerator {
 public:
  FileListGeneratorImpl(std::vector<std::string> paths, FileListGeneratorFactory& factory,
                        std::uint64_t files_per_batch);
  std::optional<FileListBatch> Next() override;

  // A reader for `path` under `base`, or nothing (logged) when its paths
  // cannot be formed or nothing exists there.
  static std::optional<FileReader> CreateFile(const std::string& path, const std::string& base);

 private:
  // Walks on until a batch is full or the walk is over; returns the batch
  // to hand out next, if any.
  std::optional<FileListBatch> Advance();

  std::vector<std::string> mPaths;
  FileListGeneratorFactory& mFactory;
  const std::uint64_t mFilesPerBatch;
  // Position of the walk.
  std::size_t mPathIndex = 0;
  std::vector<std::string> mEntries;
  std::size_t mEntryIndex = 0;
  std::string mBase;
  bool mOver = false;
  std::optional<FileListBatch> mReady;
};

}  // namespace files
}  // namespace farhand
}  // namespace vuri
