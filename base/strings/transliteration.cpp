#include "base/strings/transliteration.h"

namespace vuri {

namespace {

// Small letters in alphabetical order, Ё after Е; capitals are upper-cased.
const char* const kTables[3][33] = {
    {"a", "b", "v", "g", "d", "e", "e", "j",  "z",  "i", "y", "k", "l",  "m", "n", "o", "p",
     "r", "s", "t", "u", "f", "h", "cz", "ch", "sh", "sh", "", "i", "", "e", "yu", "ya"},
    {"a", "b", "v", "g", "d", "e", "e", "zh", "z",  "i", "y", "k", "l",    "m", "n", "o", "p",
     "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "", "y", "", "e", "yu", "ya"},
    {"a", "b", "v", "g", "d", "e", "e", "j",  "z",  "i", "j", "k", "l",   "m", "n", "o", "p",
     "r", "s", "t", "u", "f", "h", "ts", "ch", "sh", "sch", "", "y", "", "e", "yu", "ya"},
};

// Index of a Russian letter in the tables, or -1; upper tells the case.
int LetterIndex(wchar_t c, bool& upper) {
  upper = true;
  if (c == 0x401) return 6;
  if (c == 0x451) {
    upper = false;
    return 6;
  }
  if (c >= 0x410 && c <= 0x42F) {
    const int i = static_cast<int>(c - 0x410);
    return i < 6 ? i : i + 1;
  }
  if (c >= 0x430 && c <= 0x44F) {
    upper = false;
    const int i = static_cast<int>(c - 0x430);
    return i < 6 ? i : i + 1;
  }
  return -1;
}

// Writes the result into out (room n); returns the length needed, which may exceed n.
size_t Convert(StringView text, int table, wchar_t* out, size_t n) {
  size_t w = 0;
  auto put = [&](wchar_t c) {
    if (w < n) out[w] = c;
    ++w;
  };
  for (const wchar_t c : text) {
    bool upper = false;
    const int index = LetterIndex(c, upper);
    if (index >= 0) {
      for (const char* p = kTables[table][index]; *p; ++p) put(static_cast<wchar_t>(upper ? *p - 'a' + 'A' : *p));
    } else if (c == L'\'' || c == L'"' || (table == 2 && c == L' ')) {
      put(L'_');
    } else {
      put(c);
    }
  }
  return w;
}

int TableOf(TransliterationAlgorithm algorithm) {
  return algorithm == 0 ? 0 : algorithm == 2 ? 2 : 1;
}

}  // namespace

void Transliteration(StringView text, const Allocator<wchar_t>& out, TransliterationAlgorithm algorithm) {
  const int table = TableOf(algorithm);
  detail::AllocatorHold<wchar_t> hold(out);
  const uint64_t end = out.End();
  uint64_t room = 2 * text.size();
  for (;;) {
    if (out.Capacity() < end + room) out.Resize(end + room);
    const size_t needed = Convert(text, table, const_cast<wchar_t*>(out.Data()) + end, room);
    if (needed <= room) {
      out.SetEnd(end + needed);
      break;
    }
    room *= 2;
  }
  if (out.HoldCount() < 2 && out.Capacity() != out.End()) out.Resize(out.End());
}

std::wstring Transliteration(StringView text, TransliterationAlgorithm algorithm) {
  std::wstring out;
  AppendWith(out, [&](const Allocator<wchar_t>& a) { Transliteration(text, a, algorithm); });
  return out;
}

std::wstring Transliteration(const std::wstring& text, TransliterationAlgorithm algorithm) {
  return Transliteration(StringView(text), algorithm);
}

std::wstring TransliterationWSCompatible(StringView text) { return Transliteration(text, kTransliterationWebSafe); }
std::wstring TransliterationWSCompatible(const std::wstring& text) {
  return Transliteration(StringView(text), kTransliterationWebSafe);
}

}  // namespace vuri
