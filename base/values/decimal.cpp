#include "base/values/decimal.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <istream>
#include <ostream>
#include <optional>
#include <utility>

#include "base/codecs/throw_helpers.h"
#include "base/strings/allocator.h"
#include "base/strings/stringify.h"
#include "base/values/str_decoder_stream.h"

namespace vuri {
namespace {

// Multiplies by 10^n in place.
void MulPow10(BigInteger& v, int64_t n) {
  if (n <= 0 || v.IsZero()) return;
  const BigInteger p = Pow10Util::Get(static_cast<int>(n));
  mpz_mul(v.get(), v.get(), p.get());
}

BigInteger DivPow10(const BigInteger& v, int64_t n, DecimalRounding rounding) {
  if (n <= 0 || v.IsZero()) return v;
  return BigInteger::Divide(v, Pow10Util::Get(static_cast<int>(n)), rounding);
}

std::wstring DecimalDecodeUtf8(BinaryStringView bytes) {
  std::wstring out;
  StlContainerAllocator<std::wstring> a(out);
  detail::WriteDecodedUtf8(a, bytes);
  return out;
}


// Reads "[+-]digits[.,]digits[(e|E)[+-]digits]" as a whole; nullopt when the
// text is not of that shape.
template <class CharT>
std::optional<Decimal::Impl> ParseTrimmed(detail::BasicStringView<CharT> t) {
  size_t i = 0;
  const size_t n = t.size();
  auto digit = [&](size_t k) { return k < n && t[k] >= CharT('0') && t[k] <= CharT('9'); };
  bool negative = false;
  if (i < n && (t[i] == CharT('+') || t[i] == CharT('-'))) negative = t[i++] == CharT('-');
  const size_t int_begin = i;
  while (digit(i)) ++i;
  size_t int_end = i;
  if (i < n && (t[i] == CharT('.') || t[i] == CharT(','))) ++i;
  size_t frac_begin = i;
  while (digit(i)) ++i;
  size_t frac_end = i;
  bool exp_negative = false;
  size_t exp_begin = i, exp_end = i;
  if (i < n && (t[i] == CharT('e') || t[i] == CharT('E'))) {
    ++i;
    if (i < n && (t[i] == CharT('+') || t[i] == CharT('-'))) exp_negative = t[i++] == CharT('-');
    exp_begin = i;
    while (digit(i)) ++i;
    exp_end = i;
    if (exp_end == exp_begin) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  if (int_end == int_begin && frac_end == frac_begin) return std::nullopt;
  size_t int_first = int_begin;
  while (int_first < int_end && t[int_first] == CharT('0')) ++int_first;
  while (frac_end > frac_begin && t[frac_end - 1] == CharT('0')) --frac_end;
  while (exp_begin < exp_end && t[exp_begin] == CharT('0')) ++exp_begin;
  if (exp_end - exp_begin > 4) return std::nullopt;
  int64_t x = 0;
  for (size_t k = exp_begin; k < exp_end; ++k) x = x * 10 + (t[k] - CharT('0'));
  if (exp_negative) x = -x;
  const int64_t f = static_cast<int64_t>(frac_end - frac_begin);
  Decimal::Impl r;
  r.value = BigInteger::FromDigits(detail::BasicStringView<CharT>(t.data() + int_first, int_end - int_first), negative);
  MulPow10(r.value, f);
  const BigInteger frac =
      BigInteger::FromDigits(detail::BasicStringView<CharT>(t.data() + frac_begin, frac_end - frac_begin), negative);
  mpz_add(r.value.get(), r.value.get(), frac.get());
  r.scale = f;
  if (x < 0) {
    r.scale = f - x;
  } else if (x > f) {
    MulPow10(r.value, x - f);
    r.scale = 0;
  } else if (x > 0) {
    r.scale = f - x;
  }
  return r;
}

template <class CharT>
std::optional<Decimal::Impl> Parse(detail::BasicStringView<CharT> text) {
  return ParseTrimmed(text.trimmed());
}

[[noreturn]] void ThrowParseError(StringView text) {
  detail::ThrowError(L"Decimal: Failed to parse from string \"%1%\"", text.to_string());
}

[[noreturn]] void ThrowParseError(BinaryStringView text) {
  detail::ThrowError(L"Decimal: Failed to parse from string \"%1%\"", DecimalDecodeUtf8(text));
}

[[noreturn]] void ThrowEmpty() { detail::ThrowError(L"Decimal: Failed to initialize from empty string"); }

template <class CharT>
int32_t PrecisionFromString(detail::BasicStringView<CharT> raw, bool ignore_trailing_zeros) {
  const detail::BasicStringView<CharT> t = raw.trimmed();
  size_t sep = t.size();
  for (size_t k = 0; k < t.size() && sep == t.size(); ++k) {
    if (t[k] == CharT('.')) sep = k;
  }
  for (size_t k = 0; k < t.size() && sep == t.size(); ++k) {
    if (t[k] == CharT(',')) sep = k;
  }
  if (sep == t.size()) return 2;
  size_t end = t.size();
  if (ignore_trailing_zeros) {
    while (end > sep + 1 && t[end - 1] == CharT('0')) --end;
  }
  const size_t c = end - sep - 1;
  if (c <= 2) return 2;
  if (c > 1023) return Decimal::kMaxPrecision;
  return static_cast<int32_t>(c);
}

// Decimal digits of a whole number w >= 1.
int DigitCount(double w) {
  if (w < 10) return 1;
  if (w < 100) return 2;
  if (w < 1000) return 3;
  if (w <= 999999999999997.0) return static_cast<int>(std::floor(std::log10(w))) + 1;
  int n = 0;
  for (; w >= 1; w = std::trunc(w / 10)) ++n;
  return n;
}

int DigitCount(uint64_t w) {
  if (w == 0) return 0;
  if (w <= 999999999999997ull) return DigitCount(static_cast<double>(w));
  int n = 0;
  for (; w != 0; w /= 10) ++n;
  return n;
}

struct GmpMemoryInstaller {
  GmpMemoryInstaller() { mp_set_memory_functions(DecimalGmpAllocate, DecimalGmpReallocate, DecimalGmpFree); }
};
const GmpMemoryInstaller gmp_memory_installer;

}  // namespace

void* DecimalGmpAllocate(size_t size) {
  void* p = std::malloc(size);
  if (!p) {
    std::fprintf(stderr, "Decimal: Failed to allocate block of %lu bytes\n", static_cast<unsigned long>(size));
    std::terminate();
  }
  return p;
}

void* DecimalGmpReallocate(void* ptr, size_t old_size, size_t new_size) {
  void* p = std::realloc(ptr, new_size);
  if (!p) {
    std::fprintf(stderr, "Decimal: Failed to reallocate block of %lu bytes to %lu at %p\n",
                 static_cast<unsigned long>(old_size), static_cast<unsigned long>(new_size), ptr);
    std::terminate();
  }
  return p;
}

void DecimalGmpFree(void* ptr, size_t) { std::free(ptr); }

Decimal::Decimal(DecimalPrecision precision) : impl_(new Impl) {
  impl_->scale = precision.value >= 0 ? precision.value : 0;
  impl_->fixed = precision.value >= 0;
}

Decimal::Decimal(const Impl& impl) : impl_(new Impl(impl)) {}

Decimal::Decimal(Impl&& impl) : impl_(new Impl) {
  impl_->value = std::move(impl.value);
  impl_->scale = impl.scale;
  impl_->fixed = impl.fixed;
}

Decimal::Decimal(const Decimal& other) : impl_(new Impl(*other.impl_)) {}

Decimal& Decimal::operator=(const Decimal& other) {
  if (this == &other) return *this;
  if (!impl_) {
    impl_.reset(new Impl(*other.impl_));
  } else {
    *impl_ = *other.impl_;
  }
  return *this;
}

Decimal& Decimal::operator=(Decimal&& other) noexcept {
  if (this == &other) return *this;
  if (!impl_) {
    impl_ = std::move(other.impl_);
    return *this;
  }
  mpz_swap(impl_->value.get(), other.impl_->value.get());
  impl_->scale = other.impl_->scale;
  impl_->fixed = other.impl_->fixed;
  return *this;
}

Decimal& Decimal::operator=(Impl&& impl) {
  if (!impl_) impl_.reset(new Impl);
  impl_->value = std::move(impl.value);
  impl_->scale = impl.scale;
  impl_->fixed = impl.fixed;
  return *this;
}

Decimal::~Decimal() = default;

void Decimal::Rescale(int64_t scale, bool fixed, DecimalRounding rounding) {
  Impl& d = *impl_;
  if (scale == d.scale || (scale < d.scale && !fixed)) {
    d.fixed = fixed;
    return;
  }
  if (scale > d.scale) {
    MulPow10(d.value, scale - d.scale);
  } else {
    d.value = DivPow10(d.value, d.scale - scale, rounding);
  }
  d.scale = scale;
  d.fixed = fixed;
}

void Decimal::SetPrecision(int32_t precision, DecimalRounding rounding) {
  if (precision > kMaxPrecision) {
    detail::ThrowFormattedError(L"Maximal precision is %1% but try to set %2%", kMaxPrecision, precision);
  }
  Rescale(precision >= 0 ? precision : 0, precision >= 0, rounding);
}

void Decimal::Receive(Impl&& parsed) {
  if (impl_->fixed) {
    const int64_t scale = impl_->scale;
    impl_->value = std::move(parsed.value);
    impl_->scale = parsed.scale;
    impl_->fixed = false;
    Rescale(scale, true, DecimalRounding::HalfAwayFromZero);
  } else {
    impl_->value = std::move(parsed.value);
    impl_->scale = parsed.scale;
  }
}

void Decimal::From(int64_t integer_part, uint64_t fraction) {
  const bool negative = integer_part < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(integer_part) : static_cast<uint64_t>(integer_part);
  From(negative, magnitude, fraction);
}

void Decimal::From(bool negative, uint64_t integer_part, uint64_t fraction) {
  Impl& d = *impl_;
  if (integer_part == 0 && fraction == 0) {
    d.value = BigInteger();
    if (!d.fixed) d.scale = 0;
    return;
  }
  int64_t k = 0;
  for (uint64_t q = fraction; q != 0; q /= 10) ++k;
  BigInteger frac;
  frac.InitFromUInt64(negative, fraction);
  BigInteger v;
  v.InitFromUInt64(negative, integer_part);
  if (d.fixed) {
    const int64_t p = d.scale;
    MulPow10(v, p);
    if (fraction != 0 && p > 0) {
      if (k > p) frac = DivPow10(frac, k - p, DecimalRounding::HalfAwayFromZero);
      mpz_add(v.get(), v.get(), frac.get());
    }
  } else {
    MulPow10(v, k);
    mpz_add(v.get(), v.get(), frac.get());
    d.scale = k;
  }
  d.value = std::move(v);
}

void Decimal::From(StringView text) {
  if (text.empty()) ThrowEmpty();
  std::optional<Impl> parsed = Parse(text);
  if (!parsed) ThrowParseError(text);
  Receive(std::move(*parsed));
}

void Decimal::From(BinaryStringView text) {
  if (text.empty()) ThrowEmpty();
  std::optional<Impl> parsed = Parse(text);
  if (!parsed) ThrowParseError(text);
  Receive(std::move(*parsed));
}

std::string Decimal::ToByteString() const {
  std::string digits = impl_->value.ToString();
  if (digits.empty()) detail::ThrowError(L"Decimal: Error while converting to string: Zero length string representation");
  const bool negative = digits[0] == '-';
  if (negative) digits.erase(0, 1);
  for (char c : digits) {
    if (c < '0' || c > '9') {
      detail::ThrowError(L"Decimal: Error while converting to string: Wrong char %1%", std::wstring(1, wchar_t(c)));
    }
  }
  const size_t n = digits.size();
  const size_t s = static_cast<size_t>(impl_->scale);
  std::string out;
  if (negative) out.push_back('-');
  if (s < n) {
    out.append(digits, 0, n - s);
    if (s > 0) {
      out.push_back('.');
      out.append(digits, n - s, s);
    }
  } else {
    out.append("0.");
    out.append(s - n, '0');
    out.append(digits);
  }
  return out;
}

std::wstring Decimal::ToString() const {
  const std::string s = ToByteString();
  return std::wstring(s.begin(), s.end());
}

std::wstring Decimal::ToExpString(int d) const {
  if (impl_->value.IsZero()) return L"0";
  std::string digits = impl_->value.ToString();
  if (digits.empty()) {
    detail::ThrowError(L"Decimal: Error while converting to exp string: Zero length string representation");
  }
  std::string out;
  if (digits[0] == '-') {
    out.push_back('-');
    digits.erase(0, 1);
  }
  out.push_back(digits[0]);
  const std::string rest = digits.substr(1);
  const int64_t r = static_cast<int64_t>(rest.size());
  if (d > 0) {
    out.push_back('.');
    if (r < d) {
      out += rest;
      out.append(static_cast<size_t>(d - r), '0');
    } else {
      out.append(rest, 0, static_cast<size_t>(d));
    }
  } else if (d < 0) {
    const size_t last = rest.find_last_not_of('0');
    if (last != std::string::npos) {
      out.push_back('.');
      out.append(rest, 0, last + 1);
    }
  }
  const int64_t x = r - impl_->scale;
  if (x != 0) out += "E" + std::to_string(x);
  return std::wstring(out.begin(), out.end());
}

Decimal Decimal::Apply(const Decimal& right, Op op, DecimalScaling scaling, DecimalRounding rounding) const {
  if ((op == Op::kDiv || op == Op::kMod) && right.IsZero()) detail::ThrowError(L"Decimal: Division by zero!");
  const Impl& l = *impl_;
  const Impl& r = *right.impl_;
  Decimal lc(l), rc(r);
  if (l.scale < r.scale) lc.Rescale(r.scale, r.fixed, rounding);
  if (r.scale < l.scale) rc.Rescale(l.scale, l.fixed, rounding);
  // The larger-scale operand's precision (the left one's at equal scales).
  const bool result_fixed = l.scale >= r.scale ? l.fixed : r.fixed;
  const int64_t s = lc.impl_->scale;
  const BigInteger& a = lc.impl_->value;
  const BigInteger& b = rc.impl_->value;
  Impl res;
  res.scale = s;
  res.fixed = result_fixed;
  switch (op) {
    case Op::kAdd:
      mpz_add(res.value.get(), a.get(), b.get());
      break;
    case Op::kSub:
      mpz_sub(res.value.get(), a.get(), b.get());
      break;
    case Op::kMul:
      mpz_mul(res.value.get(), a.get(), b.get());
      res.value = DivPow10(res.value, s, DecimalRounding::HalfAwayFromZero);
      break;
    case Op::kMod:
      mpz_mod(res.value.get(), a.get(), b.get());
      break;
    case Op::kDiv: {
      BigInteger num = a;
      MulPow10(num, s);
      res.value = BigInteger::Divide(num, b, rounding);
      break;
    }
  }
  Decimal result(std::move(res));
  int64_t target_scale;
  bool target_fixed;
  switch (scaling) {
    case DecimalScaling::LeftIfFixed:
      if (l.fixed) {
        target_scale = l.scale;
        target_fixed = true;
      } else {
        target_scale = s;
        target_fixed = result_fixed;
      }
      break;
    case DecimalScaling::Right:
      target_scale = r.scale;
      target_fixed = r.fixed;
      break;
    case DecimalScaling::Max:
      target_scale = s;
      target_fixed = result_fixed;
      break;
    default:
      target_scale = l.scale;
      target_fixed = l.fixed;
      break;
  }
  if (l.scale == r.scale) return result;
  if (target_scale != s || target_fixed != result_fixed) {
    result.Rescale(target_scale, target_fixed, op == Op::kDiv ? rounding : DecimalRounding::HalfAwayFromZero);
  }
  return result;
}

Decimal Decimal::Add(const Decimal& right, DecimalScaling scaling) const {
  return Apply(right, Op::kAdd, scaling, DecimalRounding::HalfAwayFromZero);
}
Decimal Decimal::Sub(const Decimal& right, DecimalScaling scaling) const {
  return Apply(right, Op::kSub, scaling, DecimalRounding::HalfAwayFromZero);
}
Decimal Decimal::Mul(const Decimal& right, DecimalScaling scaling) const {
  return Apply(right, Op::kMul, scaling, DecimalRounding::HalfAwayFromZero);
}
Decimal Decimal::Mod(const Decimal& right, DecimalScaling scaling) const {
  return Apply(right, Op::kMod, scaling, DecimalRounding::HalfAwayFromZero);
}
Decimal Decimal::Div(const Decimal& right, DecimalScaling scaling, DecimalRounding rounding) const {
  return Apply(right, Op::kDiv, scaling, rounding);
}

Decimal Decimal::operator-() const {
  Decimal r(*this);
  mpz_neg(r.impl_->value.get(), r.impl_->value.get());
  return r;
}

Decimal Decimal::Abs() const {
  Decimal r(*this);
  mpz_abs(r.impl_->value.get(), r.impl_->value.get());
  return r;
}

Decimal Decimal::Reverse() const {
  if (IsZero()) detail::ThrowError(L"Decimal: Inversion of zero!");
  Impl one;
  mpz_set_ui(one.value.get(), 1);
  Decimal r(std::move(one));
  r.Rescale(impl_->scale, impl_->fixed, DecimalRounding::HalfAwayFromZero);
  return r.Div(*this, DecimalScaling::Max, DecimalRounding::HalfAwayFromZero);
}

int Compare(const Decimal& a, const Decimal& b) {
  const Decimal::Impl& l = *a.impl_;
  const Decimal::Impl& r = *b.impl_;
  if (l.scale == r.scale) return mpz_cmp(l.value.get(), r.value.get());
  if (l.value.Sign() != r.value.Sign()) return l.value.Sign() < r.value.Sign() ? -1 : 1;
  BigInteger x = l.value, y = r.value;
  if (l.scale < r.scale) {
    MulPow10(x, r.scale - l.scale);
  } else {
    MulPow10(y, l.scale - r.scale);
  }
  return mpz_cmp(x.get(), y.get());
}

Decimal Decimal::IntegerPart() const {
  Impl r;
  r.value = DivPow10(impl_->value, impl_->scale, DecimalRounding::Truncate);
  return Decimal(std::move(r));
}

Decimal Decimal::FractionPart() const {
  Decimal r(*this);
  if (impl_->scale == 0 || IsZero()) {
    r.impl_->value = BigInteger();
    return r;
  }
  const BigInteger p = Pow10Util::Get(static_cast<int>(impl_->scale));
  mpz_tdiv_r(r.impl_->value.get(), impl_->value.get(), p.get());
  return r;
}

Decimal Decimal::FloorValue() const {
  Decimal r(*this);
  r.impl_->value = DivPow10(impl_->value, impl_->scale, DecimalRounding::Floor);
  MulPow10(r.impl_->value, impl_->scale);
  return r;
}

Decimal Decimal::CeilValue() const {
  Decimal r(*this);
  r.impl_->value = DivPow10(impl_->value, impl_->scale, DecimalRounding::Ceiling);
  MulPow10(r.impl_->value, impl_->scale);
  return r;
}

int64_t Decimal::Floor() const { return DivPow10(impl_->value, impl_->scale, DecimalRounding::Floor).ToInt64(); }
int64_t Decimal::Ceil() const { return DivPow10(impl_->value, impl_->scale, DecimalRounding::Ceiling).ToInt64(); }

int64_t Decimal::ToInteger() const {
  const DecimalRounding mode =
      impl_->value.Sign() > 0 ? DecimalRounding::HalfAwayFromZero : DecimalRounding::HalfTowardZero;
  return DivPow10(impl_->value, impl_->scale, mode).ToInt64();
}

uint64_t Decimal::ToUInteger() const {
  if (IsNegative()) detail::ThrowError(L"Decimal: Can't cast signed value \"%1%\" to UInt64", ToString());
  return DivPow10(impl_->value, impl_->scale, DecimalRounding::HalfAwayFromZero).ToUInt64();
}

uint64_t Decimal::IntFract() const {
  if (impl_->scale == 0 || IsZero()) return 0;
  const BigInteger p = Pow10Util::Get(static_cast<int>(impl_->scale));
  BigInteger r;
  mpz_mod(r.get(), impl_->value.get(), p.get());
  return r.ToUInt64();
}

Decimal::operator int() const {
  const int64_t v = ToInteger();
  if (v < INT_MIN || v > INT_MAX) throw Exception(std::wstring(L"Выход за пределы допустимых значений!"));
  return static_cast<int>(v);
}

Decimal::operator unsigned int() const {
  const uint64_t v = ToUInteger();
  if (v > UINT_MAX) throw Exception(std::wstring(L"Выход за пределы допустимых значений!"));
  return static_cast<unsigned int>(v);
}

uint64_t Decimal::Hash() const {
  // Hashes the value with trailing zeros of the unscaled integer stripped
  // (within the scale), so that 1.5 and 1.50 hash alike as they compare equal.
  BigInteger v = impl_->value;
  int64_t scale = impl_->scale;
  if (v.IsZero()) {
    scale = 0;
  } else {
    while (scale > 0 && mpz_divisible_ui_p(v.get(), 10)) {
      mpz_divexact_ui(v.get(), v.get(), 10);
      --scale;
    }
  }
  const size_t limbs = mpz_size(v.get());
  const std::string bytes(reinterpret_cast<const char*>(mpz_limbs_read(v.get())), limbs * sizeof(mp_limb_t));
  uint64_t h = std::hash<std::string>()(bytes);
  h ^= static_cast<uint64_t>(scale) * 0x9e3779b97f4a7c15ull;
  if (v.Sign() < 0) h ^= h * 64 + h / 4 - 0x36f0255dde973dccull;
  return h;
}

void Decimal::From(double x) {
  if (!std::isfinite(x)) {
    std::wstring shown;
    StlContainerAllocator<std::wstring> a(shown);
    Stringify<double>::ToString(a, x);
    detail::ThrowError(L"Decimal: Failed to convert double value \"%1%\": It has non-numeric value!", shown);
  }
  if (x == 0) {
    From(false, 0, 0);
    return;
  }
  const double a = std::fabs(x);
  int e = 0;
  double normalised = a;
  if (a < 1) {
    const int k = static_cast<int>(std::floor(std::log10(a)));
    e = k;
    normalised = a * Pow10Util::GetDouble(-k);
  } else if (a > 1e15) {
    const int n = DigitCount(a);
    e = n <= 17 ? 17 - n : n - 17;
    if (e > 0) normalised = a / Pow10Util::GetDouble(e);
  }
  double whole_d = 0;
  const double f = std::modf(normalised, &whole_d);
  uint64_t whole = static_cast<uint64_t>(whole_d);
  uint64_t fraction = 0;
  int m = 0;
  if (f != 0) {
    m = 15 - DigitCount(whole);
    fraction = static_cast<uint64_t>(std::floor(f * Pow10Util::GetDouble(m) + 0.5));
    if (fraction == 0) {
      m = 0;
    } else if (DigitCount(fraction) > m) {
      ++whole;
      fraction = 0;
      m = 0;
    } else {
      while (fraction % 10 == 0) {
        fraction /= 10;
        --m;
      }
    }
  }
  Impl v;
  v.value.InitFromUInt64(x < 0, whole);
  MulPow10(v.value, m);
  BigInteger frac;
  frac.InitFromUInt64(x < 0, fraction);
  mpz_add(v.value.get(), v.value.get(), frac.get());
  if (e < 0) {
    v.scale = m - e;
  } else if (e == 0) {
    v.scale = m;
  } else {
    MulPow10(v.value, e);
    v.scale = 0;
  }
  Receive(std::move(v));
}

double Decimal::ToDouble() const {
  auto fail = [this] { detail::ThrowError(L"Decimal: Failed to convert value %1% to double", ToString()); };
  const Decimal whole = IntegerPart();
  const double w = mpz_get_d(whole.impl_->value.get());
  if (!std::isfinite(w)) fail();
  Decimal frac = FractionPart();
  double result;
  if (frac.impl_->scale > 308) {
    frac.Rescale(308, true, DecimalRounding::HalfAwayFromZero);
    const Decimal one_unit(Impl{Pow10Util::Get(308), 308, false});
    if (frac.Abs() == one_unit) {
      result = w + (IsNegative() ? -1.0 : 1.0);
      if (!std::isfinite(result)) fail();
      return result;
    }
  }
  double fd = mpz_get_d(frac.impl_->value.get());
  if (!std::isfinite(fd)) fail();
  if (fd != 0 && frac.impl_->scale != 0) fd /= Pow10Util::GetDouble(static_cast<int>(frac.impl_->scale));
  result = w + fd;
  if (!std::isfinite(result)) fail();
  return result;
}

Decimal::operator float() const {
  const double v = ToDouble();
  if (v < -3.4028234663852886e38 || v > 3.4028234663852886e38) {
    throw Exception(std::wstring(L"Выход за пределы допустимых значений!"));
  }
  return static_cast<float>(v);
}

double Decimal::Fract() const {
  Decimal r(*this);
  if (impl_->scale == 0 || IsZero()) {
    r.impl_->value = BigInteger();
  } else {
    const BigInteger p = Pow10Util::Get(static_cast<int>(impl_->scale));
    mpz_mod(r.impl_->value.get(), impl_->value.get(), p.get());
  }
  return r.ToDouble();
}

std::ostream& operator<<(std::ostream& out, const Decimal& d) { return out << d.ToByteString(); }

std::wistream& operator>>(std::wistream& in, Decimal& d) {
  std::wstring word;
  in >> word;
  if (word.empty()) ThrowEmpty();
  d.From(word);
  return in;
}

// The word is read through an ASCII decoding wide stream; the bytes it took
// beyond the word go back to the byte stream where that stream can seek. A
// byte above 127 leaves the byte stream bad and the word empty.
std::istream& operator>>(std::istream& in, Decimal& d) {
  std::wstring word;
  {
    StrDecoderStreamFilter<Encoding::ASCII> wide(in);
    wide.flags(in.flags());
    wide >> word;
    if (wide.bad()) {
      in.setstate(std::ios::badbit);
      word.clear();
    } else {
      wide.GiveBackUnread();
    }
  }
  if (word.empty()) ThrowEmpty();
  d.From(word);
  return in;
}

void SetArrayDecimalPrecision(OptArray<Decimal>& array, int p) {
  if (p == -1 || array.empty()) return;
  bool any = false;
  for (const auto& e : array) any = any || e.has_value();
  if (!any) return;
  if (p > Decimal::kMaxPrecision) {
    detail::ThrowFormattedError(L"Maximal precision is %1% but try to set %2%", Decimal::kMaxPrecision, p);
  }
  for (auto& e : array) {
    if (e) e->SetPrecision(p, DecimalRounding::HalfAwayFromZero);
  }
}

bool IsDecimal(StringView text, Decimal* out) {
  if (text.empty()) return false;
  std::optional<Decimal::Impl> parsed = Parse(text);
  if (!parsed) return false;
  if (out) out->From(text);
  return true;
}

bool IsDecimal(BinaryStringView text, Decimal* out) {
  if (text.empty()) return false;
  std::optional<Decimal::Impl> parsed = Parse(text);
  if (!parsed) return false;
  if (out) out->From(text);
  return true;
}

int32_t GetPrecisionFromString(StringView text, bool ignoreTrailingZeros) {
  return PrecisionFromString(text, ignoreTrailingZeros);
}

int32_t GetPrecisionFromString(BinaryStringView text, bool ignoreTrailingZeros) {
  return PrecisionFromString(text, ignoreTrailingZeros);
}

}  // namespace vuri
