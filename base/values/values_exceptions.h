#pragma once

// The exceptions of the dynamic values: wrong kinds, missing keys, array
// indexes out of range and the readers' errors when no callback is given.

#include "base/codecs/exception.h"

namespace vuri {

// A value with no kind written as text, or two values whose kind has no order.
VURI_DECLARE_EXCEPTION(AnyValueWrongTypeException, Exception);
// Malformed text read through AnyValue without an error callback.
VURI_DECLARE_EXCEPTION(AnyValueBadStringException, Exception);
// A key that must exist in a HashTable is missing.
VURI_DECLARE_EXCEPTION(HashKeyNotFoundException, Exception);
// Malformed text read through HashTable without an error callback.
VURI_DECLARE_EXCEPTION(HashTableBadStringException, Exception);
// An index at or past the end of a MixedArray.
VURI_DECLARE_EXCEPTION(MixedArrayIndexOutOfRangeException, Exception);
// Malformed text read through MixedArray without an error callback.
VURI_DECLARE_EXCEPTION(MixedArrayBadStringException, Exception);

}  // namespace vuri
