#include "libs/fh-lib/implementation/files/file_list_generator.h"

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/fh-lib/implementation/files/fs_helpers.h"

namespace vuri {
namespace farhand {
namespace files {

std::unique_ptr<IFileListGenerator> FileListGeneratorFactory::Create(std::vector<std::string> paths) {
  return std::make_unique<FileListGeneratorImpl>(std::move(paths), *this, mFilesPerBatch);
}

FileListGeneratorImpl::FileListGeneratorImpl(std::vector<std::string> paths, FileListGeneratorFactory& factory,
                                             std::uint64_t files_per_batch)
    : mPaths(std::move(paths)), mFactory(factory), mFilesPerBatch(files_per_batch ? files_per_batch : 1) {
  mReady = Advance();
}

std::optional<FileListBatch> FileListGeneratorImpl::Next() {
  if (!mReady) return std::nullopt;
  std::optional<FileListBatch> out = std::move(mReady);
  mReady = Advance();
  return out;
}

std::optional<FileReader> FileListGeneratorImpl::CreateFile(const std::string& path, const std::string& base) {
  FileReader reader(path, base);
  if (!reader.IsValid()) {
    FH_LOG(kError, L"Error add file %1%", U8(path));
    return std::nullopt;
  }
  if (!exists(reader.GetAbsolutePath())) {
    FH_LOG(kError, L"Error file %1% not exist", U8(reader.GetAbsolutePath()));
    return std::nullopt;
  }
  return reader;
}

std::optional<FileListBatch> FileListGeneratorImpl::Advance() {
  FileListBatch batch;
  while (!mOver) {
    if (mEntryIndex >= mEntries.size()) {
      if (mPathIndex >= mPaths.size()) {
        mOver = true;
        break;
      }
      const std::string& chosen = mPaths[mPathIndex++];
      const auto local = get_local_path(chosen);
      if (!local) {
        FH_LOG(kError, L"Unable to get file path for %1%", U8(chosen));
        mOver = true;
        return std::nullopt;
      }
      mBase = get_parent_path(*local);
      FH_LOG(kDebug, L"Add files from %1%", U8(mBase));
      mEntries = list_files(*local);
      mEntryIndex = 0;
      continue;
    }
    const std::string& entry = mEntries[mEntryIndex++];
    auto reader = CreateFile(entry, mBase);
    if (!reader) continue;
    const std::uint64_t number = mFactory.TakeFileNumber();
    const std::uint64_t size = get_file_size(reader->GetAbsolutePath()).value_or(0);
    const std::uint16_t perms = get_perms(reader->GetAbsolutePath()).value_or(0);
    batch.mFiles.push_back(FileInfo{number, reader->GetRelativePath(), size, perms});
    batch.mReaders.emplace_back(number, std::move(*reader));
    batch.mTotalSize += size;
    if (batch.mFiles.size() >= mFilesPerBatch) return batch;
  }
  if (batch.mFiles.empty()) return std::nullopt;
  return batch;
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
