// The library's own converters: UTF-8, UTF-16LE and ASCII.

#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/codecs/converters.h"

namespace vuri {
namespace detail {
namespace {

// Byte classes of the UTF-8 automaton.
constexpr std::uint8_t ClassOf(unsigned byte) {
  return byte < 0x80   ? 0
         : byte < 0x90 ? 1
         : byte < 0xA0 ? 9
         : byte < 0xC0 ? 7
         : byte < 0xC2 ? 8
         : byte < 0xE0 ? 2
         : byte == 0xE0 ? 10
         : byte < 0xED ? 3
         : byte == 0xED ? 4
         : byte < 0xF0 ? 3
         : byte == 0xF0 ? 11
         : byte < 0xF4 ? 6
         : byte == 0xF4 ? 5
                        : 8;
}

// States: 0 accept, 1 reject, 2 one continuation byte left, 3 two left,
// 4 after E0 (A0-BF then one), 5 after ED (80-9F then one), 6 after F0
// (90-BF then two), 7 after F1-F3 (any then two), 8 after F4 (80-8F then
// two).
constexpr std::uint8_t Transition(unsigned state, unsigned cls) {
  const bool any_cont = cls == 1 || cls == 9 || cls == 7;
  switch (state) {
    case 0:
      switch (cls) {
        case 0: return 0;
        case 2: return 2;
        case 3: return 3;
        case 10: return 4;
        case 4: return 5;
        case 11: return 6;
        case 6: return 7;
        case 5: return 8;
        default: return 1;
      }
    case 2: return any_cont ? 0 : 1;
    case 3: return any_cont ? 2 : 1;
    case 4: return cls == 7 ? 2 : 1;
    case 5: return (cls == 1 || cls == 9) ? 2 : 1;
    case 6: return (cls == 9 || cls == 7) ? 3 : 1;
    case 7: return any_cont ? 3 : 1;
    case 8: return cls == 1 ? 3 : 1;
    default: return 1;
  }
}

struct Utf8Table {
  std::uint8_t classes[256];
  std::uint8_t transitions[9 * 16];
  constexpr Utf8Table() : classes(), transitions() {
    for (unsigned b = 0; b < 256; ++b) classes[b] = ClassOf(b);
    for (unsigned s = 0; s < 9; ++s)
      for (unsigned c = 0; c < 16; ++c) transitions[s * 16 + c] = Transition(s, c);
  }
};

constexpr Utf8Table kUtf8;

// Writes one replacement or throws, as the policy says.
template <class CharT>
inline void Invalid(CharT*& at, const BaseReplacePolicy<CharT>& policy) {
  *at++ = policy.replacement;
}
template <class CharT>
[[noreturn]] inline void Invalid(CharT*&, const ExceptionThrowPolicy&) {
  ThrowInvalidSequence();
}

#if defined(__SSE2__)
static_assert(sizeof(wchar_t) == 4, "wide characters are UTF-32");

// Widens sixteen bytes into sixteen wide characters at `at`.
inline void StoreWidened(wchar_t* at, __m128i bytes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_unpacklo_epi8(bytes, zero);
  const __m128i high = _mm_unpackhi_epi8(bytes, zero);
  auto* out = reinterpret_cast<__m128i*>(at);
  _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
  _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
  _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
  _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
}

// The number of ASCII characters (0-7F) that the sixteen wide characters at
// `data` start with; their bytes are stored at `at`, which must have sixteen
// free places (the bytes behind the ASCII start are scratch).
inline unsigned StoreAsciiPrefix(char* at, const wchar_t* data) {
  const auto* in = reinterpret_cast<const __m128i*>(data);
  const __m128i v0 = _mm_loadu_si128(in), v1 = _mm_loadu_si128(in + 1),
                v2 = _mm_loadu_si128(in + 2), v3 = _mm_loadu_si128(in + 3);
  const __m128i high_bits = _mm_set1_epi32(~0x7F);
  const __m128i zero = _mm_setzero_si128();
  // All ones in the lanes that hold ASCII.
  const __m128i a0 = _mm_cmpeq_epi32(_mm_and_si128(v0, high_bits), zero);
  const __m128i a1 = _mm_cmpeq_epi32(_mm_and_si128(v1, high_bits), zero);
  const __m128i a2 = _mm_cmpeq_epi32(_mm_and_si128(v2, high_bits), zero);
  const __m128i a3 = _mm_cmpeq_epi32(_mm_and_si128(v3, high_bits), zero);
  const unsigned ascii = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3))));
  // Saturating packs keep 0-7F exact.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                   _mm_packus_epi16(_mm_packs_epi32(v0, v1), _mm_packs_epi32(v2, v3)));
  return ascii == 0xFFFF ? 16u : static_cast<unsigned>(__builtin_ctz(~ascii));
}
#endif

