#pragma once

// The controller of clipboard synchronisation for one connected session. It
// builds the reader, the compressing transport chain, the writer and the
// polling thread, routes between them with a ClipboardEventProcessor, and
// re-raises the four clipboard peer messages as TRANSFER_RECV events.
//
// Threads: built and destroyed on the logic thread; its handlers run there.

#include <chrono>
#include <functional>
#include <memory>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_event_processor.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_reader.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_reader_poller.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_transport.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_writer.h"
#include "libs/fh-lib/implementation/messages/peer_messages.h"

namespace vuri {
namespace farhand {

// The parts a test replaces; the defaults are the system clipboard's.
struct ClipboardParts {
  std::function<std::unique_ptr<clipboard::IClipboardReader>(AppContext&)> reader;
  std::function<std::unique_ptr<clipboard::IClipboardWriter>(AppContext&)> writer;
  std::chrono::seconds poll_interval{1};

  static ClipboardParts System();
};

class ClipboardController : public IController {
 public:
  explicit ClipboardController(AppContext& context, ClipboardParts parts = ClipboardParts::System());
  ~ClipboardController() override;
  ClipboardController(const ClipboardController&) = delete;
  ClipboardController& operator=(const ClipboardController&) = delete;

  // The controller has no view.
  void Draw() override {}

 private:
  void OnProvideClipboard(const Messages::Clipboard::ProvideClipboard& message);
  void OnRequestData(const Messages::Clipboard::RequestData& message);
  void OnChunksInfo(const Messages::Clipboard::ChunksInfo& message);
  void OnSendChunk(const Messages::Clipboard::SendChunk& message);

  EventSystem& mEvents;
  EventSubscriptionList mSubscriptions;
  std::unique_ptr<clipboard::IClipboardReader> mReader;
  std::unique_ptr<clipboard::IClipboardTransport> mTransport;
  std::unique_ptr<clipboard::IClipboardWriter> mWriter;
  std::unique_ptr<clipboard::ClipboardReaderPoller> mPoller;
  clipboard::ClipboardEventProcessor mProcessor;
};

// The creator that the root controller calls when a session is connected.
std::unique_ptr<IController> MakeClipboardController(AppContext& context);

}  // namespace farhand
}  // namespace vuri
