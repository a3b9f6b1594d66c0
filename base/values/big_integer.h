#pragma once

// BigInteger: the signed integer of unlimited size under the decimals. It
// holds one GMP integer and offers what the decimal code needs: construction
// from a 64-bit magnitude or from digits with a separate sign, its decimal
// text, range-checked 64-bit conversions and rounding division. Pow10Util
// hands out powers of ten.

#include <gmp.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "base/export.h"
#include "base/strings/string_view.h"

namespace vuri {

// How a quotient is rounded to an integer. Values other than the five below
// behave as Truncate.
enum class DecimalRounding : int32_t {
  Ceiling = 0,
  Floor = 1,
  Truncate = 2,
  HalfAwayFromZero = 3,
  HalfTowardZero = 4,
};

class VURI_EXPORT BigInteger {
 public:
  BigInteger() noexcept { mpz_init(v_); }
  explicit BigInteger(long value) { mpz_init_set_si(v_, value); }
  BigInteger(const BigInteger& other) { mpz_init_set(v_, other.v_); }
  BigInteger(BigInteger&& other) noexcept {
    mpz_init(v_);
    mpz_swap(v_, other.v_);
  }
  BigInteger& operator=(const BigInteger& other) {
    mpz_set(v_, other.v_);
    return *this;
  }
  BigInteger& operator=(BigInteger&& other) noexcept {
    mpz_swap(v_, other.v_);
    mpz_set_ui(other.v_, 0);
    return *this;
  }
  ~BigInteger() { mpz_clear(v_); }

  // The magnitude with the given sign; a magnitude of 0 is zero either way.
  void InitFromUInt64(bool negative, uint64_t magnitude);
  // Unsigned decimal digits (white space around them is ignored) with a
  // separate sign. An empty text is zero.
  static BigInteger FromDigits(StringView digits, bool negative);
  static BigInteger FromDigits(BinaryStringView digits, bool negative);

  // Decimal digits led by "-" when negative; "0" for zero.
  std::string ToString() const;
  std::wstring ToWString() const;

  int64_t ToInt64() const;
  uint64_t ToUInt64() const;
  double ToDouble() const { return mpz_get_d(v_); }

  // The quotient rounded as `rounding` says.
  static BigInteger Divide(const BigInteger& dividend, const BigInteger& divisor, DecimalRounding rounding);

  int Sign() const noexcept { return mpz_sgn(v_); }
  bool IsZero() const noexcept { return mpz_sgn(v_) == 0; }
  int Compare(const BigInteger& other) const noexcept { return mpz_cmp(v_, other.v_); }

  friend bool operator==(const BigInteger& a, const BigInteger& b) noexcept { return a.Compare(b) == 0; }
  friend bool operator!=(const BigInteger& a, const BigInteger& b) noexcept { return a.Compare(b) != 0; }
  friend bool operator<(const BigInteger& a, const BigInteger& b) noexcept { return a.Compare(b) < 0; }

  mpz_ptr get() noexcept { return v_; }
  mpz_srcptr get() const noexcept { return v_; }

 private:
  mpz_t v_;
};

// Powers of ten, shared by the whole process. Exponents below 20 come from
// a table; larger ones are computed once and cached (at most 51 of them).
class VURI_EXPORT Pow10Util {
 public:
  static constexpr int kTableSize = 20;
  static constexpr size_t kMaxCached = 51;

  // 10^n as a big integer. The result is the caller's own copy, so a cache
  // emptied by another thread never takes it away.
  static BigInteger Get(int n);
  // 10^n as a double, 0 <= n <= 308.
  static double GetDouble(int n);
  // How many large powers are cached now (for tests).
  static size_t CachedCount();

 private:
  Pow10Util();
  static Pow10Util& Instance();

  double doubles_[kTableSize];
  BigInteger ints_[kTableSize];
  std::mutex mutex_;
  std::map<int, BigInteger> cache_;
};

}  // namespace vuri
