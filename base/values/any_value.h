#pragma once

// vuri::AnyValue: the library's self-describing value, one of null, bool,
// integer, float, text, array (MixedArray) or object (HashTable). Arrays and
// objects are held through shared handles: copying a value shares them, and
// every mutable access first gives this value a handle of its own, so copies
// behave as independent values while staying cheap. A value left without an
// alternative by a failed assignment has the kind Unknown (-1).
//
// Not synchronised: one value is used by one thread at a time (even const
// access may put an empty container in place of a moved-from one).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <variant>

#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include "base/codecs/encoding.h"
#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/destringify.h"
#include "base/strings/string_view.h"
#include "base/strings/stringify.h"
#include "base/values/values_exceptions.h"

namespace vuri {

class HashTable;
class MixedArray;

// Receives the complete message of a reading error.
using ValueErrorCallback = std::function<void(const std::wstring&)>;

class VURI_EXPORT AnyValue {
 public:
  enum class ValueType : int8_t { Unknown = -1, Null = 0, Bool, Int, Float, Text, Array, Object };

  template <ValueType T>
  struct TypeName {
    static const wchar_t* const Name;
  };

  // The result of the readers after a reported error.
  static constexpr unsigned long NPOS = ~0ul - 1;
  // Containers deeper than this are refused by the readers.
  static constexpr unsigned MAX_DEPTH = 512;

  template <class T>
  struct Converter;

  AnyValue() noexcept = default;
  AnyValue(std::nullptr_t) noexcept {}  // NOLINT
  AnyValue(bool v) noexcept : value_(v) {}  // NOLINT
  AnyValue(signed char v) noexcept : value_(int64_t{v}) {}  // NOLINT
  AnyValue(short v) noexcept : value_(int64_t{v}) {}  // NOLINT
  AnyValue(int v) noexcept : value_(int64_t{v}) {}  // NOLINT
  AnyValue(long v) noexcept : value_(int64_t{v}) {}  // NOLINT
  AnyValue(long long v) noexcept : value_(int64_t{v}) {}  // NOLINT
  AnyValue(unsigned char v) noexcept : value_(int64_t{v}) {}  // NOLINT
  AnyValue(unsigned short v) noexcept : value_(int64_t{v}) {}  // NOLINT
  AnyValue(unsigned int v) noexcept : value_(int64_t{v}) {}  // NOLINT
  // Values above 2^63 - 1 throw "Выход за пределы допустимых значений!".
  AnyValue(unsigned long v);  // NOLINT
  AnyValue(unsigned long long v);  // NOLINT
  AnyValue(float v) noexcept : value_(double{v}) {}  // NOLINT
  AnyValue(double v) noexcept : value_(v) {}  // NOLINT
  AnyValue(const wchar_t* v) : value_(std::wstring(v ? v : L"")) {}  // NOLINT
  AnyValue(const std::wstring& v) : value_(v) {}  // NOLINT
  AnyValue(std::wstring&& v) noexcept : value_(std::move(v)) {}  // NOLINT
  AnyValue(StringView v) : value_(v.to_string()) {}  // NOLINT
  // Shares the array's content; the moving form takes the handle over.
  AnyValue(const MixedArray& v);  // NOLINT
  AnyValue(MixedArray&& v);  // NOLINT
  // Both forms share the table's content; the source keeps it.
  AnyValue(const HashTable& v);  // NOLINT
  AnyValue(HashTable&& v);  // NOLINT
  AnyValue(const AnyValue& other) = default;
  // The source keeps its kind: text becomes empty, containers empty.
  AnyValue(AnyValue&& other) noexcept;
  ~AnyValue();

