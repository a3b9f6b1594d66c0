// Parameter pair strings: name=value pairs separated by white space, a value
// either bare (no white space, no single quote) or in single quotes, where a
// backslash before a quote keeps it in the value ('ab\'cd' is ab'cd) and any
// other backslash stays as it is ('DOMAIN\user' is DOMAIN\user).
#pragma once

#include <string>
#include <vector>

#include "base/codecs/regexp.h"
#include "base/export.h"

namespace vuri {

// One pair: group 1 the name, group 2 the text between single quotes (escapes
// still in), group 3 a bare value. A pair is followed by white space or the
// end of the text. Compiled once; shared and only read.
VURI_EXPORT const RegExp& ParamPairPattern();

// Appends name, value, name, value ... of every pair found in `text`; text
// that is no pair is skipped. `out` is not cleared.
VURI_EXPORT void SplitParamStr(std::vector<std::wstring>& out, const std::wstring& text);

}  // namespace vuri
