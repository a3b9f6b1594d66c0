#include "libs/devices-generic/error_code.h"

#include "base/strings/stringify.h"

namespace vuri {
namespace devices {
namespace generic {
namespace types {
namespace {

constexpr ErrorCodeAssistant::Row kErrorRows[] = {
    {ErrorCode::UNSUPPORTED_METHOD, L"ErrorCode::UNSUPPORTED_METHOD", L"Метод не поддерживается"},
    {ErrorCode::INPUT_ARGUMENT_MISSING, L"ErrorCode::INPUT_ARGUMENT_MISSING",
     L"Отсутствует обязательный входной аргумент"},
    {ErrorCode::NEED_RECALL_LAST_METHOD, L"ErrorCode::NEED_RECALL_LAST_METHOD",
     L"Требуется повтор последнего вызова драйвера"},
    {ErrorCode::UNKNOWN_ERROR, L"ErrorCode::UNKNOWN_ERROR", L"Неизвестная ошибка"},
};

}  // namespace

const ErrorCodeAssistant::Row* ErrorCodeAssistant::Rows(std::size_t& count) noexcept {
  count = sizeof(kErrorRows) / sizeof(kErrorRows[0]);
  return kErrorRows;
}

String DescriptionOrNumber(ErrorCode code) {
  if (ErrorCodeEnum::HasValue(code)) return ErrorCodeEnum::GetDescription(code);
  return ToWString(static_cast<std::int32_t>(code));
}

}  // namespace types
}  // namespace generic
}  // namespace devices
}  // namespace vuri
