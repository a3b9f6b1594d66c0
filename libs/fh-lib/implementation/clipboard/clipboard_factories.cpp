#include "libs/fh-lib/implementation/clipboard/clipboard_factories.h"

#include <utility>

#include "libs/fh-lib/implementation/clipboard/clipboard_reader_apple.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_transport_files_extract.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_writer_apple.h"
#include "libs/os-layer/pasteboard.h"

namespace vuri {
namespace farhand {
namespace clipboard {

std::unique_ptr<IClipboardReader> CreateClipboardReader(AppContext& context) {
  return std::make_unique<ClipboardReaderApple>(context, os::CreatePasteboard());
}

std::unique_ptr<IClipboardWriter> CreateClipboardWriter(AppContext& context) {
  return std::make_unique<ClipboardWriterApple>(context, os::CreatePasteboard());
}

std::unique_ptr<IClipboardTransport> CreateClipboardTransport(AppContext& context,
                                                              std::unique_ptr<ICompression>&& compressor) {
  return std::make_unique<ClipboardTransportFilesExtract>(
      context, std::make_unique<ClipboardTransport>(context, std::move(compressor)));
}

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
