#pragma once

// The UTF-8 form of messages (exception texts, log lines): the library's own
// UTF-8 encoder (EncodeString of Encoding::UTF8) with '?' for every character
// it cannot carry (surrogates and negative values). Byte-order marks are
// dropped, as that encoder drops them.

#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace detail {

// Appends the UTF-8 form of `text` to `out`.
VURI_EXPORT void AppendUtf8Replacing(StringView text, std::string& out);

}  // namespace detail
}  // namespace vuri
