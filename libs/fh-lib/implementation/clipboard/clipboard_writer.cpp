#include "libs/fh-lib/implementation/clipboard/clipboard_writer.h"

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"

namespace vuri {
namespace farhand {
namespace clipboard {

ClipboardWriterDefault::ClipboardWriterDefault(AppContext& context) : mContext(context) {}

void ClipboardWriterDefault::RequestData(const std::string& type) {
  EventQueuer(mContext.queue, mContext.events).Emit<events::RequestData<events::WRITING>>(type);
}

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