  AnyValue& operator=(const AnyValue& other);
  AnyValue& operator=(AnyValue&& other) noexcept;
  AnyValue& operator=(std::nullptr_t) noexcept;
  AnyValue& operator=(bool v) noexcept;
  AnyValue& operator=(signed char v) noexcept { return SetInt(v); }
  AnyValue& operator=(short v) noexcept { return SetInt(v); }
  AnyValue& operator=(int v) noexcept { return SetInt(v); }
  AnyValue& operator=(long v) noexcept { return SetInt(v); }
  AnyValue& operator=(long long v) noexcept { return SetInt(v); }
  AnyValue& operator=(unsigned char v) noexcept { return SetInt(v); }
  AnyValue& operator=(unsigned short v) noexcept { return SetInt(v); }
  AnyValue& operator=(unsigned int v) noexcept { return SetInt(v); }
  // Stores the 64 bits as they are (2^64 - 1 becomes -1), without a check.
  AnyValue& operator=(unsigned long v) noexcept { return SetInt(static_cast<int64_t>(v)); }
  AnyValue& operator=(unsigned long long v) noexcept { return SetInt(static_cast<int64_t>(v)); }
  AnyValue& operator=(float v) noexcept { return SetFloat(v); }
  AnyValue& operator=(double v) noexcept { return SetFloat(v); }
  AnyValue& operator=(const wchar_t* v);
  AnyValue& operator=(const std::wstring& v);
  AnyValue& operator=(std::wstring&& v);
  AnyValue& operator=(StringView v);
  AnyValue& operator=(const MixedArray& v);
  AnyValue& operator=(MixedArray&& v);
  AnyValue& operator=(const HashTable& v);
  AnyValue& operator=(HashTable&& v);

  ValueType Type() const noexcept;

  // Typed access; another kind throws vuri::Exception "Variant type mismatch".
  bool AsBool() const;
  long long AsInt() const;
  // The int kind is converted.
  double AsFloat() const;
  std::wstring AsText() const;
  MixedArray AsArray() const;
  HashTable AsObject() const;

  bool& BoolRef();
  const bool& BoolRef() const;
  int64_t& IntRef();
  const int64_t& IntRef() const;
  double& FloatRef();
  const double& FloatRef() const;
  std::wstring& TextRef();
  const std::wstring& TextRef() const;

  // Empty for another kind.
  boost::optional<std::wstring> TextOpt() const;
  boost::optional<MixedArray> ArrayOpt() const;
  boost::optional<HashTable> ObjectOpt() const;

  // The mutable forms give this value its own container first.
  MixedArray& ArrayRef();
  const MixedArray& ArrayRef() const;
  HashTable& ObjectRef();
  const HashTable& ObjectRef() const;
  // The caller guarantees the kind.
  MixedArray& ArrayRefUnchecked();
  const MixedArray& ArrayRefUnchecked() const;
  HashTable& ObjectRefUnchecked();
  const HashTable& ObjectRefUnchecked() const;
  // Null for another kind.
  MixedArray* ArrayPtr();
  const MixedArray* ArrayPtr() const;
  HashTable* ObjectPtr();
  const HashTable* ObjectPtr() const;
  MixedArray* ArrayPtrUnchecked() noexcept;
  const MixedArray* ArrayPtrUnchecked() const noexcept;
  HashTable* ObjectPtrUnchecked() noexcept;
  const HashTable* ObjectPtrUnchecked() const noexcept;

  // Element of an array (MixedArrayIndexOutOfRangeException past the end)
  // or member of an object (HashKeyNotFoundException), by value.
  AnyValue operator[](unsigned long index) const;
  AnyValue operator[](int index) const { return (*this)[static_cast<unsigned long>(index)]; }
  AnyValue operator[](const std::wstring& key) const;
  AnyValue operator[](const wchar_t* key) const { return (*this)[std::wstring(key)]; }

  // int and float compare numerically; other kinds by kind code. Ordering
  // two arrays, two objects or two values without a kind throws
  // AnyValueWrongTypeException.
  bool operator==(const AnyValue& other) const;
  bool operator!=(const AnyValue& other) const { return !(*this == other); }
  bool operator<(const AnyValue& other) const;
  bool operator<=(const AnyValue& other) const { return *this < other || *this == other; }
  bool operator>(const AnyValue& other) const { return !(*this < other) && !(*this == other); }
  bool operator>=(const AnyValue& other) const { return !(*this < other); }

