#include "libs/fh-lib/implementation/network/processor/network_processor.h"

#include <functional>
#include <utility>

#include "app/far-hand-client/implementation/events/catalogue.h"

namespace vuri {
namespace farhand {
namespace {

namespace cb = clipboard::events;
namespace fe = files::events;
constexpr files::Direction kOut = files::Direction::SENDING;

// Subscribes `handler` to E.
template <class E, class F>
void On(EventSubscriptionList& list, F handler) {
  list.Connect(std::function<void(const E&)>(std::move(handler)));
}

}  // namespace

NetworkProcessor::NetworkProcessor(AppContext& context, FhDataChannelProcessor& main, FhDesktopChannel& desktop)
    : context_(context), subscriptions_(context.events), main_(main), desktop_(desktop) {
  auto& s = subscriptions_;
  On<cb::ProvideClipboard<cb::TRANSFER_SEND>>(s, [this](const auto& e) {
    main_.Send(Messages::Clipboard::ProvideClipboard{e.mime_types});
  });
  On<cb::RequestData<cb::TRANSFER_SEND>>(s, [this](const auto& e) {
    main_.Send(Messages::Clipboard::RequestData{e.mime_type});
  });
  On<cb::ChunksInfo<cb::TRANSFER_SEND>>(s, [this](const auto& e) {
    main_.Send(Messages::Clipboard::ChunksInfo{e.mime_type, e.chunk_count, e.last_block});
  });
  On<cb::SendChunk<cb::TRANSFER_SEND>>(s, [this](const auto& e) {
    main_.Send(Messages::Clipboard::SendChunk{e.chunk});
  });
  On<fe::FileSendingSession<kOut>>(s, [this](const auto& e) {
    main_.Send(Messages::FileCopy::FileSendingSession{e.mSessionId, e.mTarget});
  });
  On<fe::FilesList<kOut>>(s, [this](const auto& e) {
    main_.Send(Messages::FileCopy::FilesList{e.mFiles, e.mTotalSize, e.mSessionId});
  });
  On<fe::FileDataChunk<kOut>>(s, [this](const auto& e) {
    main_.Send(Messages::FileCopy::FileDataChunk{e.mChunk.mNum, e.mChunk.mData, e.mChunk.mEof, e.mChunk.mLast});
  });
  On<fe::FileDataChunkAck<kOut>>(s, [this](const auto& e) {
    main_.Send(Messages::FileCopy::FileDataChunkAck{e.mNum});
  });
  On<fe::FileCopyMessage<kOut>>(s, [this](const auto& e) {
    main_.Send(Messages::FileCopy::FileCopyMessage{e.mMessage});
  });
  On<Events::UIEvents::ClientSendCursor>(s, [this](const auto& e) {
    Messages::Mouse::Cursor cursor;
    static_cast<CursorDescription&>(cursor) = e.cursor;
    main_.Send(cursor);
  });
  On<Events::StreamEncoding::DisplayConfigurationChanged>(s, [this](const auto& e) {
    main_.Send(Messages::Streaming::ClientDisplayConfigurationChanged{e.display_count, e.display_index});
  });
  On<Events::StreamEncoding::StreamUpdated>(s, [this](const auto& e) {
    Messages::Streaming::StreamInfoUpdated info;
    static_cast<DisplayInfo&>(info) = e.display;
    main_.Send(info);
  });
  On<Events::StreamEncoding::PacketEncoded>(s, [this](const auto& e) { desktop_.Send(e.packet); });

  EventSystem& events = context.events;
  events.DisableLog<Messages::Clipboard::ProvideClipboard>();
  events.DisableLog<Messages::Clipboard::RequestData>();
  events.DisableLog<Messages::Clipboard::ChunksInfo>();
  events.DisableLog<Messages::Clipboard::SendChunk>();
  events.DisableLog<Messages::FileCopy::FilesList>();
  events.DisableLog<Messages::FileCopy::FileDataChunk>();
  events.DisableLog<Messages::FileCopy::FileDataChunkAck>();
  events.DisableLog<Messages::FileCopy::FileCopyMessage>();
}

}  // namespace farhand
}  // namespace vuri
