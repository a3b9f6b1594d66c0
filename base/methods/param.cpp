#include "base/methods/param.h"

#include <string>
#include <utility>

#include "base/codecs/throw_helpers.h"
#include "base/methods/dynamic_converter_registry.h"

namespace vuri {
namespace detail {
namespace {

// The run-time name of a type, its bytes read as ASCII.
std::wstring TypeName(const std::type_info& type) {
  std::wstring name;
  for (const char* p = type.name(); *p; ++p) name.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
  return name;
}

}  // namespace

IParam::IParam() = default;
IParam::~IParam() = default;

void IParam::ReadValue(const IObjectReader&, FieldType) {
  ThrowError(L"Параметр типа \"" + TypeName(Type().TypeInfo()) + L"\" не читается из объекта");
}

void IParam::WriteValue(IObjectWriter&, const IFldFormat*) const {
  ThrowError(L"Параметр типа \"" + TypeName(Type().TypeInfo()) + L"\" не записывается в объект");
}

void IParam::Restore() {
  if (converter_) converter_->WriteBack(*this);
  DoRestore();
}

void IParam::InstallConverter(std::unique_ptr<AbstractDynamicConverter> converter) noexcept {
  converter_ = std::move(converter);
}

void RestoreAll(const ArrayView<IParam*>& params, IParam* result) {
  for (IParam* param : params) param->Restore();
  result->Restore();
}

void* TryCastWithConverter(const std::type_info& type, IParam& param, bool forResult) {
  const TypeIndex index(type);
  if (void* direct = param.TryCastTo(index)) return direct;
  if (!DynamicConverterRegistry::Instance().TryApplyConverter(index, param)) return nullptr;
  return param.InstalledConverter()->GetConverted(param, forResult);
}

void* CastWithConverterOrThrowError(const std::type_info& type, IParam& param, const StringView& methodName) {
  if (void* value = TryCastWithConverter(type, param, false)) return value;
  ThrowFormattedError(-1, L"Задан неверный тип одного из параметров при вызове метода \"%1%\"! Требуемый тип \"%2%\"",
                      methodName, TypeName(type));
}

void* ExtractParameterOrThrowParameterTypeError(IParam& param, unsigned long index, const std::type_info& type) {
  if (void* value = TryCastWithConverter(type, param, false)) return value;
  ThrowFormattedError(-1, L"Задан неверный тип параметра номер %1%! Требуемый тип \"%2%\"", index, TypeName(type));
}

void* ExtractResultOrThrowResultTypeError(IParam& param, const StringView& methodName, const std::type_info& type) {
  if (void* value = TryCastWithConverter(type, param, true)) return value;
  ThrowFormattedError(-1, L"Задан неверный тип параметра возврата при вызове метода \"%1%\"! Требуемый тип \"%2%\"",
                      methodName, TypeName(type));
}

}  // namespace detail
}  // namespace vuri
