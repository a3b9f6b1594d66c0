#pragma once

// DejaVu Sans, linked into the program from the font file found at build
// time. The bytes are read-only and live as long as the program.

#include <cstddef>

namespace vuri {
namespace farhand {

const unsigned char* EmbeddedTextFontData();
std::size_t EmbeddedTextFontSize();

}  // namespace farhand
}  // namespace vuri
