#pragma once

// The routing table of clipboard synchronisation: ten subscriptions, each
// forwarding its event to one call on the reader, the writer or the
// transport. It holds no state besides its subscriptions.
//
// The data payloads of ProvideData and SendChunk are handed over (moved out
// of the event): the processor is the last handler of those events.
//
// Threads: built, used and destroyed on the logic thread.

#include "app/far-hand-client/implementation/events/event_subscription_list.h"

namespace vuri {
namespace farhand {

struct AppContext;

namespace clipboard {

class IClipboardReader;
class IClipboardWriter;
class IClipboardTransport;

class ClipboardEventProcessor {
 public:
  // The three parts must outlive the processor.
  ClipboardEventProcessor(AppContext& context, IClipboardReader& reader, IClipboardWriter& writer,
                          IClipboardTransport& transport);
  ClipboardEventProcessor(const ClipboardEventProcessor&) = delete;
  ClipboardEventProcessor& operator=(const ClipboardEventProcessor&) = delete;

 private:
  EventSystem& mEvents;
  EventSubscriptionList mSubscriptions;
  IClipboardReader& mReader;
  IClipboardWriter& mWriter;
  IClipboardTransport& mTransport;
};

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