  // Text form: compact (indent 0) or indented by `indent` spaces per level.
  // The views returned show the text written into the sink.
  std::wstring ToString() const;
  StringView ToString(const Allocator<wchar_t>& sink) const;
  BinaryStringView ToString(const Allocator<char>& sink, Encoding::Type encoding) const;
  StringView ToHumanReadableString(const Allocator<wchar_t>& sink, unsigned long indent) const;
  BinaryStringView ToHumanReadableString(const Allocator<char>& sink, Encoding::Type encoding,
                                         unsigned long indent) const;
  StringView ToStringWithIndent(const Allocator<wchar_t>& sink, unsigned long indent, unsigned long level) const;
  BinaryStringView ToStringWithIndent(const Allocator<char>& sink, Encoding::Type encoding, unsigned long indent,
                                      unsigned long level) const;

  // Reads one value starting at the first non-space character at or after
  // `pos`; returns the index of its last character, or NPOS after the error
  // went to `on_error` (an empty callback throws AnyValueBadStringException).
  // The value changes only when reading succeeds.
  unsigned long ReadFrom(const StringView& text, unsigned long pos, ValueErrorCallback on_error);
  unsigned long ReadFrom(const std::wstring& text, unsigned long pos, ValueErrorCallback on_error);
  unsigned long FromString(const StringView& text, ValueErrorCallback on_error);
  unsigned long FromString(const std::wstring& text, ValueErrorCallback on_error);
  // Decodes the bytes first (EncodeException when they are not valid).
  unsigned long FromString(const BinaryStringView& text, Encoding::Type encoding, ValueErrorCallback on_error);
  unsigned long FromString(const std::string& text, Encoding::Type encoding, ValueErrorCallback on_error);

 private:
  friend struct ValueAccess;
  using Storage = std::variant<std::nullptr_t, bool, int64_t, double, std::wstring, std::shared_ptr<MixedArray>,
                               std::shared_ptr<HashTable>>;

  AnyValue& SetInt(int64_t v) noexcept;
  AnyValue& SetFloat(double v) noexcept;
  // The container pointer, an empty container put in place of a null one.
  const std::shared_ptr<MixedArray>& ArrayHandle() const;
  const std::shared_ptr<HashTable>& ObjectHandle() const;
  // The same after making the handle this value's own.
  MixedArray& OwnArray();
  HashTable& OwnObject();

  // Const access may replace a null container pointer by an empty container.
  mutable Storage value_;
};

template <>
struct VURI_EXPORT AnyValue::Converter<boost::uuids::uuid> {
  // The text kind parsed as a UUID; mismatch or a bad text throw.
  static boost::uuids::uuid Convert(const AnyValue& value);
  // Empty for another kind or a bad text.
  static boost::optional<boost::uuids::uuid> TryConvert(const AnyValue& value);
  static AnyValue ConvertToAnyValue(const boost::uuids::uuid& id);
};

template <>
struct VURI_EXPORT Stringify<AnyValue> {
  static void ToString(const Allocator<wchar_t>& sink, const AnyValue& value);
};
template <>
struct VURI_EXPORT DeStringify<AnyValue> {
  // Errors throw AnyValueBadStringException.
  static AnyValue FromString(const StringView& text);
};

// Byte streams carry the compact text as UTF-8; input reads one
// whitespace-delimited word.
VURI_EXPORT std::ostream& operator<<(std::ostream& out, const AnyValue& value);
VURI_EXPORT std::wostream& operator<<(std::wostream& out, const AnyValue& value);
VURI_EXPORT std::istream& operator>>(std::istream& in, AnyValue& value);
VURI_EXPORT std::wistream& operator>>(std::wistream& in, AnyValue& value);

}  // namespace vuri
