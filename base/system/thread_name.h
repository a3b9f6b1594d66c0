#pragma once

#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// Names the calling thread for the operating system. Linux keeps at most 15
// bytes: the name is written in UTF-8 and a longer one is cut at the last
// whole character that fits. Reports no failure.
VURI_EXPORT void SetCurrentThreadName(StringView name);

// The calling thread's name as the system holds it (a thread never named
// carries the name it inherited from the thread that started it); bytes that
// are not valid UTF-8 read as "?". Empty when the name cannot be read.
VURI_EXPORT std::wstring GetCurrentThreadName();

namespace detail {

// Longest name, in bytes, that the system keeps for a thread.
constexpr size_t kMaxSystemThreadNameBytes = 15;

// |utf8| cut to at most |max_bytes| without splitting a character.
VURI_EXPORT std::string CutAtCharacterBoundary(const std::string& utf8, size_t max_bytes);

}  // namespace detail
}  // namespace vuri