// Makes sure `need` places are free at `at`.
template <class CharT>
inline void Room(OutputWindow<CharT>& out, CharT*& at, std::size_t need) {
  if (static_cast<std::size_t>(out.Limit() - at) < need) at = out.Grow(at, need);
}

}  // namespace

template <class Policy>
void DecodeUtf8(OutputWindow<wchar_t>& out, const char* data, std::size_t size,
                const Policy& policy) {
  if (size == 0) {
    out.Reset();
    return;
  }
  wchar_t* at = out.Open(size);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  // Each input byte produces at most one character, so the window of `size`
  // characters never needs to grow.
  std::size_t i = 0;
  while (i < size) {
    // Well-formed sequences of one, two and three bytes take a short road;
    // everything else goes through the automaton, which also decides how
    // broken input is replaced.
    const unsigned lead = bytes[i];
    if (lead < 0x80) {
#if defined(__SSE2__)
      // Runs of ASCII, sixteen bytes at a time: a block is widened whole and
      // the output moves on by its ASCII start. The block fits the window:
      // the output is never longer than the input consumed so far.
      while (i + 16 <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block));
        StoreWidened(at, block);
        const unsigned ascii = high == 0 ? 16u : static_cast<unsigned>(__builtin_ctz(high));
        at += ascii;
        i += ascii;
        if (ascii < 16) break;
      }
#endif
      // Runs of ASCII, eight bytes at a time.
      while (i + 8 <= size) {
        std::uint64_t word;
        __builtin_memcpy(&word, bytes + i, 8);
        if (word & 0x8080808080808080ULL) break;
        for (int k = 0; k < 8; ++k) at[k] = bytes[i + k];
        at += 8;
        i += 8;
      }
      while (i < size && bytes[i] < 0x80) *at++ = bytes[i++];
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80) {
      // Runs of two-byte sequences (Cyrillic text).
      do {
        *at++ = static_cast<wchar_t>(((bytes[i] & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
        i += 2;
      } while (i + 1 < size && bytes[i] >= 0xC2 && bytes[i] <= 0xDF &&
               (bytes[i + 1] & 0xC0) == 0x80);
      continue;
    }
    if ((lead & 0xF0) == 0xE0 && i + 2 < size && (bytes[i + 1] & 0xC0) == 0x80 &&
        (bytes[i + 2] & 0xC0) == 0x80) {
      const unsigned code = ((lead & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
      if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) {
        *at++ = static_cast<wchar_t>(code);
        i += 3;
        continue;
      }
    }
    const std::size_t first = i;
    unsigned state = 0;
    std::uint32_t code = 0;
    for (;;) {
      const unsigned byte = bytes[i];
      const unsigned cls = kUtf8.classes[byte];
      code = state == 0 ? (byte & (0xFFu >> cls)) : ((code << 6) | (byte & 0x3Fu));
      state = kUtf8.transitions[state * 16 + cls];
      ++i;
      if (state == 0) {
        *at++ = static_cast<wchar_t>(code);
        break;
      }
      if (state == 1) {
        Invalid(at, policy);
        i = first + 1;
        break;
      }
      if (i == size) {
        // An unfinished sequence at the end: one replacement for all of it.
        Invalid(at, policy);
        break;
      }
    }
  }
  out.Close(at);
}

template <class Policy>
void EncodeUtf8(OutputWindow<char>& out, const wchar_t* data, std::size_t size,
                const Policy& policy) {
  if (size == 0) return;
  char* at = out.Open(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // Characters of one and two bytes (Latin, Cyrillic, Greek...), while the
    // window has room for two bytes each: no room check per character. Runs
    // of ASCII go sixteen characters at a time.
    const std::size_t end = std::min(size, i + static_cast<std::size_t>(out.Limit() - at) / 2);
    while (i < end) {
      const std::uint32_t v = static_cast<std::uint32_t>(data[i]);
      if (v < 0x80) {
#if defined(__SSE2__)
        if (i + 16 <= end) {
          const unsigned ascii = StoreAsciiPrefix(at, data + i);
          at += ascii;
          i += ascii;
          continue;
        }
#endif
      } else if (v >= 0x800) {
        break;
      }
      // Both lengths with one store: the second byte of an ASCII character
      // is scratch that the next character overwrites.
      const unsigned two = v < 0x80 ? v : (0xC0 | (v >> 6)) | ((0x80 | (v & 0x3F)) << 8);
      at[0] = static_cast<char>(two);
      at[1] = static_cast<char>(two >> 8);
      at += 1 + (v >= 0x80);
      ++i;
    }
    if (i == size) break;
    const std::int32_t c = static_cast<std::int32_t>(data[i]);
    if (static_cast<std::uint32_t>(c) < 0x80) {
      Room(out, at, 1);
      *at++ = static_cast<char>(c);
      continue;
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c < 0) {
      Room(out, at, 1);
      Invalid(at, policy);
      continue;
    }
    if (c == 0xFEFF) continue;  // byte-order marks are dropped
    const std::uint32_t v = static_cast<std::uint32_t>(c);
    int length;
    unsigned lead;
    if (v < 0x800) {
      length = 2, lead = 0xC0;
    } else if (v < 0x10000) {
      length = 3, lead = 0xE0;
    } else if (v < 0x200000) {
      length = 4, lead = 0xF0;
    } else if (v < 0x4000000) {
      length = 5, lead = 0xF8;
    } else {
      length = 6, lead = 0xFC;
    }
    Room(out, at, length);
    for (int k = length - 1; k > 0; --k) at[k] = static_cast<char>(0x80 | ((v >> (6 * (length - 1 - k))) & 0x3F));
    at[0] = static_cast<char>(lead | (v >> (6 * (length - 1))));
    at += length;
  }
  out.Close(at);
}

template <class Policy>
void DecodeUtf16LE(OutputWindow<wchar_t>& out, const char* data, std::size_t size,
                   const Policy& policy) {
  if (size == 0) return;
  wchar_t* at = out.Open(size);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  auto unit = [bytes](std::size_t i) -> unsigned { return bytes[i] | (bytes[i + 1] << 8); };
  std::size_t i = 0;
  while (i < size) {
    const std::size_t left = size - i;
    if (left < 2) {
      Invalid(at, policy);
      i += 1;
      continue;
    }
    const unsigned u = unit(i);
    const bool surrogate = u >= 0xD800 && u <= 0xDFFF;
    if (!surrogate) {
      *at++ = static_cast<wchar_t>(u);
      i += 2;
      continue;
    }
    if (left >= 4 && u <= 0xDBFF) {
      const unsigned low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        *at++ = static_cast<wchar_t>((((u - 0xD800) << 10) | (low - 0xDC00)) + 0x10000);
        i += 4;
        continue;
      }
    }
    Invalid(at, policy);
    i += 1;  // resume one byte further on, not one unit
  }
  out.Close(at);
}

template <class Policy>
void EncodeUtf16LE(OutputWindow<char>& out, const wchar_t* data, std::size_t size,
                   const Policy& policy) {
  if (size == 0) return;
  char* at = out.Open(size * 4);
  auto put = [&at](unsigned u) {
    at[0] = static_cast<char>(u & 0xFF);
    at[1] = static_cast<char>((u >> 8) & 0xFF);
    at += 2;
  };
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t v = static_cast<std::uint32_t>(data[i]);
    if (v <= 0xFFFF) {
      put(v);
    } else if (v <= 0x10FFFF) {
      put(0xD7C0 + (v >> 10));
      put(0xDC00 | (v & 0x3FF));
    } else {
      if constexpr (std::is_same_v<Policy, ExceptionThrowPolicy>) {
        ThrowInvalidSequence();
      } else {
        // The replacement char widened with its sign.
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(policy.replacement)));
      }
    }
  }
  out.Close(at);
}

