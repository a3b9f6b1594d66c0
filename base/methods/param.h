#pragma once

// vuri::detail::IParam: the holder of one argument, or of the result, of a
// native method call, as the binding layer sees it. A holder hands out its
// value only as the types it supports (TryCastTo); for any other type the
// binding layer asks the dynamic converter registry to adapt the holder, and
// the holder then owns the installed converter. After the call, Restore()
// lets that converter write the method's value back into the holder's own.
//
// The binding helpers below take a value of an expected type out of a holder,
// directly or through a converter, and raise the binding layer's type errors.
//
// A holder and its converter are used by one thread at a time.

#include <memory>
#include <typeinfo>

#include "base/export.h"
#include "base/fields/field_type.h"
#include "base/methods/type_index.h"
#include "base/strings/array_view.h"
#include "base/strings/string_view.h"

namespace vuri {

class IFldFormat;
class IObjectReader;
class IObjectWriter;

namespace detail {

class AbstractDynamicConverter;

class VURI_EXPORT IParam {
 public:
  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;
  // Destroys the installed converter, if any, without writing back.
  virtual ~IParam();

  // Reads the held value from its object form; `type` is the field type
  // the caller expects (ftUntyped for none). The default refuses with
  // vuri::Exception (code -1): the holder has no object form.
  virtual void ReadValue(const IObjectReader& reader, FieldType type);
  // Writes the held value in its object form; the field format, when given,
  // describes the field that holds it. The default refuses as ReadValue does.
  virtual void WriteValue(IObjectWriter& writer, const IFldFormat* format) const;
  // The type of the held value.
  virtual TypeIndex Type() const = 0;
  // Whether the held value can be given as `type`.
  virtual bool CanBeCastedTo(const TypeIndex& type) const = 0;
  // The address of the held value as `type`, or null.
  virtual void* TryCastTo(const TypeIndex& type) = 0;
  // Runs after the write-back of Restore(); does nothing by default.
  virtual void DoRestore() {}

  // Writes the installed converter's value back into the held value, if a
  // converter is installed, then calls DoRestore().
  void Restore();

  // The installed converter, or null. The holder owns it.
  AbstractDynamicConverter* InstalledConverter() const noexcept { return converter_.get(); }
  // Installs `converter`, destroying the one installed before (without
  // writing back).
  void InstallConverter(std::unique_ptr<AbstractDynamicConverter> converter) noexcept;

 private:
  std::unique_ptr<AbstractDynamicConverter> converter_;
};

// Restore() of every argument holder in order, then of `result` (never null).
VURI_EXPORT void RestoreAll(const ArrayView<IParam*>& params, IParam* result);

// The holder's value as `type`: TryCastTo when it answers, otherwise through
// a converter that the registry installs in the holder (GetConverted with
// `forResult`); null when neither gives the value.
VURI_EXPORT void* TryCastWithConverter(const std::type_info& type, IParam& param, bool forResult);

// TryCastWithConverter for an argument; null raises vuri::Exception (code -1,
// logged, internal-error user message) naming the method and the type.
VURI_EXPORT void* CastWithConverterOrThrowError(const std::type_info& type, IParam& param,
                                                const StringView& methodName);
// The same for argument number `index`, naming that number and the type.
VURI_EXPORT void* ExtractParameterOrThrowParameterTypeError(IParam& param, unsigned long index,
                                                            const std::type_info& type);
// The same for the result holder (forResult true), naming the method.
VURI_EXPORT void* ExtractResultOrThrowResultTypeError(IParam& param, const StringView& methodName,
                                                      const std::type_info& type);

}  // namespace detail
}  // namespace vuri
