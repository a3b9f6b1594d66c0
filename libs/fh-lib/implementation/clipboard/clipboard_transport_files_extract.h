#pragma once

// The front of the transport chain: keeps file lists ("text/uri-list") on
// the client's side. A local clipboard that offers a file list is reported
// to file transfer (ClipboardProvidesFiles) instead of being announced to
// the operator; when file transfer asks for that type, the list is read from
// the local clipboard, split into entries and handed over as
// FilesInClipboard. Everything else goes to the inner ClipboardTransport.
//
// Threads: every call on the logic thread; every event it raises is queued.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libs/fh-lib/implementation/clipboard/clipboard_transport.h"

namespace vuri {
namespace farhand {
namespace clipboard {

class ClipboardTransportFilesExtract : public IClipboardTransport {
 public:
  ClipboardTransportFilesExtract(AppContext& context, std::unique_ptr<ClipboardTransport>&& inner);
  ~ClipboardTransportFilesExtract() override;

  void SendClipboard(const std::vector<std::string>& types) override;
  void SendData(const std::string& type, std::vector<std::uint8_t>&& data, bool last) override;
  void RequestData(const std::string& type) override;
  void ReceiveClipboard(const std::vector<std::string>& types) override;
  void ReceiveChunkInfo(const std::string& type, std::uint64_t count, bool last) override;
  void ReceiveChunk(std::vector<std::uint8_t>&& chunk) override;
  void ReceiveDataRequest(const std::string& type) override;

 private:
  void ProcessFilesBuffer();
  void ForgetFileList();

  AppContext& mContext;
  std::unique_ptr<ClipboardTransport> mInner;
  std::string mFileListType;
  std::vector<std::uint8_t> mFilesBuffer;
  bool mCollecting = false;
};

// The entries of a file list: one per "\n"-separated line, trimmed of white
// space and percent-decoded; blank lines are skipped (and logged).
std::vector<std::string> SplitFileList(const std::vector<std::uint8_t>& list);

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
