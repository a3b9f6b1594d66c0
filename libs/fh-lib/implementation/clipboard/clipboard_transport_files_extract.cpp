#include "libs/fh-lib/implementation/clipboard/clipboard_transport_files_extract.h"

#include <algorithm>
#include <utility>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "base/codecs/encoding.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_formats.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_text.h"
#include "libs/platform-utils/string_operation.h"

namespace vuri {
namespace farhand {
namespace clipboard {
namespace {

std::string Trim(const std::string& line) {
  static const char kSpace[] = " \t\n\v\f\r";
  const auto first = line.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  const auto last = line.find_last_not_of(kSpace);
  return line.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> SplitFileList(const std::vector<std::uint8_t>& list) {
  const std::string text(list.begin(), list.end());
  StringOperation operation("ClipboardTransportFilesExtract");
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    std::string decoded;
    if (!operation.UrlDecode(line, decoded)) {
      FH_LOG(kError, L"Unable to clear file name %1%", Wide(line));
      continue;
    }
    entries.push_back(std::move(decoded));
  }
  return entries;
}

ClipboardTransportFilesExtract::ClipboardTransportFilesExtract(AppContext& context,
                                                               std::unique_ptr<ClipboardTransport>&& inner)
    : mContext(context), mInner(std::move(inner)) {}

ClipboardTransportFilesExtract::~ClipboardTransportFilesExtract() = default;

void ClipboardTransportFilesExtract::SendClipboard(const std::vector<std::string>& types) {
  const auto& known = FileListMimeTypes();
  const auto found = std::find_if(types.begin(), types.end(), [&](const std::string& type) {
    return std::find(known.begin(), known.end(), type) != known.end();
  });
  if (found != types.end()) {
    FH_LOG(kInfo, L"Find files in clipboard");
    mFilesBuffer.clear();
    mFileListType = *found;
    EventQueuer(mContext.queue, mContext.events).Emit<events::ClipboardProvidesFiles>(mFileListType);
    return;
  }
  ForgetFileList();
  mInner->SendClipboard(types);
}

void ClipboardTransportFilesExtract::SendData(const std::string& type, std::vector<std::uint8_t>&& data,
                                              bool last) {
  if (mCollecting && !mFileListType.empty() && type == mFileListType) {
    mFilesBuffer.insert(mFilesBuffer.end(), data.begin(), data.end());
    if (last) ProcessFilesBuffer();
    return;
  }
  mInner->SendData(type, std::move(data), last);
}

void ClipboardTransportFilesExtract::RequestData(const std::string& type) {
  if (!mFileListType.empty() && type == mFileListType) {
    // Every collection starts from an empty buffer, so that asking twice for
    // the same clipboard's files does not list them twice.
    mFilesBuffer.clear();
    mCollecting = true;
    mInner->ReceiveDataRequest(mFileListType);
    return;
  }
  mCollecting = false;
  mInner->RequestData(type);
}

void ClipboardTransportFilesExtract::ReceiveClipboard(const std::vector<std::string>& types) {
  ForgetFileList();
  mInner->ReceiveClipboard(types);
}

void ClipboardTransportFilesExtract::ReceiveChunkInfo(const std::string& type, std::uint64_t count, bool last) {
  mInner->ReceiveChunkInfo(type, count, last);
}

void ClipboardTransportFilesExtract::ReceiveChunk(std::vector<std::uint8_t>&& chunk) {
  mInner->ReceiveChunk(std::move(chunk));
}

void ClipboardTransportFilesExtract::ReceiveDataRequest(const std::string& type) {
  mInner->ReceiveDataRequest(type);
}

void ClipboardTransportFilesExtract::ProcessFilesBuffer() {
  mCollecting = false;
  std::vector<std::string> entries = SplitFileList(mFilesBuffer);
  mFilesBuffer.clear();
  std::wstring text;
  for (const auto& entry : entries) text += Wide(entry) + L"\n";
  FH_LOG(kDebug, L"Files in clipboard, size: %1%, file list:\n%2%", static_cast<std::uint64_t>(entries.size()),
         text);
  EventQueuer(mContext.queue, mContext.events).Emit<events::FilesInClipboard>(std::move(entries));
}

void ClipboardTransportFilesExtract::ForgetFileList() {
  if (mFileListType.empty()) return;
  mFileListType.clear();
  EventQueuer(mContext.queue, mContext.events).Emit<events::ClipboardProvidesOtherData>();
}

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
