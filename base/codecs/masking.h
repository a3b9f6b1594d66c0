#pragma once

#include <cstdint>
#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// Masking of sensitive values for logs. A session identifier is a text of
// 39 characters: the client identifier at 0..7, the user identifier at
// 9..16 (8 hexadecimal digits each) and the secret part at 23..38, which
// masking replaces by the second half of the MD5 of its 16 characters. None
// of these functions throws for bad input: texts that do not fit come back
// unchanged.

// The masked identifier for a 39-character text; any other text unchanged.
VURI_EXPORT std::wstring HashSidSecretPart(StringView sid);
VURI_EXPORT std::wstring HashSidSecretPart(const std::wstring& sid);
// The same into `buffer` (room for 40 characters): the masked identifier and
// a terminating zero; for any other text a single zero and an empty view.
VURI_EXPORT StringView HashSidSecretPart(StringView sid, wchar_t* buffer);

// A copy of `text` with every occurrence of the 39-character `sid` masked;
// an identifier of another length changes nothing.
VURI_EXPORT std::wstring HashAllSidsSecretParts(const std::wstring& text, const std::wstring& sid);
// The same in place; the text's length never changes.
VURI_EXPORT void InPlaceHashAllSidsSecretParts(std::wstring& text, const StringView& sid);

// Positions 0..7 and 9..16 of a text of at least 39 characters; otherwise an
// empty view.
VURI_EXPORT StringView ClientIdBySessionId(const StringView& sid);
VURI_EXPORT StringView UserIdBySessionId(const StringView& sid);
// The same read as hexadecimal numbers; 0 for a short text or bad digits.
VURI_EXPORT std::uint32_t ClientNumberBySessionId(const StringView& sid) noexcept;
VURI_EXPORT std::uint32_t UserNumberBySessionId(const StringView& sid) noexcept;

// "***" followed by at most the three characters before the first "@" and
// everything from it on; a text without "@" comes back unchanged.
VURI_EXPORT std::wstring HideEmail(std::wstring text);
// The digits (and "+") of a telephone number in a masked form such as
// "+7(912)***-**-34".
VURI_EXPORT std::wstring HidePhone(std::wstring text);

// Marks, for the calling execution context, that confidential data is being
// processed; code that writes call traces hides parameters while IsActive()
// is true. Nested scopes keep the outer mark. Threads started through the
// thread initialisers while a scope is active inherit the mark.
class VURI_EXPORT ConfidentialScope {
 public:
  ConfidentialScope();
  ConfidentialScope(ConfidentialScope&& other) noexcept;
  ConfidentialScope(const ConfidentialScope&) = delete;
  ConfidentialScope& operator=(const ConfidentialScope&) = delete;
  ~ConfidentialScope();

  // Whether the calling context is inside a confidential scope.
  static bool IsActive();

 private:
  bool* flag_;  // the context's flag this scope resets, or null
};

}  // namespace vuri
