#include "libs/fh-lib/implementation/clipboard/clipboard_transport.h"

#include <utility>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "base/codecs/encoding.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_text.h"

namespace vuri {
namespace farhand {
namespace clipboard {
namespace {

}  // namespace

std::wstring MimeTypesText(const std::vector<std::string>& types) {
  std::wstring text;
  for (const auto& type : types) text += Wide(type) + L"\n";
  return text;
}

ClipboardTransport::ClipboardTransport(AppContext& context, std::unique_ptr<ICompression>&& compressor,
                                       std::uint64_t max_collected_size)
    : mContext(context), mCompressor(std::move(compressor)), mMaxCollectedSize(max_collected_size) {}

ClipboardTransport::~ClipboardTransport() = default;

void ClipboardTransport::SendClipboard(const std::vector<std::string>& types) {
  FH_LOG(kInfo, L"Provide a new clipboard");
  FH_LOG(kDebug, L"Mime types:\n%1%", MimeTypesText(types));
  EventQueuer(mContext.queue, mContext.events).Emit<events::ProvideClipboard<events::TRANSFER_SEND>>(types);
}

void ClipboardTransport::SendData(const std::string& type, std::vector<std::uint8_t>&& data, bool last) {
  auto compressed = mCompressor->Compress(data);
  if (!compressed || compressed->empty()) {
    FH_LOG(kError, L"Data compression error!");
    return;
  }
  FH_LOG(kInfo, L"Provide a clipboard data for type %1%, with size %2% compressed to %3% is last chunk %4%",
         Wide(type), static_cast<std::uint64_t>(data.size()), static_cast<std::uint64_t>(compressed->size()), last);
  auto chunks = MakeChunkList(*compressed);
  compressed.reset();
  EventQueuer queuer(mContext.queue, mContext.events);
  queuer.Emit<events::ChunksInfo<events::TRANSFER_SEND>>(type, static_cast<std::uint64_t>(chunks.size()), last);
  for (auto& chunk : chunks) queuer.Emit<events::SendChunk<events::TRANSFER_SEND>>(std::move(chunk));
}

void ClipboardTransport::RequestData(const std::string& type) {
  FH_LOG(kInfo, L"Send request for more data");
  EventQueuer(mContext.queue, mContext.events).Emit<events::RequestData<events::TRANSFER_SEND>>(type);
}

void ClipboardTransport::ReceiveClipboard(const std::vector<std::string>& types) {
  FH_LOG(kInfo, L"Receive a new clipboard");
  FH_LOG(kDebug, L"Mime types:\n%1%", MimeTypesText(types));
  EventQueuer(mContext.queue, mContext.events).Emit<events::ProvideClipboard<events::WRITING>>(types);
}

void ClipboardTransport::ReceiveChunkInfo(const std::string& type, std::uint64_t count, bool last) {
  FH_LOG(kInfo, L"Receive a chunk info for type %1%, count: %2%, is last chunk: %3%", Wide(type), count, last);
  auto pending = std::make_unique<PendingClipboardData>();
  pending->expected_chunk_count = count;
  pending->last = last;
  pending->mime_type = type;
  mPending = std::move(pending);
}

void ClipboardTransport::ReceiveChunk(std::vector<std::uint8_t>&& chunk) {
  // The operator is outside input: a chunk needs an announcement, may not
  // exceed the announced count, and one piece may not grow without bound.
  if (!mPending) {
    FH_LOG(kError, L"Receive a chunk of %1% bytes without a chunk info, dropped",
           static_cast<std::uint64_t>(chunk.size()));
    return;
  }
  if (mPending->delivered || mPending->chunks.size() >= mPending->expected_chunk_count) {
    FH_LOG(kError, L"Receive a chunk beyond the %1% announced for type %2%, dropped", mPending->expected_chunk_count,
           Wide(mPending->mime_type));
    return;
  }
  if (chunk.size() > mMaxCollectedSize - mPending->total_size) {
    FH_LOG(kError, L"Clipboard data for type %1% exceeds %2% bytes, dropped", Wide(mPending->mime_type),
           mMaxCollectedSize);
    mPending->chunks.clear();
    mPending->total_size = 0;
    mPending->delivered = true;
    return;
  }
  mPending->total_size += chunk.size();
  mPending->chunks.push_back(std::move(chunk));
  if (mPending->chunks.size() != mPending->expected_chunk_count) return;

  std::vector<std::uint8_t> joined;
  joined.reserve(mPending->total_size);
  for (const auto& piece : mPending->chunks) joined.insert(joined.end(), piece.begin(), piece.end());
  mPending->chunks.clear();
  mPending->delivered = true;
  ReceiveData(mPending->mime_type, std::move(joined), mPending->last);
}

void ClipboardTransport::ReceiveData(const std::string& type, std::vector<std::uint8_t>&& data, bool last) {
  FH_LOG(kInfo, L"Receive a clipboard data for type %1%, with size %2%, is last chunk %3%", Wide(type),
         static_cast<std::uint64_t>(data.size()), last);
  auto plain = mCompressor->Decompress(data);
  if (!plain) {
    FH_LOG(kError, L"Data uncompression error!");
    return;
  }
  EventQueuer(mContext.queue, mContext.events)
      .Emit<events::ProvideData<events::WRITING>>(type, std::move(*plain), last);
}

void ClipboardTransport::ReceiveDataRequest(const std::string& type) {
  FH_LOG(kInfo, L"Receive request for more data");
  EventQueuer(mContext.queue, mContext.events).Emit<events::RequestData<events::READING>>(type);
}

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
