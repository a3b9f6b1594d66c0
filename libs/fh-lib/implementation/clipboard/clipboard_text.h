#pragma once
// Clipboard type names and file lists are UTF-8; logs and paths take them wide.

#include <string>

#include "base/codecs/encoding.h"

namespace vuri {
namespace farhand {
namespace clipboard {

inline std::wstring Wide(const std::string& text) { return DecodeString(text, Encoding::UTF8); }

}  // namespace clipboard
}  // namespace farhand
}  // namespace vuri