template <class Policy>
void DecodeAscii(OutputWindow<wchar_t>& out, const char* data, std::size_t size,
                 const Policy& policy) {
  if (size == 0) return;
  wchar_t* at = out.Open(size);
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (byte < 0x80) {
      *at++ = byte;
    } else {
      Invalid(at, policy);
    }
  }
  out.Close(at);
}

template <class Policy>
void EncodeAscii(OutputWindow<char>& out, const wchar_t* data, std::size_t size,
                 const Policy& policy) {
  if (size == 0) return;
  char* at = out.Open(size);
  for (std::size_t i = 0; i < size; ++i) {
    const auto v = static_cast<std::uint32_t>(data[i]);
    if (v < 0x80) {
      *at++ = static_cast<char>(v);
    } else {
      Invalid(at, policy);
    }
  }
  out.Close(at);
}

std::size_t Utf8UnfinishedTail(const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  // A sequence is at most four bytes long, so an unfinished one starts
  // among the last three.
  const std::size_t lowest = size > 3 ? size - 3 : 0;
  for (std::size_t start = size; start-- > lowest;) {
    const unsigned cls = kUtf8.classes[bytes[start]];
    if (cls == 1 || cls == 7 || cls == 9) continue;  // a continuation byte
    unsigned state = 0;
    for (std::size_t i = start; i < size && state != 1; ++i) {
      state = kUtf8.transitions[state * 16 + kUtf8.classes[bytes[i]]];
    }
    // 0: the sequence is complete; 1: refused, whatever follows.
    return state > 1 ? size - start : 0;
  }
  return 0;
}

