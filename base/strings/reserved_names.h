#pragma once

#include <string>

#include "base/export.h"

namespace vuri {

// True when the whole text, upper-cased with the process's global std::locale,
// is a reserved device name (CON, NUL, COM1..COM4, LPT1..LPT4, ...) or a
// file-system metadata name ($MFT, $BITMAP, ...). No trimming, no extension removal.
VURI_EXPORT bool IsReservedWord(const std::wstring& text);

// Returns text with every character that file names must not contain
// (< > : " / \ | ? * and tab, line feed, carriage return) replaced by the whole
// replacement string. An empty replacement drops them.
VURI_EXPORT std::wstring ReplaceReservedCharacters(const std::wstring& text, const std::wstring& replacement);

}  // namespace vuri
