#pragma once

#include <string>

#include "base/export.h"

namespace vuri {

// Character-level plausibility check of an e-mail address: one '@' with a
// non-empty local part before it; each part at most 255 characters of ASCII
// letters and digits, '-', '.', '_' or Cyrillic letters U+0410..U+044F (a part
// ends at a U+0000). Nothing else is examined (an empty domain is accepted).
VURI_EXPORT bool email_validate(const std::wstring& text);

}  // namespace vuri
