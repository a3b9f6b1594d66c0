#pragma once

// The session's outgoing traffic: each of the 13 application events below
// becomes one message on "main" (a record and one zero byte) or, for an
// encoded video packet, the packet's bytes alone on "desktop_over_dc".
// Nothing is buffered or merged. Incoming messages do not pass through here;
// the processor only keeps the reception of clipboard and file-copy messages
// out of the event trace, for the rest of the run.
//
// Holds references to the two endpoints, which outlive it. Threads: the
// logic thread only.

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/fh-lib/implementation/network/peer/channel_processors.h"

namespace vuri {
namespace farhand {

class NetworkProcessor {
 public:
  NetworkProcessor(AppContext& context, FhDataChannelProcessor& main, FhDesktopChannel& desktop);
  NetworkProcessor(const NetworkProcessor&) = delete;
  NetworkProcessor& operator=(const NetworkProcessor&) = delete;

 private:
  AppContext& context_;
  EventSubscriptionList subscriptions_;
  FhDataChannelProcessor& main_;
  FhDesktopChannel& desktop_;
};

}  // namespace farhand
}  // namespace vuri
