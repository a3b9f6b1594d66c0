#include "base/values/any_value.h"

#include <cmath>
#include <utility>
#include <vector>

#include "base/datetime/uuid.h"
#include "base/strings/format.h"
#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"
#include "base/values/nested_release.h"

namespace vuri {

VURI_DEFINE_EXCEPTION(AnyValueWrongTypeException);
VURI_DEFINE_EXCEPTION(AnyValueBadStringException);
VURI_DEFINE_EXCEPTION(HashKeyNotFoundException);
VURI_DEFINE_EXCEPTION(HashTableBadStringException);
VURI_DEFINE_EXCEPTION(MixedArrayIndexOutOfRangeException);
VURI_DEFINE_EXCEPTION(MixedArrayBadStringException);

template <> const wchar_t* const AnyValue::TypeName<AnyValue::ValueType::Unknown>::Name = L"unknown";
template <> const wchar_t* const AnyValue::TypeName<AnyValue::ValueType::Null>::Name = L"null";
template <> const wchar_t* const AnyValue::TypeName<AnyValue::ValueType::Bool>::Name = L"bool";
template <> const wchar_t* const AnyValue::TypeName<AnyValue::ValueType::Int>::Name = L"int";
template <> const wchar_t* const AnyValue::TypeName<AnyValue::ValueType::Float>::Name = L"float";
template <> const wchar_t* const AnyValue::TypeName<AnyValue::ValueType::Text>::Name = L"text";
template <> const wchar_t* const AnyValue::TypeName<AnyValue::ValueType::Array>::Name = L"array";
template <> const wchar_t* const AnyValue::TypeName<AnyValue::ValueType::Object>::Name = L"object";

namespace {

[[noreturn]] void ThrowMismatch() { throw Exception(-1, L"Variant type mismatch"); }

[[noreturn]] void ThrowOutOfRange() { throw Exception(-1, L"Выход за пределы допустимых значений!"); }

const wchar_t* KindName(AnyValue::ValueType t) {
  using VT = AnyValue::ValueType;
  switch (t) {
    case VT::Null: return AnyValue::TypeName<VT::Null>::Name;
    case VT::Bool: return AnyValue::TypeName<VT::Bool>::Name;
    case VT::Int: return AnyValue::TypeName<VT::Int>::Name;
    case VT::Float: return AnyValue::TypeName<VT::Float>::Name;
    case VT::Text: return AnyValue::TypeName<VT::Text>::Name;
    case VT::Array: return AnyValue::TypeName<VT::Array>::Name;
    case VT::Object: return AnyValue::TypeName<VT::Object>::Name;
    default: return AnyValue::TypeName<VT::Unknown>::Name;
  }
}

template <class T, class V>
T& Get(V& storage) {
  T* p = std::get_if<T>(&storage);
  if (!p) ThrowMismatch();
  return *p;
}

}  // namespace

AnyValue::AnyValue(unsigned long v) {
  if (v > static_cast<unsigned long>(INT64_MAX)) ThrowOutOfRange();
  value_ = static_cast<int64_t>(v);
}
AnyValue::AnyValue(unsigned long long v) : AnyValue(static_cast<unsigned long>(v)) {}
AnyValue::AnyValue(const MixedArray& v) : value_(std::make_shared<MixedArray>(v)) {}
AnyValue::AnyValue(MixedArray&& v) : value_(std::make_shared<MixedArray>(std::move(v))) {}
AnyValue::AnyValue(const HashTable& v) : value_(std::make_shared<HashTable>(v)) {}
AnyValue::AnyValue(HashTable&& v) : value_(std::make_shared<HashTable>(static_cast<const HashTable&>(v))) {}

AnyValue::AnyValue(AnyValue&& other) noexcept : value_(std::move(other.value_)) {
  if (auto* text = std::get_if<std::wstring>(&other.value_)) text->clear();
}

AnyValue::~AnyValue() {
  // A container may hold containers nested to any depth: it ends after this
  // value, not inside its destructor.
  if (auto* array = std::get_if<std::shared_ptr<MixedArray>>(&value_)) {
    detail::ReleaseNested(std::move(*array));
  } else if (auto* object = std::get_if<std::shared_ptr<HashTable>>(&value_)) {
    detail::ReleaseNested(std::move(*object));
  }
}

AnyValue& AnyValue::operator=(const AnyValue& other) {
  if (this != &other) value_ = other.value_;
  return *this;
}
AnyValue& AnyValue::operator=(AnyValue&& other) noexcept {
  if (this != &other) {
    value_ = std::move(other.value_);
    if (auto* text = std::get_if<std::wstring>(&other.value_)) text->clear();
  }
  return *this;
}
AnyValue& AnyValue::operator=(std::nullptr_t) noexcept {
  value_.emplace<std::nullptr_t>();
  return *this;
}
AnyValue& AnyValue::operator=(bool v) noexcept {
  value_.emplace<bool>(v);
  return *this;
}
AnyValue& AnyValue::SetInt(int64_t v) noexcept {
  value_.emplace<int64_t>(v);
  return *this;
}
AnyValue& AnyValue::SetFloat(double v) noexcept {
  value_.emplace<double>(v);
  return *this;
}
AnyValue& AnyValue::operator=(const wchar_t* v) {
  value_.emplace<std::wstring>(v ? v : L"");
  return *this;
}
AnyValue& AnyValue::operator=(const std::wstring& v) {
  if (auto* text = std::get_if<std::wstring>(&value_)) {
    if (text == &v) return *this;
  }
  value_.emplace<std::wstring>(v);
  return *this;
}
AnyValue& AnyValue::operator=(std::wstring&& v) {
  value_.emplace<std::wstring>(std::move(v));
  return *this;
}
AnyValue& AnyValue::operator=(StringView v) {
  std::wstring copy = v.to_string();  // `v` may look into the current text
  value_.emplace<std::wstring>(std::move(copy));
  return *this;
}
// The new handle is made before the old alternative goes: the source may be
// a container inside the current value.
AnyValue& AnyValue::operator=(const MixedArray& v) {
  auto handle = std::make_shared<MixedArray>(v);
  value_.emplace<std::shared_ptr<MixedArray>>(std::move(handle));
  return *this;
}
AnyValue& AnyValue::operator=(MixedArray&& v) {
  auto handle = std::make_shared<MixedArray>(std::move(v));
  value_.emplace<std::shared_ptr<MixedArray>>(std::move(handle));
  return *this;
}
AnyValue& AnyValue::operator=(const HashTable& v) {
  auto handle = std::make_shared<HashTable>(v);
  value_.emplace<std::shared_ptr<HashTable>>(std::move(handle));
  return *this;
}
AnyValue& AnyValue::operator=(HashTable&& v) { return *this = static_cast<const HashTable&>(v); }

AnyValue::ValueType AnyValue::Type() const noexcept {
  if (value_.valueless_by_exception()) return ValueType::Unknown;
  return static_cast<ValueType>(value_.index());
}

bool AnyValue::AsBool() const { return Get<bool>(value_); }
long long AnyValue::AsInt() const { return Get<int64_t>(value_); }
double AnyValue::AsFloat() const {
  if (auto* i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
  return Get<double>(value_);
}
std::wstring AnyValue::AsText() const { return Get<std::wstring>(value_); }
MixedArray AnyValue::AsArray() const { return ArrayRef(); }
HashTable AnyValue::AsObject() const { return ObjectRef(); }

bool& AnyValue::BoolRef() { return Get<bool>(value_); }
const bool& AnyValue::BoolRef() const { return Get<bool>(value_); }
int64_t& AnyValue::IntRef() { return Get<int64_t>(value_); }
const int64_t& AnyValue::IntRef() const { return Get<int64_t>(value_); }
double& AnyValue::FloatRef() { return Get<double>(value_); }
const double& AnyValue::FloatRef() const { return Get<double>(value_); }
std::wstring& AnyValue::TextRef() { return Get<std::wstring>(value_); }
const std::wstring& AnyValue::TextRef() const { return Get<std::wstring>(value_); }

boost::optional<std::wstring> AnyValue::TextOpt() const {
  if (auto* text = std::get_if<std::wstring>(&value_)) return *text;
  return boost::none;
}
boost::optional<MixedArray> AnyValue::ArrayOpt() const {
  if (Type() != ValueType::Array) return boost::none;
  return *ArrayHandle();
}
boost::optional<HashTable> AnyValue::ObjectOpt() const {
  if (Type() != ValueType::Object) return boost::none;
  return *ObjectHandle();
}

const std::shared_ptr<MixedArray>& AnyValue::ArrayHandle() const {
  auto& handle = std::get<std::shared_ptr<MixedArray>>(value_);
  if (!handle) handle = std::make_shared<MixedArray>();
  return handle;
}
const std::shared_ptr<HashTable>& AnyValue::ObjectHandle() const {
  auto& handle = std::get<std::shared_ptr<HashTable>>(value_);
  if (!handle) handle = std::make_shared<HashTable>();
  return handle;
}
MixedArray& AnyValue::OwnArray() {
  auto& handle = std::get<std::shared_ptr<MixedArray>>(value_);
  if (!handle) {
    handle = std::make_shared<MixedArray>();
  } else if (handle.use_count() > 1) {
    handle = std::make_shared<MixedArray>(*handle);
  }
  return *handle;
}
HashTable& AnyValue::OwnObject() {
  auto& handle = std::get<std::shared_ptr<HashTable>>(value_);
  if (!handle) {
    handle = std::make_shared<HashTable>();
  } else if (handle.use_count() > 1) {
    handle = std::make_shared<HashTable>(*handle);
  }
  return *handle;
}

MixedArray& AnyValue::ArrayRef() {
  if (Type() != ValueType::Array) ThrowMismatch();
  return OwnArray();
}
const MixedArray& AnyValue::ArrayRef() const {
  if (Type() != ValueType::Array) ThrowMismatch();
  return *ArrayHandle();
}
HashTable& AnyValue::ObjectRef() {
  if (Type() != ValueType::Object) ThrowMismatch();
  return OwnObject();
}
const HashTable& AnyValue::ObjectRef() const {
  if (Type() != ValueType::Object) ThrowMismatch();
  return *ObjectHandle();
}
MixedArray& AnyValue::ArrayRefUnchecked() { return OwnArray(); }
const MixedArray& AnyValue::ArrayRefUnchecked() const { return *ArrayHandle(); }
HashTable& AnyValue::ObjectRefUnchecked() { return OwnObject(); }
const HashTable& AnyValue::ObjectRefUnchecked() const { return *ObjectHandle(); }
MixedArray* AnyValue::ArrayPtr() { return ArrayPtrUnchecked(); }
const MixedArray* AnyValue::ArrayPtr() const { return ArrayPtrUnchecked(); }
HashTable* AnyValue::ObjectPtr() { return ObjectPtrUnchecked(); }
const HashTable* AnyValue::ObjectPtr() const { return ObjectPtrUnchecked(); }
MixedArray* AnyValue::ArrayPtrUnchecked() noexcept {
  if (Type() != ValueType::Array) return nullptr;
  try {
    return &OwnArray();
  } catch (...) {
    return nullptr;
  }
}
const MixedArray* AnyValue::ArrayPtrUnchecked() const noexcept {
  if (Type() != ValueType::Array) return nullptr;
  try {
    return ArrayHandle().get();
  } catch (...) {
    return nullptr;
  }
}
HashTable* AnyValue::ObjectPtrUnchecked() noexcept {
  if (Type() != ValueType::Object) return nullptr;
  try {
    return &OwnObject();
  } catch (...) {
    return nullptr;
  }
}
const HashTable* AnyValue::ObjectPtrUnchecked() const noexcept {
  if (Type() != ValueType::Object) return nullptr;
  try {
    return ObjectHandle().get();
  } catch (...) {
    return nullptr;
  }
}

AnyValue AnyValue::operator[](unsigned long index) const { return ArrayRef()[index]; }
AnyValue AnyValue::operator[](const std::wstring& key) const { return ObjectRef()[key]; }

bool AnyValue::operator==(const AnyValue& other) const {
  // Containers may nest to any depth: their elements wait in a list of
  // pairs still to compare instead of taking a stack frame per level.
  std::vector<std::pair<const AnyValue*, const AnyValue*>> pending{{this, &other}};
  while (!pending.empty()) {
    const AnyValue& x = *pending.back().first;
    const AnyValue& y = *pending.back().second;
    pending.pop_back();
    const ValueType a = x.Type();
    const ValueType b = y.Type();
    if (a != b) {
      if ((a == ValueType::Int && b == ValueType::Float) || (a == ValueType::Float && b == ValueType::Int)) {
        if (x.AsFloat() == y.AsFloat()) continue;
      }
      return false;
    }
    bool same = true;
    switch (a) {
      case ValueType::Unknown:
      case ValueType::Null: break;
      case ValueType::Bool: same = std::get<bool>(x.value_) == std::get<bool>(y.value_); break;
      case ValueType::Int: same = std::get<int64_t>(x.value_) == std::get<int64_t>(y.value_); break;
      case ValueType::Float: same = std::get<double>(x.value_) == std::get<double>(y.value_); break;
      case ValueType::Text: same = std::get<std::wstring>(x.value_) == std::get<std::wstring>(y.value_); break;
      case ValueType::Array: {
        const MixedArray& xs = *x.ArrayHandle();
        const MixedArray& ys = *y.ArrayHandle();
        same = xs.Size() == ys.Size();
        for (unsigned long i = 0; same && i < xs.Size(); ++i) {
          pending.emplace_back(&xs.GetItemUnchecked(i), &ys.GetItemUnchecked(i));
        }
        break;
      }
      case ValueType::Object: {
        const HashTable& xs = *x.ObjectHandle();
        const HashTable& ys = *y.ObjectHandle();
        same = xs.Size() == ys.Size();
        for (auto it = xs.Begin(); same && it != xs.End(); ++it) {
          auto match = ys.TryFind(StringView(it->first));
          same = match != ys.End();
          if (same) pending.emplace_back(&it->second, &match->second);
        }
        break;
      }
    }
    if (!same) return false;
  }
  return true;
}

bool AnyValue::operator<(const AnyValue& other) const {
  const ValueType a = Type();
  const ValueType b = other.Type();
  if (a != b) {
    if ((a == ValueType::Int && b == ValueType::Float) || (a == ValueType::Float && b == ValueType::Int)) {
      return AsFloat() < other.AsFloat();
    }
    return static_cast<int>(a) < static_cast<int>(b);
  }
  switch (a) {
    case ValueType::Null: return false;
    case ValueType::Bool: return !std::get<bool>(value_) && std::get<bool>(other.value_);
    case ValueType::Int: return std::get<int64_t>(value_) < std::get<int64_t>(other.value_);
    case ValueType::Float: return std::get<double>(value_) < std::get<double>(other.value_);
    case ValueType::Text:
      return StringView(std::get<std::wstring>(value_)).compare_to(std::get<std::wstring>(other.value_)) < 0;
    default: break;
  }
  throw AnyValueWrongTypeException(
      L"Неподходящий тип значения AnyValue для проверки на то какое из значений меньше: " +
      std::wstring(KindName(a)) + L" (" + std::to_wstring(static_cast<int>(a)) + L")");
}

boost::uuids::uuid AnyValue::Converter<boost::uuids::uuid>::Convert(const AnyValue& value) {
  return UUIDFromString(StringView(value.TextRef()));
}
boost::optional<boost::uuids::uuid> AnyValue::Converter<boost::uuids::uuid>::TryConvert(const AnyValue& value) {
  if (value.Type() != ValueType::Text) return boost::none;
  return TryUUIDFromString(StringView(value.TextRef()));
}
AnyValue AnyValue::Converter<boost::uuids::uuid>::ConvertToAnyValue(const boost::uuids::uuid& id) {
  return AnyValue(UUIDToStringWithHyphen(id));
}

}  // namespace vuri
