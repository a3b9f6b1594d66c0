#include "libs/fh-lib/implementation/clipboard/clipboard_formats.h"

#include <algorithm>

namespace vuri {
namespace farhand {
namespace clipboard {

const std::vector<std::string>& FileListMimeTypes() {
  static const std::vector<std::string> types{kFileListMimeType};
  return types;
}

bool HasPrivateMimeType(const std::vector<std::string>& types) {
  return std::find(types.begin(), types.end(), kPrivateMimeType) != types.end();
}

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
