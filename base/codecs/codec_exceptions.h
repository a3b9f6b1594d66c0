#pragma once

// Exceptions of the text codecs.

#include "base/codecs/exception.h"

namespace vuri {

// An input sequence could not be converted.
VURI_DECLARE_EXCEPTION(EncodeException, Exception);
// The run-time encoding value has no converter.
VURI_DECLARE_EXCEPTION(UnsupportedEncodingException, Exception);
// A host-name label could not be converted to punycode.
VURI_DECLARE_EXCEPTION(PunycodeException, Exception);
// Base64 text could not be decoded or written.
VURI_DECLARE_EXCEPTION(Base64Exception, Exception);

}  // namespace vuri
