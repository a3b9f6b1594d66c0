#include "base/strings/destringify.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <type_traits>
#include <typeinfo>

#include "base/strings/format.h"

namespace vuri {

VURI_DEFINE_EXCEPTION(DeStringifyError);

namespace detail {
namespace {

const wchar_t kInt64[] = L"Int64";
const wchar_t kUInt64[] = L"UInt64";

locale_t ClassicLocale() {
  static const locale_t loc = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return loc;
}

template <class CharT>
inline bool IsAsciiDigit(CharT c) {
  return c >= CharT('0') && c <= CharT('9');
}

template <class CharT>
inline CharT AsciiLower(CharT c) {
  return (c >= CharT('A') && c <= CharT('Z')) ? static_cast<CharT>(c + 32) : c;
}

// Case-insensitive comparison of an ASCII word with [p, p + n).
template <class CharT>
bool EqualsWord(const CharT* p, uint64_t n, const char* word) {
  uint64_t i = 0;
  for (; i < n && word[i] != 0; ++i) {
    if (AsciiLower(p[i]) != CharT(word[i])) return false;
  }
  return i == n && word[i] == 0;
}

// Optional sign and one or more digits covering the whole text. Returns
// false when the grammar does not hold or the magnitude needs more than 64
// bits.
template <class CharT>
bool ReadInteger(const detail::BasicStringView<CharT>& text, bool& negative, uint64_t& magnitude) {
  const CharT* p = text.data();
  uint64_t n = text.size();
  uint64_t i = 0;
  negative = false;
  if (n != 0 && (p[0] == CharT('+') || p[0] == CharT('-'))) {
    negative = p[0] == CharT('-');
    i = 1;
  }
  if (i == n) return false;
  magnitude = 0;
  for (; i < n; ++i) {
    if (!IsAsciiDigit(p[i])) return false;
    const uint64_t digit = static_cast<uint64_t>(p[i] - CharT('0'));
    if (magnitude > (UINT64_MAX - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  return true;
}

template <class CharT>
int64_t ParseInt64Impl(const detail::BasicStringView<CharT>& text) {
  bool negative = false;
  uint64_t magnitude = 0;
  if (ReadInteger(text, negative, magnitude)) {
    if (negative && magnitude <= (uint64_t{1} << 63)) return static_cast<int64_t>(uint64_t{0} - magnitude);
    if (!negative && magnitude < (uint64_t{1} << 63)) return static_cast<int64_t>(magnitude);
  }
  ThrowDeStringifyError(text, kInt64);
}

template <class CharT>
uint64_t ParseUInt64Impl(const detail::BasicStringView<CharT>& text) {
  bool negative = false;
  uint64_t magnitude = 0;
  if (ReadInteger(text, negative, magnitude) && (!negative || magnitude == 0)) return magnitude;
  ThrowDeStringifyError(text, kUInt64);
}

// Infinity and NaN spellings after an optional sign. Returns true and sets
// `value` when the text is one of them.
template <class CharT>
bool ReadSpecial(const detail::BasicStringView<CharT>& text, double& value) {
  const CharT* p = text.data();
  uint64_t n = text.size();
  bool negative = false;
  if (n != 0 && (p[0] == CharT('+') || p[0] == CharT('-'))) {
    negative = p[0] == CharT('-');
    ++p;
    --n;
  }
  if (n >= 3 && EqualsWord(p, 3, "nan") &&
      (n == 3 || (n >= 5 && p[3] == CharT('(') && p[n - 1] == CharT(')')))) {
    value = negative ? -std::nan("") : std::nan("");
    return true;
  }
  if (EqualsWord(p, n, "inf") || EqualsWord(p, n, "infinity")) {
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  return false;
}

// [sign] (digits [. digits] | . digits) [(e|E) [sign] digits], the whole
// text.
template <class CharT>
bool IsDecimal(const detail::BasicStringView<CharT>& text) {
  const CharT* p = text.data();
  const uint64_t n = text.size();
  uint64_t i = 0;
  if (i < n && (p[i] == CharT('+') || p[i] == CharT('-'))) ++i;
  uint64_t mantissa_digits = 0;
  while (i < n && IsAsciiDigit(p[i])) ++i, ++mantissa_digits;
  if (i < n && p[i] == CharT('.')) {
    ++i;
    while (i < n && IsAsciiDigit(p[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < n && (p[i] == CharT('e') || p[i] == CharT('E'))) {
    ++i;
    if (i < n && (p[i] == CharT('+') || p[i] == CharT('-'))) ++i;
    uint64_t exponent_digits = 0;
    while (i < n && IsAsciiDigit(p[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == n;
}

// The value of a decimal digit character, above 9 for any other character.
template <class CharT>
inline unsigned DigitValue(CharT c) {
  return static_cast<unsigned>(static_cast<std::make_unsigned_t<CharT>>(c)) - unsigned{'0'};
}

// The rest of an exact one-step decimal (below) from `p`, past the
// mantissa: the exponent part, then the one multiplication or division.
// False when the text goes on otherwise or the step would not be exact.
template <class CharT>
inline bool ExactDecimalTail(const CharT* p, const CharT* end, uint64_t significand, long exponent, bool negative,
                             double& value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (p != end && (*p == CharT('e') || *p == CharT('E'))) {
    ++p;
    const bool minus = p != end && *p == CharT('-');
    if (p != end && (minus || *p == CharT('+'))) ++p;
    if (p == end) return false;
    long e = 0;
    unsigned digit = 0;
    for (; p != end && (digit = DigitValue(*p)) <= 9; ++p) {
      if (e > 1000) return false;
      e = e * 10 + static_cast<long>(digit);
    }
    exponent += minus ? -e : e;
  }
  if (p != end || significand > (uint64_t{1} << 53)) return false;
  double v = static_cast<double>(significand);
  if (significand != 0) {
    if (exponent < -22 || exponent > 22) return false;
    v = exponent < 0 ? v / kPowers[-exponent] : v * kPowers[exponent];
  }
  value = negative ? -v : v;
  return true;
}

// The value of a decimal text (the grammar of IsDecimal) that takes one
// exact step: a significand below 2^53 and a power of ten up to 10^22 are
// both exact doubles, so one multiplication or division rounds the value
// correctly (to nearest, as every conversion here does). False for any
// other text, decimal or not; the text is read once.
template <class CharT>
__attribute__((noinline)) bool ExactDecimalAnyLength(const detail::BasicStringView<CharT>& text, double& value) {
  const CharT* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  const bool negative = n != 0 && p[0] == CharT('-');
  if (n != 0 && (negative || p[0] == CharT('+'))) ++i;
  uint64_t significand = 0;
  int significant = 0;  // digits in the significand, leading zeros left out
  int mantissa_digits = 0;
  long exponent = 0;
  const auto take = [&](CharT c) {
    ++mantissa_digits;
    if (significand == 0 && c == CharT('0')) return true;
    if (++significant > 19) return false;
    significand = significand * 10 + static_cast<uint64_t>(c - CharT('0'));
    return true;
  };
  for (; i < n && IsAsciiDigit(p[i]); ++i) {
    if (!take(p[i])) return false;
  }
  if (i < n && p[i] == CharT('.')) {
    for (++i; i < n && IsAsciiDigit(p[i]); ++i) {
      if (!take(p[i])) return false;
      --exponent;
    }
  }
  if (mantissa_digits == 0) return false;
  return ExactDecimalTail(p + i, p + n, significand, exponent, negative, value);
}

// ExactDecimalAnyLength for every text, in fewer steps for a mantissa of at
// most 19 digits (leading zeros among them), the form of every number that
// a writer prints: such a mantissa's digits, zeros and all, give the same
// significand as the significant digits alone and never overflow 64 bits.
// A longer mantissa goes to ExactDecimalAnyLength, which drops its leading
// zeros before it counts.
template <class CharT>
bool ExactDecimal(const detail::BasicStringView<CharT>& text, double& value) {
  const CharT* p = text.data();
  const CharT* const end = p + text.size();
  const bool negative = p != end && *p == CharT('-');
  if (p != end && (negative || *p == CharT('+'))) ++p;
  // Wraps past 19 digits; such a significand is never used.
  uint64_t significand = 0;
  unsigned digit = 0;
  const CharT* const integer = p;
  while (p != end && (digit = DigitValue(*p)) <= 9) {
    significand = significand * 10 + digit;
    ++p;
  }
  long mantissa_digits = p - integer;
  long exponent = 0;
  if (p != end && *p == CharT('.')) {
    const CharT* const fraction = ++p;
    while (p != end && (digit = DigitValue(*p)) <= 9) {
      significand = significand * 10 + digit;
      ++p;
    }
    exponent = -(p - fraction);
    mantissa_digits -= exponent;
  }
  if (mantissa_digits > 19) return ExactDecimalAnyLength(text, value);
  if (mantissa_digits == 0) return false;
  return ExactDecimalTail(p, end, significand, exponent, negative, value);
}

// The value of a NUL-terminated decimal text (IsDecimal holds) under the "C"
// locale, rounded to nearest: from_chars gives it for normal values without
// a locale; zero, subnormal and out-of-range values are left to strtod_l,
// which decides them as it always has (an overflow gives infinity).
template <class Float>
Float ConvertDecimal(const char* text, size_t size) {
  const char* begin = text[0] == '+' ? text + 1 : text;
  Float value = 0;
  const std::from_chars_result result = std::from_chars(begin, text + size, value);
  if (result.ec == std::errc() && result.ptr == text + size && std::fpclassify(value) == FP_NORMAL) return value;
  if constexpr (std::is_same<Float, float>::value) {
    return ::strtof_l(text, nullptr, ClassicLocale());
  } else {
    return ::strtod_l(text, nullptr, ClassicLocale());
  }
}

// ParseFloating past the exact step: any decimal text, the infinity and NaN
// spellings, the error. Apart, so that the exact step needs no frame of its
// own.
template <class Float, class CharT>
__attribute__((noinline)) Float ParseFloatingText(const detail::BasicStringView<CharT>& text,
                                                  const wchar_t* type_name) {
  if (IsDecimal(text)) {
    // The text is ASCII now; short ones (all that numbers print) are copied
    // to the stack.
    const size_t n = text.size();
    char small[64];
    std::string large;
    char* ascii = small;
    if (n >= sizeof small) {
      large.resize(n);
      ascii = &large[0];
    }
    for (size_t k = 0; k < n; ++k) ascii[k] = static_cast<char>(text.data()[k]);
    ascii[n] = '\0';
    const Float v = ConvertDecimal<Float>(ascii, n);
    if (!std::isinf(v)) return v;
    ThrowDeStringifyError(text, type_name);
  }
  double special = 0;
  if (ReadSpecial(text, special)) return static_cast<Float>(special);
  ThrowDeStringifyError(text, type_name);
}

template <class Float, class CharT>
Float ParseFloating(const detail::BasicStringView<CharT>& text, const wchar_t* type_name) {
  // A decimal text and an infinity or NaN spelling never overlap (the
  // spellings start with a letter), so the decimal is tried first.
  if constexpr (std::is_same<Float, double>::value) {
    double exact = 0;
    if (ExactDecimal(text, exact)) return exact;
  }
  return ParseFloatingText<Float>(text, type_name);
}

template <class CharT>
bool ParseBoolImpl(const detail::BasicStringView<CharT>& text) {
  if (!text.empty()) {
    switch (static_cast<int32_t>(text.data()[0])) {
      case '0':
      case 'F':
      case 'f':
        return false;
      case '1':
      case 'T':
      case 't':
        return true;
      default:
        break;
    }
  }
  ThrowDeStringifyError(text, L"Bool");
}

bool ScanPointer(const char* s, void*& p) { return std::sscanf(s, "%p", &p) == 1; }
bool ScanPointer(const wchar_t* s, void*& p) { return std::swscanf(s, L"%p", &p) == 1; }

template <class CharT>
void* ParsePointerImpl(const detail::BasicStringView<CharT>& text) {
  if (text.size() <= 18) {
    CharT buffer[19];
    for (uint64_t i = 0; i < text.size(); ++i) buffer[i] = text.data()[i];
    buffer[text.size()] = CharT();
    void* p = nullptr;
    if (ScanPointer(buffer, p)) return p;
  }
  ThrowDeStringifyError(text, L"указатель");
}

[[noreturn]] void ThrowWithText(const std::wstring& shown, StringView type_name) {
  std::wstring message;
  message.reserve(shown.size() + type_name.size() + 40);
  message += L"Строка \"";
  message += shown;
  message += L"\" не может быть преобразована в ";
  message.append(type_name.data(), type_name.size());
  throw DeStringifyError(-1, message);
}

}  // namespace

void ThrowDeStringifyError(StringView text, StringView type_name) { ThrowWithText(text.to_string(), type_name); }

void ThrowDeStringifyError(BinaryStringView text, StringView type_name) {
  std::wstring shown;
  shown.reserve(text.size());
  for (const char c : text) {
    shown.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'\xFFFD');
  }
  ThrowWithText(shown, type_name);
}

uint32_t HexToUInt32(StringView text) {
  return RethrowAsDeStringifyError([&]() -> uint32_t {
    StringView digits = text;
    if (digits.size() >= 2 && digits.data()[0] == L'0' && (digits.data()[1] == L'x' || digits.data()[1] == L'X')) {
      digits = digits.substr(2);
    }
    bool ok = !digits.empty();
    uint32_t value = 0;
    for (uint64_t i = 0; ok && i < digits.size(); ++i) {
      const wchar_t c = digits.data()[i];
      uint32_t digit = 0;
      if (c >= L'0' && c <= L'9') {
        digit = static_cast<uint32_t>(c - L'0');
      } else if (c >= L'a' && c <= L'f') {
        digit = static_cast<uint32_t>(c - L'a' + 10);
      } else if (c >= L'A' && c <= L'F') {
        digit = static_cast<uint32_t>(c - L'A' + 10);
      } else {
        ok = false;
        break;
      }
      if (value > 0x0FFFFFFFu) ok = false;
      value = (value << 4) | digit;
    }
    if (ok) return value;
    // The type is named as the run-time type information names it.
    std::wstring type_name;
    for (const char* p = typeid(uint32_t).name(); *p; ++p) {
      type_name.push_back(static_cast<unsigned char>(*p) < 0x80 ? static_cast<wchar_t>(*p) : L'\xFFFD');
    }
    throw DeStringifyError(Format(L"Строка \"%1%\" не является числом в HEX-представлении и не может быть "
                                  L"преобразована в тип %2%",
                                  digits, type_name));
  });
}

void ThrowValueOutOfRange() { throw DeStringifyError(-1, L"Выход за пределы допустимых значений!", L""); }

bool ParseBool(StringView text) { return ParseBoolImpl(text); }
bool ParseBool(BinaryStringView text) { return ParseBoolImpl(text); }
void* ParsePointer(StringView text) { return ParsePointerImpl(text); }
void* ParsePointer(BinaryStringView text) { return ParsePointerImpl(text); }
int64_t ParseInt64(StringView text) { return ParseInt64Impl(text); }
int64_t ParseInt64(BinaryStringView text) { return ParseInt64Impl(text); }
uint64_t ParseUInt64(StringView text) { return ParseUInt64Impl(text); }
uint64_t ParseUInt64(BinaryStringView text) { return ParseUInt64Impl(text); }
float ParseFloat(StringView text) { return ParseFloating<float>(text, L"Float"); }
float ParseFloat(BinaryStringView text) { return ParseFloating<float>(text, L"Float"); }
double ParseDouble(StringView text) { return ParseFloating<double>(text, L"Double"); }
double ParseDouble(BinaryStringView text) { return ParseFloating<double>(text, L"Double"); }

}  // namespace detail
}  // namespace vuri
