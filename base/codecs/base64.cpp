#include "base/codecs/base64.h"

#include <cstring>
#include <cwchar>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "base/codecs/throw_helpers.h"
#include "base/strings/format.h"

namespace vuri {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

struct DecodingTable {
  std::uint8_t values[256];
  constexpr explicit DecodingTable(bool pad_is_zero) : values() {
    for (auto& v : values) v = kInvalid;
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
    if (pad_is_zero) values[static_cast<unsigned char>('=')] = 0;
  }
};
constexpr DecodingTable kDecoding(true);
// The alphabet alone, for the fast road through whole groups.
constexpr DecodingTable kAlphabetOnly(false);

const wchar_t kBadInput[] = L"Неправильные входные данные";

[[noreturn]] void ThrowBase64(const std::wstring& message) {
  detail::LogErrorBeforeThrow(message);
  throw Base64Exception(message, detail::InternalErrorUserMessage());
}

// Writers of the decoder: Put takes one decoded byte, PutGroup the three
// bytes of a whole group (low byte first, see GroupTables), Error a message.
class BufferWriter {
 public:
  explicit BufferWriter(char* out) : out_(out) {}
  void Put(char byte) { *out_++ = byte; }
  char* position() const { return out_; }
  void set_position(char* at) { out_ = at; }
  [[noreturn]] void Error(const std::wstring& message) { ThrowBase64(message); }

 private:
  char* out_;
};

class StreamWriter {
 public:
  explicit StreamWriter(std::ostream& out) : out_(out) {}
  void Put(char byte) {
    out_.put(byte);
    if (out_.fail()) ThrowBase64(L"Ошибка при попытке записи данных в поток");
  }
  void PutGroup(std::uint32_t group) {
    Put(static_cast<char>(group));
    Put(static_cast<char>(group >> 8));
    Put(static_cast<char>(group >> 16));
  }
  [[noreturn]] void Error(const std::wstring& message) { ThrowBase64(message); }

 private:
  std::ostream& out_;
};

class NullWriter {
 public:
  void Put(char) {}
  void PutGroup(std::uint32_t) {}
  void Error(const std::wstring&) { valid_ = false; }
  bool valid() const { return valid_; }

 private:
  bool valid_ = true;
};

class OptStringWriter {
 public:
  explicit OptStringWriter(boost::optional<std::string>* out) : out_(out) {}
  void Put(char byte) { (*out_)->push_back(byte); }
  void PutGroup(std::uint32_t group) {
    const char bytes[3] = {static_cast<char>(group), static_cast<char>(group >> 8),
                           static_cast<char>(group >> 16)};
    (*out_)->append(bytes, 3);
  }
  void Error(const std::wstring&) { *out_ = boost::none; }

