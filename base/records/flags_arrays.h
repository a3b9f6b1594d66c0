#pragma once

// The bool-array form of three-state flags: 32 elements, element i from flag
// i (not set: null, false, true). A flag holding the invalid pair value 3
// is logged and refused with vuri::Exception "Недопустимое значение флага!".

#include "base/export.h"
#include "base/fields/tri_flags.h"
#include "base/values/opt_array.h"

namespace vuri {

VURI_EXPORT OptArray<bool> TriFlagsToArray(const TriFlags& flags);

}  // namespace vuri
