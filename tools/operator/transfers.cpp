#include "tools/operator/transfers.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "app/far-hand-client/implementation/events/catalogue.h"
#include "libs/devices-generic/codecs/compression.h"

namespace vuri {
namespace farhand {

namespace {

constexpr const char* kFileListType = "text/uri-list";

template <class E, class F>
void On(EventSubscriptionList& list, F handler) {
  list.Connect(std::function<void(const E&)>(std::move(handler)));
}

}  // namespace

OperatorTransfers::OperatorTransfers(AppContext& context, NetworkContext& network, const std::string& files_dir,
                                     std::function<void(const std::string&)> out)
    : context_(context),
      network_(network),
      out_(std::move(out)),
      subscriptions_(context.events),
      forward_(context, *network.mMainChannel, *network.mDesktopChannel),
      files_(context.events, context.queue, files_dir, files::ReceiverPlatform{}, std::string()) {
  auto& s = subscriptions_;
  On<Messages::Clipboard::ProvideClipboard>(s, [this](const auto& m) { OnProvideClipboard(m); });
  On<Messages::Clipboard::RequestData>(s, [this](const auto& m) { OnRequestData(m); });
  On<Messages::Clipboard::ChunksInfo>(s, [this](const auto& m) { OnChunksInfo(m); });
  On<Messages::Clipboard::SendChunk>(s, [this](const auto& m) { OnSendChunk(m); });
  On<Messages::FileCopy::FileCopyMessage>(
      s, [this](const auto& m) { out_("FILECOPY " + std::to_string(static_cast<int>(m.mCode))); });
  On<files::events::NotifyDownloadFinished>(s, [this](const auto&) { out_("FILES-RECEIVED"); });
  // File transfer asks the clipboard for the offered paths when the client pastes.
  On<clipboard::events::RequestData<clipboard::events::WRITING>>(s, [this](const auto& e) {
    if (e.mime_type == kFileListType) {
      context_.events.Emit<clipboard::events::FilesInClipboard>(offeredFiles_);
    }
  });
}

OperatorTransfers::~OperatorTransfers() = default;

bool OperatorTransfers::Command(const std::string& verb, std::istringstream& in) {
  if (verb == "clipboard") {
    offered_.clear();
    std::vector<std::string> types;
    std::string type, path;
    while (in >> type >> path) {
      std::ifstream file(path, std::ios::binary);
      if (!file) {
        out_("ERROR cannot read " + path);
        return true;
      }
      // Compressed now: the client's paste waits for the data only a second.
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
      auto compressed = ZlibCompression(7).Compress(bytes);
      if (!compressed) {
        out_("ERROR cannot compress " + path);
        return true;
      }
      offered_[type] = std::move(*compressed);
      types.push_back(type);
    }
    network_.mMainChannel->Send(Messages::Clipboard::ProvideClipboard{types});
  } else if (verb == "paste") {
    in >> pasteType_ >> pasteFile_;
    pasteChunks_ = 0;
    pasteGot_ = 0;
    pasteData_.clear();
    network_.mMainChannel->Send(Messages::Clipboard::RequestData{pasteType_});
  } else if (verb == "offer-files") {
    offeredFiles_.clear();
    std::string path;
    while (in >> path) offeredFiles_.push_back(path);
    context_.events.Emit<clipboard::events::ClipboardProvidesFiles>(std::string(kFileListType));
  } else if (verb == "raw-list") {
    constexpr std::uint64_t kSession = 1000;
    std::vector<files::FileInfo> list;
    std::string path;
    while (in >> path) list.push_back(files::FileInfo{list.size(), path, 1, 0644});
    FhDataChannelProcessor& main = *network_.mMainChannel;
    main.Send(Messages::FileCopy::FileSendingSession{kSession, files::TargetFileDirectory::DOWNLOAD});
    main.Send(Messages::FileCopy::FilesList{list, static_cast<std::uint64_t>(list.size()), kSession});
    const auto data = ZlibCompression(7).Compress(std::vector<std::uint8_t>{'x'});
    for (const auto& info : list) main.Send(Messages::FileCopy::FileDataChunk{info.mNum, *data, true, true});
  } else if (verb == "get-files") {
    context_.events.Emit<Events::KeyboardHook::PressedCtrlV>();
  } else {
    return false;
  }
  return true;
}

void OperatorTransfers::OnProvideClipboard(const Messages::Clipboard::ProvideClipboard& m) {
  std::string line = "CLIPBOARD-OFFER";
  for (const auto& type : m.mMimeTypes) line += " " + type;
  out_(line);
}

void OperatorTransfers::OnRequestData(const Messages::Clipboard::RequestData& m) {
  out_("CLIPBOARD-REQUEST " + m.mMimeType);
  auto it = offered_.find(m.mMimeType);
  if (it == offered_.end()) return;
  auto chunks = clipboard::MakeChunkList(it->second);
  network_.mMainChannel->Send(
      Messages::Clipboard::ChunksInfo{m.mMimeType, static_cast<std::uint64_t>(chunks.size()), true});
  for (auto& chunk : chunks) network_.mMainChannel->Send(Messages::Clipboard::SendChunk{std::move(chunk)});
}

void OperatorTransfers::OnChunksInfo(const Messages::Clipboard::ChunksInfo& m) {
  if (m.mMimeType != pasteType_) {
    out_("ERROR data for " + m.mMimeType + " instead of " + pasteType_);
    return;
  }
  pasteChunks_ = m.mChunkCount;
  pasteGot_ = 0;
  pasteData_.clear();
}

void OperatorTransfers::OnSendChunk(const Messages::Clipboard::SendChunk& m) {
  if (pasteGot_ >= pasteChunks_) return;
  pasteData_.insert(pasteData_.end(), m.mData.begin(), m.mData.end());
  if (++pasteGot_ < pasteChunks_) return;
  auto plain = ZlibCompression(7).Decompress(pasteData_);
  if (!plain) {
    out_("ERROR cannot inflate " + pasteType_);
    return;
  }
  std::ofstream(pasteFile_, std::ios::binary)
      .write(reinterpret_cast<const char*>(plain->data()), static_cast<std::streamsize>(plain->size()));
  out_("CLIPBOARD-DATA " + pasteType_ + " " + std::to_string(plain->size()));
}

}  // namespace farhand
}  // namespace vuri