 private:
  boost::optional<std::string>* out_;
};

template <class CharT>
std::size_t EncodeBase64(CharT* out, const char* data, std::size_t size, bool lineBreaks) {
  if (size == 0) return 0;
  if (!out || !data) ThrowBase64(kBadInput);
  const auto* in = reinterpret_cast<const unsigned char*>(data);
  CharT* at = out;
  int groups_in_line = 0;
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
    at[0] = kAlphabet[b0 >> 2];
    at[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    at[2] = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
    at[3] = kAlphabet[b2 & 63];
    at += 4;
    if (lineBreaks && ++groups_in_line == 18 && i + 3 < size) {
      *at++ = CharT(10);
      groups_in_line = 0;
    }
  }
  if (i < size) {
    const unsigned b0 = in[i];
    const unsigned b1 = i + 1 < size ? in[i + 1] : 0;
    at[0] = kAlphabet[b0 >> 2];
    at[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    at[2] = i + 1 < size ? kAlphabet[(b1 & 15) << 2] : '=';
    at[3] = '=';
    at += 4;
  }
  return static_cast<std::size_t>(at - out);
}

bool IsCSpace(unsigned char byte) {
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// The alphabet's values placed where their bits land among the three bytes
// of a decoded group, one table per place in the group: OR-ing a group's
// four entries gives its bytes in memory order in the low 24 bits of a
// little-endian word. Characters outside the alphabet set the top byte,
// which no value reaches, so one test checks all four characters.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the group tables give the bytes of a little-endian word");
constexpr std::uint32_t kNotAGroup = 0xFF000000u;
struct GroupTables {
  std::uint32_t places[4][256];
  constexpr GroupTables() : places() {
    for (int c = 0; c < 256; ++c) {
      const std::uint32_t v = kAlphabetOnly.values[c];
      const bool valid = v != kInvalid;
      places[0][c] = valid ? v << 2 : kNotAGroup;
      places[1][c] = valid ? (v >> 4) | (v & 15) << 12 : kNotAGroup;
      places[2][c] = valid ? (v >> 2) << 8 | (v & 3) << 22 : kNotAGroup;
      places[3][c] = valid ? v << 16 : kNotAGroup;
    }
  }
};
constexpr GroupTables kGroups;

// The bytes of the four characters at `at` (see GroupTables); the caller
// has checked that every character is below 0x100.
inline std::uint32_t GroupWord(const std::uint32_t* at) {
  return kGroups.places[0][at[0]] | kGroups.places[1][at[1]] | kGroups.places[2][at[2]] |
         kGroups.places[3][at[3]];
}

inline bool AllBelow256(const std::uint32_t* at, int count) {
  std::uint32_t any = 0;
  for (int k = 0; k < count; ++k) any |= at[k];
  return any <= 0xFF;
}

inline const std::uint32_t* Codes(const wchar_t* text) {
  static_assert(sizeof(wchar_t) == sizeof(std::uint32_t), "wide characters are 32-bit");
  return reinterpret_cast<const std::uint32_t*>(text);
}

// Decodes whole groups of four alphabet characters from `i` on while they
// last (padding, white space and anything else stop it); returns the
// position after the last group decoded.
template <class Writer>
std::size_t DecodeGroups(Writer& writer, const wchar_t* text, std::size_t size, std::size_t i) {
  const std::uint32_t* codes = Codes(text);
  for (; i + 4 <= size; i += 4) {
    if (!AllBelow256(codes + i, 4)) break;
    const std::uint32_t word = GroupWord(codes + i);
    if (word >> 24) break;
    writer.PutGroup(word);
  }
  return i;
}

#if defined(__x86_64__)
// Decodes blocks of sixteen alphabet characters into twelve bytes each at
// `out`, from `i` on while they last; returns the position after the last
// block. The characters are narrowed with saturation (anything above 0xFF
// becomes 0xFF, anything negative 0, neither in the alphabet), classified
// by their two nibbles (a bit per row of the ASCII table that a low nibble
// leaves outside the alphabet), moved to their values by an offset per high
// nibble ("/" apart) and packed six bits at a time. Stores exactly the
// twelve bytes.
__attribute__((target("ssse3"))) std::size_t DecodeBlocksSsse3(const std::uint32_t* codes, std::size_t size,
                                                                std::size_t i, char*& out) {
  const __m128i invalid_by_low = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13,
                                               0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m128i row_by_high = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10,
                                            0x10, 0x10, 0x10, 0x10, 0x10);
  // Indexed by the high nibble, one less for "/": "/" +16, "+" +19, digits
  // +4, capitals -65, small letters -71.
  const __m128i offset_by_high = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i bytes_in_order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  char* at = out;
  for (; i + 16 <= size; i += 16) {
    const auto* in = reinterpret_cast<const __m128i*>(codes + i);
    const __m128i chars =
        _mm_packus_epi16(_mm_packs_epi32(_mm_loadu_si128(in), _mm_loadu_si128(in + 1)),
                         _mm_packs_epi32(_mm_loadu_si128(in + 2), _mm_loadu_si128(in + 3)));
    const __m128i high = _mm_and_si128(_mm_srli_epi32(chars, 4), nibble);
    const __m128i low = _mm_and_si128(chars, nibble);
    const __m128i invalid =
        _mm_and_si128(_mm_shuffle_epi8(invalid_by_low, low), _mm_shuffle_epi8(row_by_high, high));
    if (_mm_movemask_epi8(_mm_cmpgt_epi8(invalid, _mm_setzero_si128())) != 0) break;
    const __m128i offsets = _mm_shuffle_epi8(offset_by_high, _mm_add_epi8(_mm_cmpeq_epi8(chars, slash), high));
    const __m128i values = _mm_add_epi8(chars, offsets);
    // Pairs of values into 12 bits, pairs of those into 24, then the three
    // bytes of each group in order.
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    const __m128i packed = _mm_shuffle_epi8(groups, bytes_in_order);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), packed);
    const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
    std::memcpy(at + 8, &last, sizeof last);
    at += 12;
  }
  out = at;
  return i;
}

