#pragma once

// The UTF-8 form of exception messages: what UTF-8 cannot carry
// (surrogates, values above U+10FFFF, negative values) becomes '?', so that
// what() always gives valid UTF-8.

#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace detail {

// Appends the UTF-8 form of `text` to `out`.
VURI_EXPORT void AppendUtf8Replacing(StringView text, std::string& out);

}  // namespace detail
}  // namespace vuri
