#pragma once

// vuri::detail::NativeParam<T>: the holder of one argument or the result of
// a native method, with its object form. Booleans, 64-bit and 32-bit
// integers, doubles and texts are read and written as scalars; every other
// type through its Serialization<T>. The held value is given only as T
// (other types go through the dynamic converters, see param.h).

#include <string>
#include <type_traits>
#include <utility>

#include "base/methods/param.h"
#include "base/serialization/object_reader.h"

namespace vuri {
namespace detail {

template <class T>
void ReadNativeValue(const IObjectReader& reader, T& value) {
  if constexpr (std::is_same<T, bool>::value || std::is_same<T, long long>::value ||
                std::is_same<T, double>::value || std::is_same<T, std::wstring>::value) {
    reader.Read(value);
  } else if constexpr (std::is_same<T, int>::value || std::is_same<T, long>::value) {
    long long wide = 0;
    reader.Read(wide);
    value = static_cast<T>(wide);
  } else {
    Serialization<T>::Read(reader, value);
  }
}

template <class T>
void WriteNativeValue(IObjectWriter& writer, const T& value) {
  if constexpr (std::is_same<T, bool>::value) {
    writer.WriteBool(value);
  } else if constexpr (std::is_same<T, long long>::value || std::is_same<T, int>::value ||
                       std::is_same<T, long>::value) {
    writer.WriteInt(static_cast<long long>(value));
  } else if constexpr (std::is_same<T, double>::value) {
    writer.WriteDouble(value, -1);
  } else if constexpr (std::is_same<T, std::wstring>::value) {
    writer.WriteString(StringView(value));
  } else {
    Serialization<T>::Write(writer, value);
  }
}

template <class T>
class NativeParam final : public IParam {
 public:
  NativeParam() : value_() {}
  explicit NativeParam(T value) : value_(std::move(value)) {}

  void ReadValue(const IObjectReader& reader, FieldType) override { ReadNativeValue(reader, value_); }
  void WriteValue(IObjectWriter& writer, const IFldFormat*) const override { WriteNativeValue(writer, value_); }
  TypeIndex Type() const override { return TypeIndex::Of<T>(); }
  bool CanBeCastedTo(const TypeIndex& type) const override { return type == TypeIndex::Of<T>(); }
  void* TryCastTo(const TypeIndex& type) override { return type == TypeIndex::Of<T>() ? &value_ : nullptr; }

  T& Value() noexcept { return value_; }
  const T& Value() const noexcept { return value_; }

 private:
  T value_;
};

}  // namespace detail
}  // namespace vuri
