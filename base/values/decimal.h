#pragma once

// Decimal: an exact decimal number, an unscaled BigInteger and a scale (the
// digits after the point). A fixed precision rounds every value put into the
// decimal to that many digits; a floating one takes each value's own scale.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "base/export.h"
#include "base/strings/allocator.h"
#include "base/strings/destringify.h"
#include "base/strings/string_view.h"
#include "base/strings/stringify.h"
#include "base/values/big_integer.h"
#include "base/values/opt_array.h"

namespace vuri {

// Whose precision the result of a two-operand operation takes.
enum class DecimalScaling : int32_t {
  LeftIfFixed = 0,  // the left one's when fixed, otherwise the larger scale's
  Left = 1,         // also every unknown value
  Right = 2,
  Max = 3,  // the operand with the larger scale
};

class VURI_EXPORT Decimal {
 public:
  // A precision as callers give it: p >= 0 fixes p digits, a negative one is
  // floating.
  struct DecimalPrecision {
    explicit DecimalPrecision(int32_t p) : value(p) {}
    int32_t value;
  };

  struct Impl {
    BigInteger value;
    int64_t scale = 0;
    bool fixed = false;
  };

  static constexpr int32_t kMaxPrecision = 1024;

  explicit Decimal(DecimalPrecision precision);
  explicit Decimal(const Impl& impl);
  explicit Decimal(Impl&& impl);
  Decimal(const Decimal& other);
  Decimal(Decimal&& other) noexcept = default;
  Decimal& operator=(const Decimal& other);
  // Into a decimal that holds a value: the unscaled values are exchanged and
  // this one takes the other's scale and flag; the other keeps its own.
  Decimal& operator=(Decimal&& other) noexcept;
  // Takes over the unscaled value; `impl` keeps its scale and flag with zero.
  Decimal& operator=(Impl&& impl);
  ~Decimal();

  void SetPrecision(int32_t precision, DecimalRounding rounding = DecimalRounding::HalfAwayFromZero);
  int32_t Precision() const { return impl_->fixed ? static_cast<int32_t>(impl_->scale) : -1; }
  int64_t Scale() const { return impl_->scale; }

  // A whole number and a fraction number whose digits follow the point.
  void From(int64_t integer_part, uint64_t fraction);
  void From(bool negative, uint64_t integer_part, uint64_t fraction);

  // Text; the decimal's precision decides the scale. Errors leave it as is.
  void From(const std::wstring& text) { From(StringView(text)); }
  void From(StringView text);
  void From(const std::string& text) { From(BinaryStringView(text)); }
  void From(BinaryStringView text);
  void FromString(const std::wstring& text) { From(StringView(text)); }

  // Binary floating point: at most 15 significant digits of a number with a
  // fraction (17 of a large whole number), trailing zeros dropped.
  void From(double value);
  void From(float value) { From(static_cast<double>(value)); }
  double ToDouble() const;
  explicit operator double() const { return ToDouble(); }
  explicit operator float() const;
  // The non-negative fractional residue as a double, in [0, 1).
  double Fract() const;

  // The plain form: exactly Scale() digits after ".".
  std::wstring ToString() const;
  std::string ToByteString() const;
  void ToString(const Allocator<wchar_t>& a) const { a.Write(ToString()); }
  void ToString(const Allocator<char>& a) const { a.Write(ToByteString()); }
  // The exponent form with `digits` digits after the first one (all
  // significant ones when negative).
  std::wstring ToExpString(int digits) const;
  void ToExpString(const Allocator<wchar_t>& a, int digits) const { a.Write(ToExpString(digits)); }
  void ToExpString(const Allocator<char>& a, int digits) const {
    const std::wstring text = ToExpString(digits);
    a.Write(std::string(text.begin(), text.end()));
  }

  Decimal Add(const Decimal& right, DecimalScaling scaling = DecimalScaling::LeftIfFixed) const;
  Decimal Sub(const Decimal& right, DecimalScaling scaling = DecimalScaling::LeftIfFixed) const;
  Decimal Mul(const Decimal& right, DecimalScaling scaling = DecimalScaling::LeftIfFixed) const;
  Decimal Mod(const Decimal& right, DecimalScaling scaling = DecimalScaling::LeftIfFixed) const;
  Decimal Div(const Decimal& right, DecimalScaling scaling = DecimalScaling::LeftIfFixed,
              DecimalRounding rounding = DecimalRounding::HalfAwayFromZero) const;
  Decimal operator-() const;
  Decimal operator+() const { return *this; }
  Decimal Abs() const;
  Decimal Reverse() const;

  bool IsZero() const { return impl_->value.IsZero(); }
  bool operator!() const { return IsZero(); }
  bool ToBool() const { return !IsZero(); }
  explicit operator bool() const { return !IsZero(); }
  bool IsNegative() const { return impl_->value.Sign() < 0; }

