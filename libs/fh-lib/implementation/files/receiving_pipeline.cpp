#include "libs/fh-lib/implementation/files/receiving_pipeline.h"

#include <cstring>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/fh-lib/implementation/files/fs_helpers.h"

namespace vuri {
namespace farhand {
namespace files {

void FileWriterStorage::Insert(std::uint64_t session_id, FilesMap& writers) {
  std::lock_guard<std::mutex> lock(mMutex);
  auto [it, inserted] = mSessions.try_emplace(session_id);
  (void)inserted;
  if (it == mSessions.end()) {
    FH_LOG(kError, L"Unable to emplace file list for session %1%", session_id);
    return;
  }
  for (auto w = writers.begin(); w != writers.end();) {
    if (it->second.count(w->first) == 0) {
      it->second.emplace(w->first, std::move(w->second));
      w = writers.erase(w);
    } else {
      ++w;
    }
  }
}

std::optional<std::pair<FileWriter*, std::uint64_t>> FileWriterStorage::Find(std::uint64_t num) {
  std::lock_guard<std::mutex> lock(mMutex);
  for (auto& [session, files] : mSessions) {
    auto it = files.find(num);
    if (it != files.end()) return std::make_pair(&it->second, session);
  }
  return std::nullopt;
}

void FileWriterStorage::Remove(std::uint64_t num) {
  std::lock_guard<std::mutex> lock(mMutex);
  for (auto s = mSessions.begin(); s != mSessions.end(); ++s) {
    auto it = s->second.find(num);
    if (it == s->second.end()) continue;
    s->second.erase(it);
    if (s->second.empty()) mSessions.erase(s);
    return;
  }
}

bool FileWriterStorage::IsSessionDone(std::uint64_t session_id) {
  std::lock_guard<std::mutex> lock(mMutex);
  return mSessions.count(session_id) == 0;
}

FileDataChunkCollector::Result FileDataChunkCollector::Collect(FileDataChunk chunk, FileData& block) {
  Entry& entry = mEntries[chunk.mNum];
  entry.mBytes += chunk.mData.size();
  const std::uint64_t num = chunk.mNum;
  if (entry.mBytes > kMaxCompressedBlock) {
    FH_LOG(kError, L"Block of file %1% exceeds %2% bytes", num, kMaxCompressedBlock);
    mEntries.erase(num);
    return Result::kError;
  }
  const bool last = chunk.mLast;
  entry.mChunks.push_back(std::move(chunk));
  if (!last) return Result::kPending;
  auto node = mEntries.extract(num);
  if (node.empty()) {
    FH_LOG(kError, L"Get last chunk but unable to steel it from storage");
    return Result::kPending;
  }
  Entry& done = node.mapped();
  block.mNum = num;
  block.mEof = done.mChunks.back().mEof;
  block.mData.resize(done.mBytes);
  std::size_t offset = 0;
  for (const auto& c : done.mChunks) {
    if (!c.mData.empty()) std::memcpy(block.mData.data() + offset, c.mData.data(), c.mData.size());
    offset += c.mData.size();
  }
  return Result::kBlock;
}

std::optional<FileData> FileWriterPreProcess::Process(const FileData& block) {
  auto data = mCompression->Decompress(block.mData);
  if (!data) {
    FH_LOG(kError, L"Error unable to decompress data");
    return std::nullopt;
  }
  return FileData{block.mNum, std::move(*data), block.mEof};
}

std::optional<FileWriterStorage::FilesMap> FileWriterGenerator::Generate(const std::vector<FileInfo>& files,
                                                                         const std::string& folder) {
  FileWriterStorage::FilesMap writers;
  for (const FileInfo& info : files) {
    FH_LOG(kInfo, L"Add num %1% file %2% with base path %3%", info.mNum, U8(info.mPath), U8(folder));
    const auto target = ResolveReceivedPath(folder, info.mPath);
    if (!target) {
      FH_LOG(kError, L"Error create file %1% for writing", U8(info.mPath));
      return std::nullopt;
    }
    FileWriter writer(*target, info.mPerms, folder);
    if (!writer.IsValid()) {
      FH_LOG(kError, L"Error create file %1% for writing", U8(info.mPath));
      return std::nullopt;
    }
    writers.emplace(info.mNum, std::move(writer));
  }
  return writers;
}

bool FileWriterChecker::HasExistingFiles(const FileWriterStorage::FilesMap& writers) {
  for (const auto& [num, writer] : writers) {
    if (writer.Exists()) return true;
  }
  return false;
}

bool FileWriterProcess::Write(FileWriter& writer, const FileData& block) {
  if (!writer.IsOpen() && !writer.Open()) {
    FH_LOG(kError, L"Unable to open file %1% to write", U8(writer.GetAbsolutePath()));
    return false;
  }
  if (!writer.Write(block.mData)) {
    FH_LOG(kError, L"Get write data error for file %1%", U8(writer.GetAbsolutePath()));
    return false;
  }
  return true;
}

void FileListReceiverPolicy::ThreadStopRequest(std::uint64_t) {
  mQueue->Stop();
  mStopRequested = true;
}

bool FileListReceiverPolicy::ThreadMain() {
  auto item = mQueue->Pop();
  if (!item) return true;
  auto writers = mGenerator->Generate(item->mFiles, item->mSessionPath);
  if (!writers) {
    FH_LOG(kError, L"Generate files error");
    mQueuer->Emit<events::ReceivingFailed>();
    return true;
  }
  if (mStopRequested) return true;
  const bool overwrite = mChecker->HasExistingFiles(*writers);
  if (mStopRequested) return true;
  mStorage->Insert(item->mSessionId, *writers);
  mQueuer->Emit<events::FilesAdded>(overwrite);
  return false;
}

void FileListReceiverPolicy::ThreadError(const std::exception* error) {
  FH_LOG(kError, L"File list sending got error %1%", U8(error ? error->what() : "unknown exception"));
}

void FileDataReceiverPolicy::ThreadStopRequest(std::uint64_t) { mQueue->Stop(); }

bool FileDataReceiverPolicy::Fail() {
  mQueuer->Emit<events::ReceivingFailed>();
  return true;
}

bool FileDataReceiverPolicy::ThreadMain() {
  auto chunk = mQueue->Pop();
  if (!chunk) return true;
  FileData joined;
  switch (mCollector->Collect(std::move(*chunk), joined)) {
    case FileDataChunkCollector::Result::kPending:
      return false;
    case FileDataChunkCollector::Result::kError:
      return Fail();
    case FileDataChunkCollector::Result::kBlock:
      break;
  }
  auto block = mPreProcess->Process(joined);
  if (!block) {
    FH_LOG(kError, L"Unable to pre-process data");
    return Fail();
  }
  auto found = mStorage->Find(block->mNum);
  if (!found) {
    FH_LOG(kError, L"Unable to get file with num %1%", block->mNum);
    return Fail();
  }
  if (!FileWriterProcess::Write(*found->first, *block)) {
    FH_LOG(kError, L"Write file error!");
    return Fail();
  }
  mQueuer->Emit<events::NotifyChunkWritten>(block->mNum, static_cast<std::uint64_t>(block->mData.size()));
  mQueuer->Emit<events::FileDataChunkAck<Direction::SENDING>>(block->mNum);
  if (block->mEof) {
    mStorage->Remove(block->mNum);
    if (mStorage->IsSessionDone(found->second)) mQueuer->Emit<events::DownloadFinished>(found->second);
  }
  return false;
}

void FileDataReceiverPolicy::ThreadError(const std::exception* error) {
  FH_LOG(kError, L"File list sending got error %1%", U8(error ? error->what() : "unknown exception"));
}

}  // namespace files
}  // namespace farhand
}  // namespace vuri
