#pragma once

#include <istream>
#include <string>

#include "base/export.h"

namespace vuri {

// Empties out, appends the stream's bytes in blocks of 4096 until a read
// delivers none, then clears all of the stream's state flags so that it can
// be used again. Returns the stream.
VURI_EXPORT std::istream& ReadAllFromStreamIntoString(std::istream& stream, std::string& out);

}  // namespace vuri