  Decimal IntegerPart() const;
  Decimal FractionPart() const;
  Decimal FloorValue() const;
  Decimal CeilValue() const;
  int64_t Floor() const;
  int64_t Ceil() const;
  int64_t ToInteger() const;
  uint64_t ToUInteger() const;
  uint64_t IntFract() const;
  explicit operator long long() const { return ToInteger(); }
  explicit operator int() const;
  explicit operator unsigned int() const;

  // Equal decimals hash alike whatever their scales.
  uint64_t Hash() const;

  friend VURI_EXPORT int Compare(const Decimal& a, const Decimal& b);

 private:
  void Rescale(int64_t scale, bool fixed, DecimalRounding rounding);
  void Receive(Impl&& parsed);
  enum class Op { kAdd, kSub, kMul, kMod, kDiv };
  Decimal Apply(const Decimal& right, Op op, DecimalScaling scaling, DecimalRounding rounding) const;

  std::unique_ptr<Impl> impl_;
};

VURI_EXPORT int Compare(const Decimal& a, const Decimal& b);
inline bool operator==(const Decimal& a, const Decimal& b) { return Compare(a, b) == 0; }
inline bool operator!=(const Decimal& a, const Decimal& b) { return !(a == b); }
inline bool operator<(const Decimal& a, const Decimal& b) { return Compare(a, b) < 0; }
inline bool operator<=(const Decimal& a, const Decimal& b) { return Compare(a, b) <= 0; }
inline bool operator>(const Decimal& a, const Decimal& b) { return b < a; }
inline bool operator>=(const Decimal& a, const Decimal& b) { return b <= a; }

// GMP's memory functions for the whole process, installed when the library
// loads: they end the process with a message on stderr when memory runs out.
VURI_EXPORT void* DecimalGmpAllocate(size_t size);
VURI_EXPORT void* DecimalGmpReallocate(void* ptr, size_t old_size, size_t new_size);
VURI_EXPORT void DecimalGmpFree(void* ptr, size_t size);

// Whether the text is a decimal; when it is and `out` is given, it receives
// the text. Never raises.
VURI_EXPORT bool IsDecimal(StringView text, Decimal* out);
VURI_EXPORT bool IsDecimal(BinaryStringView text, Decimal* out);
inline bool IsDecimal(const std::wstring& text, Decimal* out) { return IsDecimal(StringView(text), out); }
inline bool IsDecimal(const std::string& text, Decimal* out) { return IsDecimal(BinaryStringView(text), out); }

// The precision for a decimal that is to hold the text.
VURI_EXPORT int32_t GetPrecisionFromString(StringView text, bool ignoreTrailingZeros);
VURI_EXPORT int32_t GetPrecisionFromString(BinaryStringView text, bool ignoreTrailingZeros);
inline int32_t GetPrecisionFromString(const std::wstring& text, bool ignoreTrailingZeros) {
  return GetPrecisionFromString(StringView(text), ignoreTrailingZeros);
}
inline int32_t GetPrecisionFromString(const std::string& text, bool ignoreTrailingZeros) {
  return GetPrecisionFromString(BinaryStringView(text), ignoreTrailingZeros);
}

// The plain form.
template <>
struct Stringify<Decimal> {
  static void ToString(const Allocator<wchar_t>& a, const Decimal& d) { a.Write(d.ToString()); }
  static void ToString(const Allocator<char>& a, const Decimal& d) { a.Write(d.ToByteString()); }
};

// A decimal of fixed precision 2 that received the text; the decimal's own
// parse errors pass unchanged.
template <>
struct DeStringify<Decimal> {
  static Decimal FromString(const StringView& text) {
    Decimal d{Decimal::DecimalPrecision(2)};
    d.From(text);
    return d;
  }
  static Decimal FromString(const BinaryStringView& text) {
    Decimal d{Decimal::DecimalPrecision(2)};
    d.From(text);
    return d;
  }
};

// Writes the byte plain form.
VURI_EXPORT std::ostream& operator<<(std::ostream& out, const Decimal& d);
// Read one white-space-delimited word and put it into the decimal; an empty
// word (an exhausted stream) is an error. A byte stream must be ASCII: a
// byte above 127 marks it bad and the word counts as empty.
VURI_EXPORT std::wistream& operator>>(std::wistream& in, Decimal& d);
VURI_EXPORT std::istream& operator>>(std::istream& in, Decimal& d);

// Sets every present element to precision p (rounding half away from zero).
// p = -1 or an empty array changes nothing.
VURI_EXPORT void SetArrayDecimalPrecision(OptArray<Decimal>& array, int p);

}  // namespace vuri
