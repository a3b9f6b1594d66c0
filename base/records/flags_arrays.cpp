#include "base/records/flags_arrays.h"

#include "base/codecs/throw_helpers.h"

namespace vuri {

OptArray<bool> TriFlagsToArray(const TriFlags& flags) {
  OptArray<bool> out;
  out.Items().reserve(TriFlags::kFlagCount);
  for (unsigned long i = 0; i < TriFlags::kFlagCount; ++i) {
    switch (flags.Flag(i)) {
      case TriFlags::NoValue:
        out.push_back(boost::none);
        break;
      case TriFlags::False:
        out.push_back(false);
        break;
      case TriFlags::True:
        out.push_back(true);
        break;
      default:
        detail::ThrowError(L"Недопустимое значение флага!");
    }
  }
  return out;
}

OptArray<bool> TriFlags::ToArray() const { return TriFlagsToArray(*this); }

}  // namespace vuri