std::size_t Utf16UnfinishedTail(const char* data, std::size_t size, bool big_endian) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  const std::size_t odd = size % 2;
  if (size - odd < 2) return odd;
  const std::size_t at = size - odd - 2;
  const unsigned unit = big_endian ? (bytes[at] << 8 | bytes[at + 1]) : (bytes[at] | bytes[at + 1] << 8);
  const bool high_surrogate = unit >= 0xD800 && unit <= 0xDBFF;
  return odd + (high_surrogate ? 2 : 0);
}

#define VURI_OWN_DECODERS(Policy)                                                         \
  template void DecodeUtf8(OutputWindow<wchar_t>&, const char*, std::size_t, const Policy&); \
  template void DecodeUtf16LE(OutputWindow<wchar_t>&, const char*, std::size_t,          \
                              const Policy&);                                            \
  template void DecodeAscii(OutputWindow<wchar_t>&, const char*, std::size_t, const Policy&);
#define VURI_OWN_ENCODERS(Policy)                                                         \
  template void EncodeUtf8(OutputWindow<char>&, const wchar_t*, std::size_t, const Policy&); \
  template void EncodeUtf16LE(OutputWindow<char>&, const wchar_t*, std::size_t,          \
                              const Policy&);                                            \
  template void EncodeAscii(OutputWindow<char>&, const wchar_t*, std::size_t, const Policy&);

VURI_OWN_DECODERS(ExceptionThrowPolicy)
VURI_OWN_DECODERS(BaseReplacePolicy<wchar_t>)
VURI_OWN_ENCODERS(ExceptionThrowPolicy)
VURI_OWN_ENCODERS(BaseReplacePolicy<char>)
#undef VURI_OWN_DECODERS
#undef VURI_OWN_ENCODERS

}  // namespace detail
}  // namespace vuri
