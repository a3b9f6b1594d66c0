#include "libs/fh-lib/implementation/clipboard/clipboard_event_processor.h"

#include <utility>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_reader.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_transport.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_writer.h"

namespace vuri {
namespace farhand {
namespace clipboard {
namespace {

// The payload of an event whose last handler takes it over.
template <class T>
T&& TakeOver(const T& payload) {
  return std::move(const_cast<T&>(payload));
}

}  // namespace

ClipboardEventProcessor::ClipboardEventProcessor(AppContext& context, IClipboardReader& reader,
                                                 IClipboardWriter& writer, IClipboardTransport& transport)
    : mEvents(context.events), mSubscriptions(context.events), mReader(reader), mWriter(writer),
      mTransport(transport) {
  using namespace events;
  mSubscriptions
      .Connect<ProvideClipboard<READING>>(
          [this](const ProvideClipboard<READING>& e) { mTransport.SendClipboard(e.mime_types); })
      .Connect<ProvideData<READING>>([this](const ProvideData<READING>& e) {
        mTransport.SendData(e.mime_type, TakeOver(e.data), e.last_block);
      })
      .Connect<RequestData<READING>>(
          [this](const RequestData<READING>& e) { mReader.RequestData(e.mime_type); })
      .Connect<ProvideClipboard<TRANSFER_RECV>>(
          [this](const ProvideClipboard<TRANSFER_RECV>& e) { mTransport.ReceiveClipboard(e.mime_types); })
      .Connect<RequestData<TRANSFER_RECV>>(
          [this](const RequestData<TRANSFER_RECV>& e) { mTransport.ReceiveDataRequest(e.mime_type); })
      .Connect<ChunksInfo<TRANSFER_RECV>>([this](const ChunksInfo<TRANSFER_RECV>& e) {
        mTransport.ReceiveChunkInfo(e.mime_type, e.chunk_count, e.last_block);
      })
      .Connect<SendChunk<TRANSFER_RECV>>(
          [this](const SendChunk<TRANSFER_RECV>& e) { mTransport.ReceiveChunk(TakeOver(e.chunk)); })
      .Connect<ProvideClipboard<WRITING>>(
          [this](const ProvideClipboard<WRITING>& e) { mWriter.SetClipboard(e.mime_types); })
      .Connect<ProvideData<WRITING>>([this](const ProvideData<WRITING>& e) {
        mWriter.SetData(e.mime_type, TakeOver(e.data), e.last_block);
      })
      .Connect<RequestData<WRITING>>(
          [this](const RequestData<WRITING>& e) { mTransport.RequestData(e.mime_type); });
}

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
