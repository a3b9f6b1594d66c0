#pragma once

// Minimal UTF-8 conversions used by the exception family and the error
// helpers: encoding replaces what UTF-8 cannot carry (surrogates, values
// above U+10FFFF) with '?', decoding replaces malformed bytes with U+FFFD.

#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace detail {

// Appends the UTF-8 form of `text` to `out`.
VURI_EXPORT void AppendUtf8Replacing(StringView text, std::string& out);
// Appends the wide form of UTF-8 `bytes` to `out`.
VURI_EXPORT void AppendWideFromUtf8Replacing(BinaryStringView bytes, std::wstring& out);

}  // namespace detail
}  // namespace vuri
