#include "libs/fh-lib/implementation/clipboard/clipboard_reader.h"

#include <utility>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_queuer.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_formats.h"

namespace vuri {
namespace farhand {
namespace clipboard {

bool ClipboardSnapshot::Refresh(const std::vector<std::string>& types, const std::vector<std::uint8_t>& identity) {
  if (HasPrivateMimeType(types)) return false;
  if (types != mTypes) {
    mTypes = types;
    return true;
  }
  if (identity == mIdentity) return false;
  mIdentity = identity;
  return true;
}

ClipboardReaderDefault::ClipboardReaderDefault(AppContext& context) : mContext(context) {}

ClipboardReaderDefault::~ClipboardReaderDefault() = default;

void ClipboardReaderDefault::ProvideClipboard(const std::vector<std::string>& types,
                                              const std::vector<std::uint8_t>& identity) {
  if (!mSnapshot.Refresh(types, identity)) return;
  EventQueuer(mContext.queue, mContext.events).Emit<events::ProvideClipboard<events::READING>>(types);
}

void ClipboardReaderDefault::ProvideData(std::vector<std::uint8_t>&& data, const std::string& type, bool last) {
  EventQueuer(mContext.queue, mContext.events)
      .Emit<events::ProvideData<events::READING>>(type, std::move(data), last);
}

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
