#pragma once

// The clipboard format names that mean something to clipboard
// synchronisation. Formats are MIME type names in UTF-8, compared byte for
// byte; every other name passes through unchanged.

#include <string>
#include <vector>

namespace vuri {
namespace farhand {
namespace clipboard {

// The one file-list type: lines separated by "\n", each a (possibly
// percent-encoded) URL of one file or folder. Such a clipboard goes to file
// transfer, never to the operator's clipboard.
inline constexpr char kFileListMimeType[] = "text/uri-list";

// Marks every clipboard that the client wrote itself; a clipboard that
// offers it is never announced, so the operator's clipboard does not come
// back to the operator.
inline constexpr char kPrivateMimeType[] = "far-hand/data";

// The known file-list types, in the order in which they are looked for.
const std::vector<std::string>& FileListMimeTypes();

// Whether `types` holds the private marker type.
bool HasPrivateMimeType(const std::vector<std::string>& types);

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
