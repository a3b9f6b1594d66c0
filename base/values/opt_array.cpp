#include "base/values/opt_array.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <limits>
#include <ostream>

#include "base/codecs/encoding.h"
#include "base/datetime/date.h"
#include "base/datetime/date_time.h"
#include "base/datetime/date_time_format.h"
#include "base/datetime/time.h"
#include "base/datetime/time_interval.h"
#include "base/datetime/uuid.h"
#include "base/strings/str_utils.h"
#include "base/values/decimal.h"
#include "base/values/value_text_internal.h"

namespace vuri {
namespace detail {
namespace {

// What an element type contributes: its text, its parser and the encoding
// of the byte-stream forms.
template <class E, class Enable = void>
struct ElementTraits {
  static constexpr Encoding::Type kEncoding = Encoding::CP1251;
  static void Write(std::wstring& out, const E& v) {
    AppendWith(out, [&](const Allocator<wchar_t>& a) { Stringify<E>::ToString(a, v); });
  }
  static E Parse(StringView text) { return DeStringifyOrThrow<E>(text.trimmed()); }
};

// Integers write their digits straight behind the text and read the plain
// form ("-" and up to 18 digits) without a detour through the general
// parser, which still handles everything else (signs, spaces, overflow and
// the refusal texts).
template <class E>
struct ElementTraits<E, std::enable_if_t<std::is_integral<E>::value && !std::is_same<E, bool>::value>> {
  static constexpr Encoding::Type kEncoding = Encoding::CP1251;
  static void Write(std::wstring& out, E v) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    wchar_t wide[24];
    size_t n = 0;
    for (const char* p = digits; p != end; ++p) wide[n++] = static_cast<wchar_t>(*p);
    out.append(wide, n);
  }
  // The characters Write adds for v.
  static size_t Length(E v) {
    uint64_t magnitude = v < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
    size_t n = v < 0 ? 2 : 1;
    while (magnitude >= 10) {
      magnitude /= 10;
      ++n;
    }
    return n;
  }
  static E Parse(StringView text) {
    const wchar_t* p = text.data();
    const uint64_t n = text.size();
    const bool negative = n != 0 && p[0] == L'-';
    const uint64_t first = negative ? 1 : 0;
    if (n > first && n - first <= 18) {
      int64_t magnitude = 0;
      uint64_t i = first;
      for (; i < n; ++i) {
        const unsigned digit = static_cast<unsigned>(p[i]) - unsigned{L'0'};
        if (digit > 9) break;
        magnitude = magnitude * 10 + digit;
      }
      const int64_t v = negative ? -magnitude : magnitude;
      if (i == n && v >= std::numeric_limits<E>::min() && v <= std::numeric_limits<E>::max()) {
        return static_cast<E>(v);
      }
    }
    return DeStringifyOrThrow<E>(text.trimmed());
  }
};

template <>
struct ElementTraits<boost::uuids::uuid> {
  static constexpr Encoding::Type kEncoding = Encoding::CP1251;
  static void Write(std::wstring& out, const boost::uuids::uuid& v) { out += UUIDToStringWithHyphen(v); }
  static boost::uuids::uuid Parse(StringView text) {
    return RethrowAsDeStringifyError([&] { return UUIDFromString(text.trimmed()); });
  }
};

template <class E>
struct DateTraits {
  static constexpr Encoding::Type kEncoding = Encoding::ASCII;
  static void Write(std::wstring& out, const E& v) {
    AppendWith(out, [&](const Allocator<wchar_t>& a) { Stringify<E>::ToString(a, v); });
  }
  static E Parse(StringView text) { return DeStringifyOrThrow<E>(text.trimmed()); }
};
template <>
struct ElementTraits<Date> : DateTraits<Date> {};
template <>
struct ElementTraits<Time> : DateTraits<Time> {};
template <>
struct ElementTraits<DateTime> : DateTraits<DateTime> {};
// Decimals write their plain form and read with two fraction digits.
template <>
struct ElementTraits<Decimal> : DateTraits<Decimal> {};
template <>
struct ElementTraits<TimeInterval> : DateTraits<TimeInterval> {
  static void Write(std::wstring& out, const TimeInterval& v) { out += v.ToString(); }
};

// ------------------------------------------------------------ plain lists

template <class E>
void WriteList(std::wstring& out, const OptArray<E>& value) {
  if constexpr (std::is_integral<E>::value && !std::is_same<E, bool>::value) {
    // One allocation of the exact size: the texts of large arrays are long.
    size_t length = value.size() ? value.size() - 1 : 0;
    for (const auto& item : value) length += item ? ElementTraits<E>::Length(*item) : 4;
    out.reserve(out.size() + length);
  }
  bool first = true;
  for (const auto& item : value) {
    if (!first) out.push_back(L',');
    first = false;
    if (item) {
      ElementTraits<E>::Write(out, *item);
    } else {
      out.append(L"null");
    }
  }
}

template <class E>
OptArray<E> ReadList(StringView text) {
  OptArray<E> result;
  if (text.empty()) return result;
  result.Items().reserve(static_cast<size_t>(std::count(text.begin(), text.end(), L',')) + 1);
  uint64_t start = 0;
  for (;;) {
    uint64_t end = start;
    while (end < text.size() && text.data()[end] != L',') ++end;
    const StringView item(text.data() + start, end - start);
    if (!item.empty() && (item.data()[0] == L'n' || item.data()[0] == L'N')) {
      result.push_back(boost::none);
    } else {
      result.push_back(ElementTraits<E>::Parse(item));
    }
    if (end == text.size()) return result;
    start = end + 1;
  }
}

// ------------------------------------------------------------ quoted texts

const wchar_t kTextArrayType[] = L"массив строк";

void WriteEscapedText(std::wstring& out, const std::wstring& text) {
  for (const wchar_t c : text) {
    if (c == L'\\' || c == L'"') out.push_back(L'\\');
    out.push_back(c);
  }
}

void WriteTexts(std::wstring& out, const OptArray<std::wstring>& value) {
  bool first = true;
  for (const auto& item : value) {
    if (!first) out.push_back(L',');
    first = false;
    if (item) {
      out.push_back(L'"');
      WriteEscapedText(out, *item);
      out.push_back(L'"');
    } else {
      out.append(L"null");
    }
  }
}

// The refusal quotes only the characters around the position.
[[noreturn]] void RefuseTexts(StringView text, uint64_t pos) {
  ThrowDeStringifyError(values_detail::Excerpt(text, pos), kTextArrayType);
}

uint64_t SkipBlanks(StringView text, uint64_t i) {
  while (i < text.size() && text.data()[i] == L' ') ++i;
  return i;
}

bool IsNull(StringView text, uint64_t i) {
  static const wchar_t kRest[] = L"ull";
  if (text.size() - i < 4) return false;
  for (int k = 0; k < 3; ++k) {
    const wchar_t c = text.data()[i + 1 + k];
    if (c != kRest[k] && c != kRest[k] - (L'a' - L'A')) return false;
  }
  return true;
}

// Between the quotes: "\\" and "\"" stand for the character after the
// backslash; any other backslash is kept as it is.
std::wstring UnescapeText(StringView inner) {
  std::wstring out;
  out.reserve(inner.size());
  for (uint64_t i = 0; i < inner.size(); ++i) {
    const wchar_t c = inner.data()[i];
    if (c == L'\\' && i + 1 < inner.size() && (inner.data()[i + 1] == L'\\' || inner.data()[i + 1] == L'"')) {
      out.push_back(inner.data()[++i]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

OptArray<std::wstring> ReadTexts(StringView text) {
  OptArray<std::wstring> result;
  uint64_t i = SkipBlanks(text, 0);
  while (i < text.size()) {
    const wchar_t c = text.data()[i];
    if (c == L'n' || c == L'N') {
      if (!IsNull(text, i)) RefuseTexts(text, i);
      result.push_back(boost::none);
      i += 4;
    } else if (c == L'"') {
      const uint64_t close = str_utils::FindClosingQuote(text, i);
      if (close == str_utils::npos) RefuseTexts(text, i);
      result.push_back(UnescapeText(StringView(text.data() + i + 1, close - i - 1)));
      i = close + 1;
    } else {
      RefuseTexts(text, i);
    }
    i = SkipBlanks(text, i);
    if (i == text.size()) break;
    if (text.data()[i] != L',') RefuseTexts(text, i);
    i = SkipBlanks(text, i + 1);
  }
  return result;
}

template <class E>
constexpr Encoding::Type StreamEncoding() {
  if constexpr (std::is_same<E, std::wstring>::value) {
    return Encoding::CP1251;
  } else {
    return ElementTraits<E>::kEncoding;
  }
}

}  // namespace

template <class E>
std::wstring OptArrayText(const OptArray<E>& value) {
  std::wstring out;
  if constexpr (std::is_same<E, std::wstring>::value) {
    WriteTexts(out, value);
  } else {
    WriteList(out, value);
  }
  return out;
}

template <class E>
OptArray<E> OptArrayFromText(StringView text) {
  return RethrowAsDeStringifyError([&] {
    if constexpr (std::is_same<E, std::wstring>::value) {
      return ReadTexts(text);
    } else {
      return ReadList<E>(text);
    }
  });
}

}  // namespace detail

template <class E>
std::wostream& operator<<(std::wostream& out, const OptArray<E>& value) {
  return out << detail::OptArrayText(value);
}

template <class E>
std::wistream& operator>>(std::wistream& in, OptArray<E>& value) {
  std::wstring token;
  in >> token;
  value = detail::OptArrayFromText<E>(token);
  return in;
}

template <class E>
std::ostream& operator<<(std::ostream& out, const OptArray<E>& value) {
  const std::wstring text = detail::OptArrayText(value);
  std::string bytes;
  StlContainerAllocator<std::string> a(bytes);
  EncodeString(a, text.data(), text.size(), detail::StreamEncoding<E>(), ExceptionThrowPolicy{});
  return out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <class E>
std::istream& operator>>(std::istream& in, OptArray<E>& value) {
  std::string token;
  in >> token;
  std::wstring text;
  StlContainerAllocator<std::wstring> a(text);
  DecodeString(a, token.data(), token.size(), detail::StreamEncoding<E>(), ExceptionThrowPolicy{});
  value = detail::OptArrayFromText<E>(text);
  return in;
}

#define VURI_OPT_ARRAY_INSTANTIATE_(E)                                                   \
  namespace detail {                                                                     \
  template VURI_EXPORT std::wstring OptArrayText<E>(const OptArray<E>&);                 \
  template VURI_EXPORT OptArray<E> OptArrayFromText<E>(StringView);                      \
  }                                                                                      \
  template VURI_EXPORT std::wostream& operator<< <E>(std::wostream&, const OptArray<E>&); \
  template VURI_EXPORT std::wistream& operator>> <E>(std::wistream&, OptArray<E>&);       \
  template VURI_EXPORT std::ostream& operator<< <E>(std::ostream&, const OptArray<E>&);   \
  template VURI_EXPORT std::istream& operator>> <E>(std::istream&, OptArray<E>&);

VURI_OPT_ARRAY_INSTANTIATE_(short)
VURI_OPT_ARRAY_INSTANTIATE_(int)
VURI_OPT_ARRAY_INSTANTIATE_(long long)
VURI_OPT_ARRAY_INSTANTIATE_(std::wstring)
VURI_OPT_ARRAY_INSTANTIATE_(boost::uuids::uuid)
VURI_OPT_ARRAY_INSTANTIATE_(float)
VURI_OPT_ARRAY_INSTANTIATE_(double)
VURI_OPT_ARRAY_INSTANTIATE_(bool)
VURI_OPT_ARRAY_INSTANTIATE_(Date)
VURI_OPT_ARRAY_INSTANTIATE_(Time)
VURI_OPT_ARRAY_INSTANTIATE_(DateTime)
VURI_OPT_ARRAY_INSTANTIATE_(TimeInterval)
VURI_OPT_ARRAY_INSTANTIATE_(Decimal)

}  // namespace vuri
