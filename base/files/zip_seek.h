#pragma once

// The stream direction of a seek origin that minizip hands its stream
// callbacks; shared by the zip reader and writer.

#include <minizip/ioapi.h>

#include <ios>

namespace vuri {
namespace detail {

// False for an origin minizip does not define.
inline bool ZipSeekDirection(int origin, std::ios_base::seekdir& way) {
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      way = std::ios_base::beg;
      return true;
    case ZLIB_FILEFUNC_SEEK_CUR:
      way = std::ios_base::cur;
      return true;
    case ZLIB_FILEFUNC_SEEK_END:
      way = std::ios_base::end;
      return true;
    default:
      return false;
  }
}

}  // namespace detail
}  // namespace vuri
