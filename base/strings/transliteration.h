#pragma once

#include <string>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/string_view.h"

namespace vuri {

// Tables for spelling Russian letters in Latin ones.
enum TransliterationAlgorithm : int {
  kTransliterationSimple = 0,      // Ж J, Х H, Ц CZ, Щ SH, Ы I
  kTransliterationPassport = 1,    // Ж ZH, Х KH, Ц TS, Щ SHCH, Ы Y
  kTransliterationWebSafe = 2,     // Ж J, Х H, Ц TS, Щ SCH, Ы Y; spaces become '_'
};

// Replaces each Russian letter by its table entry (capitals wholly in
// capitals, Ъ and Ь dropped); ' and " become '_' under tables 0 and 1, and
// the space too under table 2. Other characters are copied. A value other
// than 0 and 2 uses table 1. The allocator form appends after what the
// allocator already holds.
VURI_EXPORT void Transliteration(StringView text, const Allocator<wchar_t>& out, TransliterationAlgorithm algorithm);
VURI_EXPORT std::wstring Transliteration(StringView text, TransliterationAlgorithm algorithm);
VURI_EXPORT std::wstring Transliteration(const std::wstring& text, TransliterationAlgorithm algorithm);

// Transliteration with table 2.
VURI_EXPORT std::wstring TransliterationWSCompatible(StringView text);
VURI_EXPORT std::wstring TransliterationWSCompatible(const std::wstring& text);

}  // namespace vuri
