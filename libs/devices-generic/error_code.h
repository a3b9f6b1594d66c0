#pragma once

// The device framework's own error codes and their description table.
// Native error codes (of the system or a driver) share the same code field.

#include <cstdint>

#include "libs/devices-generic/base_enum.h"

namespace vuri {
namespace devices {
namespace generic {
namespace types {

enum class ErrorCode : std::int32_t {
  UNSUPPORTED_METHOD = -100001,
  INPUT_ARGUMENT_MISSING = -100025,
  NEED_RECALL_LAST_METHOD = -102001,
  UNKNOWN_ERROR = -100100,
};

// Supplies the rows of the ErrorCode description table.
struct ErrorCodeAssistant {
  struct Row {
    ErrorCode value;
    const wchar_t* name;
    const wchar_t* description;
  };
  static const Row* Rows(std::size_t& count) noexcept;
};

using ErrorCodeEnum = lib::BaseEnum<ErrorCode, ErrorCodeAssistant>;

// The description of |code| when the table has one, else its decimal text.
// Writes no line.
String DescriptionOrNumber(ErrorCode code);

}  // namespace types
}  // namespace generic
}  // namespace devices
}  // namespace vuri
