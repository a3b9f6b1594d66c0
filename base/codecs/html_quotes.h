#pragma once

#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// A copy of the text with the double quote, "<" and ">" replaced by
// "&quot;", "&lt;" and "&gt;"; nothing else is touched.
VURI_EXPORT std::wstring EscapeHtml(const std::wstring& text);

// The text without one pair of enclosing double quotes, when it is at least
// two characters long and starts and ends with one; otherwise unchanged.
VURI_EXPORT StringView RemoveQuotes(StringView text);
VURI_EXPORT std::wstring RemoveQuotes(const std::wstring& text);

// The text with a double quote added at each end that lacks one; an empty
// text gives two double quotes.
VURI_EXPORT std::wstring EnsureQuotes(StringView text);
VURI_EXPORT std::wstring EnsureQuotes(const std::wstring& text);

}  // namespace vuri
