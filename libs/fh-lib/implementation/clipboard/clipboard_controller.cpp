#include "libs/fh-lib/implementation/clipboard/clipboard_controller.h"

#include <utility>

#include "app/far-hand-client/implementation/events/catalogue.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_factories.h"

namespace vuri {
namespace farhand {
namespace {

// zlib's scale of 0 to 9.
constexpr int kCompressionLevel = 7;

}  // namespace

ClipboardParts ClipboardParts::System() {
  ClipboardParts parts;
  parts.reader = clipboard::CreateClipboardReader;
  parts.writer = clipboard::CreateClipboardWriter;
  return parts;
}

ClipboardController::ClipboardController(AppContext& context, ClipboardParts parts)
    : mEvents(context.events),
      mSubscriptions(context.events),
      mReader(parts.reader(context)),
      mTransport(clipboard::CreateClipboardTransport(context, std::make_unique<ZlibCompression>(kCompressionLevel))),
      mWriter(parts.writer(context)),
      mPoller(std::make_unique<clipboard::ClipboardReaderPoller>(context, *mReader, parts.poll_interval)),
      mProcessor(context, *mReader, *mWriter, *mTransport) {
  mSubscriptions.Connect(&ClipboardController::OnProvideClipboard, this)
      .Connect(&ClipboardController::OnRequestData, this)
      .Connect(&ClipboardController::OnChunksInfo, this)
      .Connect(&ClipboardController::OnSendChunk, this);
}

ClipboardController::~ClipboardController() = default;

void ClipboardController::OnProvideClipboard(const Messages::Clipboard::ProvideClipboard& message) {
  mEvents.Emit<clipboard::events::ProvideClipboard<clipboard::events::TRANSFER_RECV>>(message.mMimeTypes);
}

void ClipboardController::OnRequestData(const Messages::Clipboard::RequestData& message) {
  mEvents.Emit<clipboard::events::RequestData<clipboard::events::TRANSFER_RECV>>(message.mMimeType);
}

void ClipboardController::OnChunksInfo(const Messages::Clipboard::ChunksInfo& message) {
  mEvents.Emit<clipboard::events::ChunksInfo<clipboard::events::TRANSFER_RECV>>(
      message.mMimeType, message.mChunkCount, message.mIsLast);
}

void ClipboardController::OnSendChunk(const Messages::Clipboard::SendChunk& message) {
  mEvents.Emit<clipboard::events::SendChunk<clipboard::events::TRANSFER_RECV>>(message.mData);
}

std::unique_ptr<IController> MakeClipboardController(AppContext& context) {
  return std::make_unique<ClipboardController>(context);
}

}  // namespace farhand
}  // namespace vuri
