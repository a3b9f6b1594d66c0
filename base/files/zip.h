#pragma once

// The zip writer's vocabulary that other parts of the library share: the
// compression level (also the level of the gzip functions) and the 8-bit
// encodings of entry names.

#include "base/export.h"

namespace vuri {

class VURI_EXPORT Zip {
 public:
  // Handed to zlib unchanged as the deflate level; 2 to 8 are valid too.
  enum class CompressionLevel : int {
    DefaultCompression = -1,
    NoCompression = 0,
    BestSpeed = 1,
    BestCompression = 9,
  };

  // Encoding of stored entry names; any value but Cp866 selects CP1251.
  enum class NameCoding : int {
    Cp866 = 0,
    Cp1251 = 1,
  };
};

}  // namespace vuri
