#pragma once

// Where ClipboardController gets its parts. The reader and the writer use
// the system clipboard of the platform layer, each through its own
// connection.

#include <memory>

#include "libs/devices-generic/codecs/compression.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_reader.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_transport.h"
#include "libs/fh-lib/implementation/clipboard/clipboard_writer.h"

namespace vuri {
namespace farhand {
namespace clipboard {

std::unique_ptr<IClipboardReader> CreateClipboardReader(AppContext& context);
std::unique_ptr<IClipboardWriter> CreateClipboardWriter(AppContext& context);
// A ClipboardTransport owning `compressor`, behind a
// ClipboardTransportFilesExtract that owns it.
std::unique_ptr<IClipboardTransport> CreateClipboardTransport(AppContext& context,
                                                              std::unique_ptr<ICompression>&& compressor);

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