bool HasSsse3() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
  return has;
}
#endif

// The same straight into a buffer: sixteen characters at a time where the
// processor can, then two groups at a time with one 8-byte store. That
// store reaches two bytes past the groups' six; it is made only while 16
// more characters follow, so with the buffer holding three quarters of the
// input it stays inside, and decoding on overwrites or the count leaves out
// those two bytes.
std::size_t DecodeGroups(BufferWriter& writer, const wchar_t* text, std::size_t size, std::size_t i) {
  const std::uint32_t* codes = Codes(text);
  char* out = writer.position();
#if defined(__x86_64__)
  if (HasSsse3()) i = DecodeBlocksSsse3(codes, size, i, out);
#endif
  for (; i + 16 <= size; i += 8) {
    if (!AllBelow256(codes + i, 8)) break;
    const std::uint32_t first = GroupWord(codes + i), second = GroupWord(codes + i + 4);
    if ((first | second) >> 24) break;
    const std::uint64_t bytes = first | std::uint64_t(second) << 24;
    std::memcpy(out, &bytes, sizeof bytes);
    out += 6;
  }
  for (; i + 4 <= size; i += 4) {
    if (!AllBelow256(codes + i, 4)) break;
    const std::uint32_t word = GroupWord(codes + i);
    if (word >> 24) break;
    out[0] = static_cast<char>(word);
    out[1] = static_cast<char>(word >> 8);
    out[2] = static_cast<char>(word >> 16);
    out += 3;
  }
  writer.set_position(out);
  return i;
}

// Decodes `size` characters of Base64 text into `writer`; returns the
// number of bytes put. Errors go to the writer's Error, after which decoding
// stops.
template <class Writer>
std::size_t DecodeBase64(Writer& writer, const wchar_t* text, std::size_t size) {
  if (!text) {
    writer.Error(kBadInput);
    return 0;
  }
  std::size_t written = 0;
  std::size_t symbols = 0;
  std::uint32_t accumulator = 0;
  bool third_is_pad = false;
  for (std::size_t i = 0; i < size; ++i) {
    // Whole groups of four alphabet characters at a group boundary, through
    // one table look-up per character and one validity test per group.
    if ((symbols & 3) == 0 && i + 4 <= size) {
      const std::size_t start = i;
      i = DecodeGroups(writer, text, size, i);
      symbols += i - start;
      written += (i - start) / 4 * 3;
    }
    if (i >= size) break;
    const wchar_t c = text[i];
    if (static_cast<std::uint32_t>(c) >= 0x80) {
      writer.Error(Format(L"Некорректный Base64: переданный символ с кодом %1% и смещением от "
                          L"начала %2% не является частью ASCII",
                          static_cast<std::uint32_t>(c), static_cast<std::uint64_t>(i)));
      return written;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (IsCSpace(byte)) continue;
    const std::uint8_t value = kDecoding.values[byte];
    if (value == kInvalid) {
      writer.Error(Format(L"Некорректный Base64: переданный символ с кодом %1% и смещением от "
                          L"начала %2% не является валидным символом для кодировки base64",
                          static_cast<unsigned>(byte), static_cast<std::uint64_t>(i)));
      return written;
    }
    accumulator = (accumulator << 6) | value;
    switch (++symbols & 3) {
      case 3:
        third_is_pad = byte == '=';
        break;
      case 0:
        writer.Put(static_cast<char>(accumulator >> 16));
        ++written;
        if (!third_is_pad) {
          writer.Put(static_cast<char>(accumulator >> 8));
          ++written;
        }
        if (byte != '=') {
          writer.Put(static_cast<char>(accumulator));
          ++written;
        }
        accumulator = 0;
        break;
      default:
        break;
    }
  }
  if (symbols % 4 != 0) {
    writer.Error(
        L"Некорректный Base64: длина кодированной последовательности без учета пробельных "
        L"символов не является кратной четырем.");
  }
  return written;
}

std::wstring DecodeBytes(const std::string& bytes, Encoding::Type encoding) {
  std::wstring text;
  StlContainerAllocator<std::wstring> out(text);
  DecodeString(out, bytes.data(), bytes.size(), encoding,
               detail::BaseReplacePolicy<wchar_t>{L'\xFFFD'});
  return text;
}

}  // namespace

