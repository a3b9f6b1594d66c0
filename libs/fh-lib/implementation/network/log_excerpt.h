#pragma once

// What the log takes of a text that another party chose (ids, host names,
// labels, profile fields, descriptions): the whole of a usual one, and of a
// longer one its start and its size, so that a party that sends megabytes
// of it cannot make the log write megabytes per line.

#include <cstddef>
#include <string>

#include "base/codecs/encoding.h"

namespace vuri {
namespace farhand {

// At most `limit` bytes of `text` (cut before a UTF-8 sequence that would not
// fit), followed by "... (<size> bytes)" when cut.
inline std::wstring LogExcerpt(const std::string& text, std::size_t limit = 128) {
  if (text.size() <= limit) return DecodeString(text, Encoding::UTF8);
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return DecodeString(text.substr(0, end), Encoding::UTF8) + L"... (" + std::to_wstring(text.size()) + L" bytes)";
}

}  // namespace farhand
}  // namespace vuri
