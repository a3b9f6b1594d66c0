#include "libs/fh-lib/implementation/clipboard/clipboard_writer_apple.h"

#include <utility>

#include "app/far-hand-client/implementation/logging/client_log.h"
#include "base/codecs/encoding.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_formats.h"

namespace vuri {
namespace farhand {
namespace clipboard {

ClipboardWriterApple::ClipboardWriterApple(AppContext& context, std::unique_ptr<os::Pasteboard> pasteboard)
    : ClipboardWriterDefault(context),
      mUtils(std::move(pasteboard), [this](const std::string& type) { OnDataRequested(type); }) {}

ClipboardWriterApple::~ClipboardWriterApple() = default;

void ClipboardWriterApple::SetClipboard(const std::vector<std::string>& types) {
  std::vector<std::string> offered;
  offered.reserve(types.size() + 1);
  offered.push_back(kPrivateMimeType);
  offered.insert(offered.end(), types.begin(), types.end());
  mUtils.SetFlavours(offered);
}

void ClipboardWriterApple::SetData(const std::string& type, std::vector<std::uint8_t>&& data, bool last) {
  std::vector<std::uint8_t> complete;
  {
    std::lock_guard<std::mutex> lock(mDataMutex);
    if (type != mRequestedType) {
      FH_LOG(kError, L"Data for type %1% were not asked for, dropped", DecodeString(type, Encoding::UTF8));
      return;
    }
    mData.insert(mData.end(), data.begin(), data.end());
    if (!last) return;
    complete.swap(mData);
  }
  mUtils.SetData(type, complete);
}

void ClipboardWriterApple::OnDataRequested(const std::string& type) {
  {
    std::lock_guard<std::mutex> lock(mDataMutex);
    mRequestedType = type;
    mData.clear();
  }
  RequestData(type);
}

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
