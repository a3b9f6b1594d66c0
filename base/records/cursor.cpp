#include "base/fields/value_types.h"

#include "base/records/cursor.h"

#include "base/codecs/throw_helpers.h"

namespace vuri {

IOneWayCursor::~IOneWayCursor() = default;

const Record& IOneWayCursor::GetCurrent() const {
  if (ImplIsEmpty()) detail::ThrowError(L"Курсор не содержит данных!");
  return ImplData();
}

void ICursor::RewindUntil(unsigned long count) {
  for (unsigned long i = 0; i < count && Next(); ++i) {
  }
}

}  // namespace vuri
