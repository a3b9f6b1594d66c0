#include "base/records/named_callback.h"

namespace vuri {

INamedCallback::~INamedCallback() = default;

void INamedCallback::SetName(StringView name) {
  std::wstring copy = name.to_string();
  name_.swap(copy);
}

}  // namespace vuri