std::size_t BinToBase64RequiredLength(std::size_t size, bool lineBreaks) {
  std::size_t length = 4 * ((size + 2) / 3);
  if (lineBreaks && length > 71) length += length / 72 - (length % 72 == 0 ? 1 : 0);
  return length;
}

std::size_t BinToBase64(wchar_t* out, const char* data, std::size_t size, bool lineBreaks) {
  return EncodeBase64(out, data, size, lineBreaks);
}

std::size_t BinToBase64(char* out, const char* data, std::size_t size, bool lineBreaks) {
  return EncodeBase64(out, data, size, lineBreaks);
}

std::wstring StrToBase64(BinaryStringView bytes, bool lineBreaks) {
  std::wstring result;
  if (bytes.empty()) return result;
  result.resize(BinToBase64RequiredLength(bytes.size(), lineBreaks));
  result.resize(EncodeBase64(&result[0], bytes.data(), bytes.size(), lineBreaks));
  return result;
}

std::wstring StrToBase64(const std::string& bytes, bool lineBreaks) {
  return StrToBase64(BinaryStringView(bytes), lineBreaks);
}

std::wstring StrToBase64(StringView text, Encoding::Type encoding, bool lineBreaks) {
  std::string bytes;
  StlContainerAllocator<std::string> out(bytes);
  EncodeString(out, text.data(), text.size(), encoding, detail::BaseReplacePolicy<char>{'?'});
  return StrToBase64(BinaryStringView(bytes), lineBreaks);
}

std::wstring StrToBase64(const std::wstring& text, Encoding::Type encoding, bool lineBreaks) {
  return StrToBase64(StringView(text), encoding, lineBreaks);
}

std::size_t Base64ToBin(char* out, const wchar_t* text) {
  return Base64ToBin(out, text, text ? std::wcslen(text) : 0);
}

std::size_t Base64ToBin(char* out, const wchar_t* text, std::size_t size) {
  BufferWriter writer(out);
  return DecodeBase64(writer, text, size);
}

std::size_t Base64ToBin(std::ostream& out, const wchar_t* text) {
  return Base64ToBin(out, text, text ? std::wcslen(text) : 0);
}

std::size_t Base64ToBin(std::ostream& out, const wchar_t* text, std::size_t size) {
  StreamWriter writer(out);
  return DecodeBase64(writer, text, size);
}

std::string Base64ToStr(StringView text) {
  std::string bytes;
  if (text.empty()) return bytes;
  bytes.resize(text.size());
  BufferWriter writer(&bytes[0]);
  bytes.resize(DecodeBase64(writer, text.data(), text.size()));
  if (bytes.empty()) {
    const std::wstring message = L"Ошибка конвертации Base64";
    detail::LogErrorBeforeThrow(message);
    throw Exception(message, detail::InternalErrorUserMessage());
  }
  return bytes;
}

std::string Base64ToStr(const std::wstring& text) { return Base64ToStr(StringView(text)); }

std::wstring Base64ToStr(StringView text, Encoding::Type encoding) {
  return DecodeBytes(Base64ToStr(text), encoding);
}

std::wstring Base64ToStr(const std::wstring& text, Encoding::Type encoding) {
  return Base64ToStr(StringView(text), encoding);
}

boost::optional<std::string> TryBase64ToStr(StringView text) noexcept {
  boost::optional<std::string> result(std::string{});
  if (text.empty()) return result;
  result->reserve(text.size());
  OptStringWriter writer(&result);
  DecodeBase64(writer, text.data(), text.size());
  if (result && result->empty()) result = boost::none;
  return result;
}

boost::optional<std::string> TryBase64ToStr(const std::wstring& text) noexcept {
  return TryBase64ToStr(StringView(text));
}

boost::optional<std::wstring> TryBase64ToStr(StringView text,
                                             Encoding::Type encoding) noexcept {
  boost::optional<std::string> bytes = TryBase64ToStr(text);
  if (!bytes) return boost::none;
  try {
    return DecodeBytes(*bytes, encoding);
  } catch (const UnsupportedEncodingException&) {
    return boost::none;
  }
}

boost::optional<std::wstring> TryBase64ToStr(const std::wstring& text,
                                             Encoding::Type encoding) noexcept {
  return TryBase64ToStr(StringView(text), encoding);
}

bool IsBase64Valid(const wchar_t* text, std::size_t size) noexcept {
  NullWriter writer;
  DecodeBase64(writer, text, size);
  return writer.valid();
}

}  // namespace vuri
