// The digit a person reads in one character of a connection code: every
// decimal digit of any script (Unicode general category Nd: Arabic-Indic,
// Devanagari, full-width, mathematical bold ...) and every character that
// compatibility normalisation (NFKC) makes one such digit (superscripts,
// subscripts, circled digits). A character that NFKC makes several
// characters ("10", "1.", "(1)") is no digit.
#pragma once

#include <cstdint>

namespace signaling_server {

// The value 0-9 of the digit `c` reads as; -1 when it reads as none.
int DigitValue(std::uint32_t c);

}  // namespace signaling_server
