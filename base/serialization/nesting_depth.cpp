#include "base/serialization/nesting_depth.h"

#include "base/codecs/throw_helpers.h"
#include "base/serialization/object_reader.h"
#include "base/values/any_value.h"

namespace vuri {
namespace objform {
namespace {

thread_local unsigned depth = 0;

const wchar_t kDepthExceeded[] = L"Превышена допустимая глубина вложенности";

}  // namespace

NestingLevel::NestingLevel(Direction direction) {
  if (depth >= AnyValue::MAX_DEPTH) {
    if (direction == kReading) detail::ThrowParseError(kDepthExceeded);
    detail::ThrowError(-1, kDepthExceeded);
  }
  ++depth;
}

NestingLevel::~NestingLevel() { --depth; }

bool NestingLevel::IsLimitError(const Exception& error) { return error.ErrorMessage() == kDepthExceeded; }

}  // namespace objform
}  // namespace vuri
