#include "base/serialization/conversion_map.h"

#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/allocator.h"
#include "base/strings/format.h"

namespace vuri {
namespace {

// Private to the name lookups: callers catch vuri::Exception.
VURI_DECLARE_EXCEPTION(RPCTypeSystemExceptionConversionMap, Exception);
VURI_DEFINE_EXCEPTION(RPCTypeSystemExceptionConversionMap);

[[noreturn]] void ThrowConversionError(const std::wstring& message) {
  detail::LogErrorBeforeThrow(StringView(message));
  throw RPCTypeSystemExceptionConversionMap(-1, message, detail::InternalErrorUserMessage());
}

}  // namespace

boost::optional<StringView> ConversionMap::TryTypeName(FieldType type) {
  const auto& table = FieldTypeToNameTable();
  const auto it = table.find(static_cast<int32_t>(type));
  if (it == table.end()) return boost::none;
  return it->second;
}

StringView ConversionMap::TypeName(FieldType type) {
  if (auto name = TryTypeName(type)) return *name;
  ThrowConversionError(L"Неизвестная константа типа поля.");
}

boost::optional<FieldType> ConversionMap::TryTypeConstant(const StringView& name) {
  const auto& table = FieldNameToTypeTable();
  const auto it = table.find(name);
  if (it == table.end()) return boost::none;
  return it->second;
}

FieldType ConversionMap::TypeConstant(const StringView& name) {
  if (auto type = TryTypeConstant(name)) return *type;
  std::wstring message;
  AppendFormat(message, StringView(L"Неизвестная строковая константа типа поля %1%"), name);
  ThrowConversionError(message);
}

}  // namespace vuri
