#include "base/strings/enumerator.h"

#include "base/codecs/exception.h"

namespace vuri {
namespace detail {

void ThrowNoCurrentValue() { throw Exception(L"No current value in container"); }

}  // namespace detail
}  // namespace vuri
