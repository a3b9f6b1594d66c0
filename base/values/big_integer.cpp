#include "base/values/big_integer.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "base/codecs/throw_helpers.h"
#include "base/strings/allocator.h"
#include "base/strings/stringify.h"

namespace vuri {
namespace {

const BigInteger& Two() {
  static const BigInteger two(2);
  return two;
}

const BigInteger& MinusTwo() {
  static const BigInteger minus_two(-2);
  return minus_two;
}

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::wstring DecodeUtf8(BinaryStringView bytes) {
  std::wstring out;
  StlContainerAllocator<std::wstring> a(out);
  detail::WriteDecodedUtf8(a, bytes);
  return out;
}

template <class CharT>
bool AllDigits(detail::BasicStringView<CharT> s) {
  for (CharT c : s) {
    if (c < CharT('0') || c > CharT('9')) return false;
  }
  return true;
}

template <class CharT>
BigInteger FromDigitsImpl(detail::BasicStringView<CharT> raw, bool negative) {
  const detail::BasicStringView<CharT> digits = raw.trimmed();
  BigInteger result;
  if (digits.empty() || (digits.size() == 1 && digits[0] == CharT('0'))) return result;
  // Every character must be a digit whatever the length: the short path's
  // lenient reader would otherwise take "12a" as 12.
  if (!AllDigits(digits)) {
    std::wstring shown;
    if (std::is_same<CharT, char>::value) {
      shown = DecodeUtf8(BinaryStringView(reinterpret_cast<const char*>(digits.data()), digits.size()));
    } else {
      shown.assign(digits.begin(), digits.end());
    }
    detail::ThrowError(L"BigInteger: Failed to parse from string \"%1%\": The string must contain only digits", shown);
  }
  if ((negative && digits.size() <= 17) || (!negative && digits.size() <= 18)) {
    if (negative) {
      mpz_set_si(result.get(), -static_cast<long>(digits.to_int64()));
    } else {
      mpz_set_ui(result.get(), static_cast<unsigned long>(digits.to_uint64()));
    }
    return result;
  }
  std::string text;
  text.reserve(digits.size() + 1);
  if (negative) text.push_back('-');
  for (CharT c : digits) text.push_back(static_cast<char>(c));
  if (mpz_set_str(result.get(), text.c_str(), 10) != 0) {
    std::wstring shown(digits.begin(), digits.end());
    detail::ThrowError(L"BigInteger: Failed to parse from string \"%1%\"", shown);
  }
  return result;
}

}  // namespace

void BigInteger::InitFromUInt64(bool negative, uint64_t magnitude) {
  static_assert(sizeof(unsigned long) == sizeof(uint64_t), "64-bit long expected");
  mpz_set_ui(v_, static_cast<unsigned long>(magnitude));
  if (negative) mpz_neg(v_, v_);
}

BigInteger BigInteger::FromDigits(StringView digits, bool negative) {
  return FromDigitsImpl<wchar_t>(digits, negative);
}

BigInteger BigInteger::FromDigits(BinaryStringView digits, bool negative) {
  return FromDigitsImpl<char>(digits, negative);
}

std::string BigInteger::ToString() const {
  std::string out(mpz_sizeinbase(v_, 10) + 2, '\0');
  mpz_get_str(&out[0], 10, v_);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::wstring BigInteger::ToWString() const { return Widen(ToString()); }

int64_t BigInteger::ToInt64() const {
  if (mpz_fits_slong_p(v_)) return mpz_get_si(v_);
  detail::ThrowError(L"BigInteger: The value \"%1%\" doesn't fit to Int64", ToWString());
}

uint64_t BigInteger::ToUInt64() const {
  if (mpz_sgn(v_) < 0) detail::ThrowError(L"BigInteger: Can't cast signed value \"%1%\" to UInt64", ToWString());
  if (mpz_fits_ulong_p(v_)) return mpz_get_ui(v_);
  detail::ThrowError(L"BigInteger: The value \"%1%\" doesn't fit to UInt64", ToWString());
}

BigInteger BigInteger::Divide(const BigInteger& dividend, const BigInteger& divisor, DecimalRounding rounding) {
  if (divisor.IsZero()) detail::ThrowError(L"BigInteger: Division by zero!");
  BigInteger q;
  switch (rounding) {
    case DecimalRounding::Ceiling:
      mpz_cdiv_q(q.v_, dividend.v_, divisor.v_);
      return q;
    case DecimalRounding::Floor:
      mpz_fdiv_q(q.v_, dividend.v_, divisor.v_);
      return q;
    case DecimalRounding::HalfAwayFromZero:
    case DecimalRounding::HalfTowardZero: {
      BigInteger r;
      mpz_tdiv_qr(q.v_, r.v_, dividend.v_, divisor.v_);
      if (r.IsZero()) return q;
      BigInteger t;
      mpz_mul(t.v_, r.v_, r.Sign() < 0 ? MinusTwo().v_ : Two().v_);
      const int c = mpz_cmpabs(t.v_, divisor.v_);
      const bool move = rounding == DecimalRounding::HalfAwayFromZero ? c >= 0 : c > 0;
      if (move) {
        if (dividend.Sign() * divisor.Sign() > 0) {
          mpz_add_ui(q.v_, q.v_, 1);
        } else {
          mpz_sub_ui(q.v_, q.v_, 1);
        }
      }
      return q;
    }
    default:
      mpz_tdiv_q(q.v_, dividend.v_, divisor.v_);
      return q;
  }
}

Pow10Util::Pow10Util() {
  double d = 1.0;
  for (int i = 0; i < kTableSize; ++i) {
    doubles_[i] = d;
    mpz_ui_pow_ui(ints_[i].get(), 10, static_cast<unsigned long>(i));
    d *= 10.0;
  }
}

Pow10Util& Pow10Util::Instance() {
  static Pow10Util instance;
  return instance;
}

BigInteger Pow10Util::Get(int n) {
  if (n < 0) detail::ThrowError(L"Pow10Util: Negative exponent %1% is not allowed!", n);
  Pow10Util& self = Instance();
  if (n < kTableSize) return self.ints_[n];
  std::lock_guard<std::mutex> lock(self.mutex_);
  if (self.cache_.size() >= kMaxCached) self.cache_.clear();
  auto it = self.cache_.find(n);
  if (it == self.cache_.end()) {
    BigInteger p;
    mpz_ui_pow_ui(p.get(), 10, static_cast<unsigned long>(n));
    it = self.cache_.emplace(n, std::move(p)).first;
  }
  return it->second;
}

double Pow10Util::GetDouble(int n) {
  if (n < 0) detail::ThrowError(L"Pow10Util: Negative exponent %1% is not allowed!", n);
  if (n > 308) detail::ThrowError(L"Pow10Util: Exponent value %1% is too big for Double!", n);
  Pow10Util& self = Instance();
  if (n < kTableSize) return self.doubles_[n];
  // The nearest double to 10^n: parsing the text rounds correctly.
  return std::strtod(("1e" + std::to_string(n)).c_str(), nullptr);
}

size_t Pow10Util::CachedCount() {
  Pow10Util& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  return self.cache_.size();
}

}  // namespace vuri
