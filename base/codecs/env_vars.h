#pragma once

#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// Expands the environment variables of a setting such as a data folder:
// "$NAME" and "${NAME}" (NAME of letters, digits and "_", not starting with
// a digit) become the variable's value, an unset variable becomes nothing.
// Nothing else is interpreted: blanks and quotes stay as they are, the text
// is not split into words, and no command is ever run. Command substitution
// ("$(" or a backquote), a "${" without a valid name and closing brace, and
// a result without any non-blank character raise vuri::Exception "Unable to
// perform env vars substitution in string " followed by the text. A text or
// value that the file-system encoding cannot carry raises EncodeException.
// An empty text gives an empty result.
VURI_EXPORT std::wstring ExpandEnvVars(const StringView& text);

}  // namespace vuri
