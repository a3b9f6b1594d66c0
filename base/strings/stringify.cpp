#include "base/strings/stringify.h"

#include <charconv>
#include <cstring>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/date_time/posix_time/time_formatters.hpp>
#include <boost/logic/tribool.hpp>

#include "base/codecs/encoding.h"

namespace vuri {
namespace detail {
namespace {

// The 100 two-digit pairs, each stored low digit first, as the digits are
// produced from the least significant end into a reversed buffer.
constexpr char kReversedPairs[201] =
    "00102030405060708090011121314151617181910212223242526272829203132333435363738393"
    "04142434445464748494051525354555657585950616263646566676869607172737475767778797"
    "0818283848586878889809192939495969798999";

// Writes the digits of `value` backwards from `end`; returns the first digit.
template <class CharT>
CharT* PutDigitsBackwards(CharT* end, uint64_t value) {
  CharT* p = end;
  while (value >= 100) {
    const char* pair = kReversedPairs + (value % 100) * 2;
    value /= 100;
    *--p = static_cast<CharT>(pair[0]);
    *--p = static_cast<CharT>(pair[1]);
  }
  if (value >= 10) {
    const char* pair = kReversedPairs + value * 2;
    *--p = static_cast<CharT>(pair[0]);
    *--p = static_cast<CharT>(pair[1]);
  } else {
    *--p = static_cast<CharT>('0' + value);
  }
  return p;
}

uint64_t DecimalDigits(uint64_t value) {
  uint64_t n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

template <class CharT>
void WriteDecimalImpl(const Allocator<CharT>& a, uint64_t magnitude, bool negative) {
  CharT buffer[24];
  CharT* end = buffer + sizeof(buffer) / sizeof(CharT);
  CharT* p = PutDigitsBackwards(end, magnitude);
  if (negative) *--p = CharT('-');
  a.Write(p, static_cast<uint64_t>(end - p));
}

template <class CharT>
void WriteFloatingImpl(const Allocator<CharT>& a, double value, int precision) {
  // std::to_chars with a precision formats as printf's "%.<precision>g" does
  // in the "C" locale, without touching the thread's locale.
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, precision);
  const uint64_t n = static_cast<uint64_t>(r.ptr - buffer);
  CharT* out = a.Allocate(n);
  for (uint64_t i = 0; i < n; ++i) out[i] = static_cast<CharT>(buffer[i]);
}

template <class CharT>
void WritePointerImpl(const Allocator<CharT>& a, const void* p) {
  static const char kDigits[] = "0123456789ABCDEF";
  CharT buffer[18];
  CharT* end = buffer + 18;
  CharT* q = end;
  uint64_t v = reinterpret_cast<uintptr_t>(p);
  do {
    *--q = static_cast<CharT>(kDigits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  *--q = CharT('x');
  *--q = CharT('0');
  a.Write(q, static_cast<uint64_t>(end - q));
}

template <class CharT>
void WritePaddedImpl(const Allocator<CharT>& a, const PaddedT<CharT>& v) {
  const uint64_t digits = DecimalDigits(v.magnitude);
  const uint64_t total = v.width > digits ? v.width : digits + (v.negative ? 1 : 0);
  CharT* out = a.Allocate(total);
  CharT* first_digit = PutDigitsBackwards(out + total, v.magnitude);
  for (CharT* p = out; p < first_digit; ++p) *p = v.fill;
  if (v.negative) out[0] = CharT('-');
}

template <class CharT>
void WriteHexifiedImpl(const Allocator<CharT>& a, const HexifiedT& v) {
  static const char kDigits[] = "0123456789abcdef";
  CharT digits[16];
  CharT* end = digits + 16;
  CharT* p = end;
  for (uint64_t x = v.value; x != 0; x >>= 4) *--p = static_cast<CharT>(kDigits[x & 0xF]);
  const uint64_t n = static_cast<uint64_t>(end - p);
  if (n == 0 && v.width == 0) {
    *--p = CharT('0');
    a.Write(p, 1);
    return;
  }
  const uint64_t zeros = v.width > n ? v.width - n : 0;
  CharT* out = a.Allocate(zeros + n);
  for (uint64_t i = 0; i < zeros; ++i) out[i] = CharT('0');
  for (uint64_t i = 0; i < n; ++i) out[zeros + i] = p[i];
}

template <class CharT>
void WriteEscapedImpl(const Allocator<CharT>& a, const EscapedT<CharT>& v) {
  // Room for the unescaped length first, then the pieces in a transaction.
  a.Allocate(v.size);
  AllocatorTransaction<CharT> t(a);
  static const char kHex[] = "0123456789ABCDEF";
  const bool quote_mode = v.mode == EscapeMode::SingleQuote;
  const bool json = v.mode == EscapeMode::Json;
  const CharT* run = v.data;
  const CharT* const end = v.data + v.size;
  for (const CharT* p = v.data; p != end; ++p) {
    const CharT c = *p;
    if (quote_mode ? !NeedsQuoteEscape(c) : !NeedsBackslashEscape(c)) continue;
    if (p != run) t.Append(run, static_cast<uint64_t>(p - run));
    run = p + 1;
    CharT esc[6];
    uint64_t n = 0;
    if (quote_mode) {
      esc[0] = esc[1] = CharT('\'');
      n = 2;
    } else if (c == CharT('"') || c == CharT('\\')) {
      esc[0] = CharT('\\');
      esc[1] = c;
      n = 2;
    } else {
      char letter = 0;
      switch (static_cast<int32_t>(c)) {
        case 0x08: letter = 'b'; break;
        case 0x09: letter = 't'; break;
        case 0x0A: letter = 'n'; break;
        case 0x0C: letter = 'f'; break;
        case 0x0D: letter = 'r'; break;
        default: break;
      }
      if (letter == 0 && !json) {
        switch (static_cast<int32_t>(c)) {
          case 0x00: letter = '0'; break;
          case 0x07: letter = 'a'; break;
          case 0x0B: letter = 'v'; break;
          default: break;
        }
      }
      if (letter != 0) {
        esc[0] = CharT('\\');
        esc[1] = static_cast<CharT>(letter);
        n = 2;
      } else if (json) {
        const unsigned value = static_cast<unsigned>(static_cast<std::make_unsigned_t<CharT>>(c)) & 0xFF;
        esc[0] = CharT('\\');
        esc[1] = CharT('u');
        esc[2] = CharT('0');
        esc[3] = CharT('0');
        esc[4] = static_cast<CharT>(kHex[value >> 4]);
        esc[5] = static_cast<CharT>(kHex[value & 0xF]);
        n = 6;
      } else {
        esc[0] = c;  // written unchanged, without an escape character
        n = 1;
      }
    }
    t.Append(esc, n);
  }
  if (run != end) t.Append(run, static_cast<uint64_t>(end - run));
}

}  // namespace

void WriteDecimal(const Allocator<char>& a, uint64_t magnitude, bool negative) {
  WriteDecimalImpl(a, magnitude, negative);
}
void WriteDecimal(const Allocator<wchar_t>& a, uint64_t magnitude, bool negative) {
  WriteDecimalImpl(a, magnitude, negative);
}
void WriteFloating(const Allocator<char>& a, double value, int precision) {
  WriteFloatingImpl(a, value, precision);
}
void WriteFloating(const Allocator<wchar_t>& a, double value, int precision) {
  WriteFloatingImpl(a, value, precision);
}
void WritePointer(const Allocator<char>& a, const void* p) { WritePointerImpl(a, p); }
void WritePointer(const Allocator<wchar_t>& a, const void* p) { WritePointerImpl(a, p); }

void WriteDecodedUtf8(const Allocator<wchar_t>& a, BinaryStringView bytes) {
  a.SetEnd(a.Start());
  DecodeExceptionMessage(a, bytes);
}

void WriteEscaped(const Allocator<char>& a, const EscapedT<char>& v) { WriteEscapedImpl(a, v); }
void WriteEscaped(const Allocator<wchar_t>& a, const EscapedT<wchar_t>& v) { WriteEscapedImpl(a, v); }
void WritePadded(const Allocator<char>& a, const PaddedT<char>& v) { WritePaddedImpl(a, v); }
void WritePadded(const Allocator<wchar_t>& a, const PaddedT<wchar_t>& v) { WritePaddedImpl(a, v); }
void WriteHexified(const Allocator<char>& a, const HexifiedT& v) { WriteHexifiedImpl(a, v); }
void WriteHexified(const Allocator<wchar_t>& a, const HexifiedT& v) { WriteHexifiedImpl(a, v); }

}  // namespace detail

template <class CharT>
void Stringify<boost::posix_time::ptime>::ToString(const Allocator<CharT>& a,
                                                   const boost::posix_time::ptime& value) {
  if constexpr (std::is_same<CharT, wchar_t>::value) {
    const std::wstring text = boost::posix_time::to_simple_wstring(value);
    a.Write(text.data(), text.size());
  } else {
    const std::string text = boost::posix_time::to_simple_string(value);
    a.Write(text.data(), text.size());
  }
}
template VURI_EXPORT void Stringify<boost::posix_time::ptime>::ToString<char>(const Allocator<char>&,
                                                                              const boost::posix_time::ptime&);
template VURI_EXPORT void Stringify<boost::posix_time::ptime>::ToString<wchar_t>(
    const Allocator<wchar_t>&, const boost::posix_time::ptime&);

void Stringify<boost::logic::tribool>::ToString(const Allocator<wchar_t>& a, const boost::logic::tribool& value) {
  if (boost::logic::indeterminate(value)) {
    a.Write(L"null", 4);
  } else {
    Stringify<bool>::ToString(a, static_cast<bool>(value));
  }
}

void Stringify<boost::logic::tribool>::ToString(const Allocator<char>& a, const boost::logic::tribool& value) {
  if (boost::logic::indeterminate(value)) {
    a.Write("null", 4);
  } else {
    Stringify<bool>::ToString(a, static_cast<bool>(value));
  }
}

}  // namespace vuri
