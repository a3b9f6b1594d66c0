#include "libs/fh-lib/implementation/clipboard/clipboard_reader_apple.h"

#include <cstring>
#include <utility>
#include <vector>

#include "app/far-hand-client/implementation/logging/client_log.h"

namespace vuri {
namespace farhand {
namespace clipboard {

ClipboardReaderApple::ClipboardReaderApple(AppContext& context, std::unique_ptr<os::Pasteboard> pasteboard)
    : ClipboardReaderDefault(context), mUtils(std::move(pasteboard), nullptr) {}

void ClipboardReaderApple::Update() {
  if (!mUtils.Synchronize()) return;
  ++mChangeCount;
  auto types = mUtils.GetFlavours();
  if (!types) {
    FH_LOG(kError, L"Get pasteboard update, but unable to get falvours");
    return;
  }
  std::vector<std::uint8_t> identity(sizeof mChangeCount);
  std::memcpy(identity.data(), &mChangeCount, sizeof mChangeCount);
  ProvideClipboard(*types, identity);
}

void ClipboardReaderApple::RequestData(const std::string& type) {
  auto data = mUtils.GetFlavourData(type);
  if (!data) return;
  ProvideData(std::move(*data), type, true);
}

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
