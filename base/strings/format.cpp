#include "base/strings/format.h"

#include "base/codecs/exception.h"
#include "base/strings/destringify.h"

namespace vuri {
namespace detail {
namespace {

// Appends n characters at the allocator's end.
template <class CharT>
void AppendAtEnd(const Allocator<CharT>& a, const CharT* s, uint64_t n) {
  if (n == 0) return;
  const uint64_t needed = a.End() + n;
  if (a.Capacity() < needed || a.HoldCount() < 1) a.Resize(needed);
  std::char_traits<CharT>::copy(const_cast<CharT*>(a.Data()) + a.End(), s, n);
  a.SetEnd(needed);
}

void AppendText(std::wstring& out, StringView text) { out.append(text.data(), text.size()); }
void AppendText(std::wstring& out, BinaryStringView text) {
  for (const char c : text) out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'\xFFFD');
}

template <class View>
[[noreturn]] void ThrowUnterminated(View tmpl, View rest) {
  std::wstring m = L"Ошибка разбора строки формата \"";
  AppendText(m, tmpl);
  m += L"\":\nотсутствует завершающий символ '%' в аргументе \"";
  AppendText(m, rest);
  m += L'"';
  throw Exception(m);
}

template <class View>
[[noreturn]] void ThrowNonNumeric(View tmpl, View index) {
  std::wstring m = L"Ошибка разбора строки формата \"";
  AppendText(m, tmpl);
  m += L"\":\nаргумент имеет нечисловой индекс: ";
  AppendText(m, index);
  throw Exception(m);
}

template <class View>
[[noreturn]] void ThrowMissing(View tmpl, uint64_t index, uint64_t count) {
  std::wstring m = L"В строке формата \"";
  AppendText(m, tmpl);
  m += L"\" встречена ссылка на несуществующий аргумент \"";
  m += std::to_wstring(index);
  m += L"\nКоличество переданных аргументов: ";
  m += std::to_wstring(count);
  throw Exception(m);
}

template <class View>
uint64_t ReadIndex(View tmpl, View index_text) {
  // Plain short digit runs, the usual case, are read here; anything else
  // (signs, long or bad text) takes the strict parser.
  if (!index_text.empty() && index_text.size() <= 9) {
    uint64_t index = 0;
    bool digits = true;
    for (const auto c : index_text) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      index = index * 10 + static_cast<uint64_t>(c - '0');
    }
    if (digits) return index;
  }
  try {
    const uint64_t index = DeStringify<unsigned long long>::FromString(index_text);
    if (index < (uint64_t{1} << 32)) return index;
  } catch (const Exception&) {
  }
  ThrowNonNumeric(tmpl, index_text);
}

// The first '%' in [from, end), or end. Templates are short and their
// literal runs shorter still: a plain loop beats a library search call.
template <class CharT>
inline const CharT* FindPercent(const CharT* from, const CharT* end) {
  while (from != end && *from != CharT('%')) ++from;
  return from;
}

template <class CharT>
void PreSizeT(const Allocator<CharT>& a, uint64_t needed) {
  if (a.Capacity() < needed || a.HoldCount() < 1) {
    try {
      a.Resize(needed);
    } catch (const Exception&) {
      // A fixed buffer below the hint: the writes decide whether it fits.
    }
  }
  a.SetEnd(a.Start());
}

template <class CharT>
typename StringViewTypeHelper<CharT>::type FormatImplT(const Allocator<CharT>& a, BasicStringView<CharT> tmpl,
                                                       const LazyToStringable<CharT>* const* args, uint64_t count,
                                                       ToStringCachePosition* cache) {
  using View = BasicStringView<CharT>;
  a.SetEnd(a.Start());
  {
    detail::AllocatorHold<CharT> hold(a);
    const CharT* const p = tmpl.data();
    const uint64_t n = tmpl.size();
    uint64_t i = 0;
    while (i < n) {
      const uint64_t percent = static_cast<uint64_t>(FindPercent(p + i, p + n) - p);
      AppendAtEnd(a, p + i, percent - i);
      if (percent == n) break;
      if (percent + 1 < n && p[percent + 1] == CharT('%')) {
        const CharT sign = CharT('%');
        AppendAtEnd(a, &sign, 1);
        i = percent + 2;
        continue;
      }
      const CharT* closing = percent + 1 < n ? FindPercent(p + percent + 1, p + n) : p + n;
      if (closing == p + n) ThrowUnterminated(tmpl, View(p + percent, n - percent));
      const uint64_t close = static_cast<uint64_t>(closing - p);
      const uint64_t index = ReadIndex(tmpl, View(p + percent + 1, close - percent - 1));
      if (index == 0 || index > count) ThrowMissing(tmpl, index, count);
      args[index - 1]->ToStringCached(a, cache[index - 1]);
      i = close + 1;
    }
  }
  return typename StringViewTypeHelper<CharT>::type(a.Data() + a.Start(), a.End() - a.Start());
}

}  // namespace

template <class CharT>
LazyToStringable<CharT>::~LazyToStringable() = default;

template <class CharT>
void LazyToStringable<CharT>::ToString(const Allocator<CharT>& a) const {
  const uint64_t saved = a.Start();
  a.SetStart(a.End());
  try {
    ImplToString(a);
  } catch (...) {
    a.SetStart(saved);
    throw;
  }
  a.SetStart(saved);
}

template <class CharT>
void LazyToStringable<CharT>::ToStringCached(const Allocator<CharT>& a, ToStringCachePosition& position) const {
  if (position.length != 0) {
    // The copy source lies inside the window, which may move when it grows.
    const uint64_t needed = a.End() + position.length;
    if (a.Capacity() < needed || a.HoldCount() < 1) a.Resize(needed);
    CharT* data = const_cast<CharT*>(a.Data());
    std::char_traits<CharT>::copy(data + a.End(), data + a.Start() + position.offset, position.length);
    a.SetEnd(needed);
    return;
  }
  const uint64_t before = a.End();
  ToString(a);
  position.offset = before - a.Start();
  position.length = a.End() - before;
}

template class LazyToStringable<char>;
template class LazyToStringable<wchar_t>;

void PreSize(const Allocator<wchar_t>& a, uint64_t needed) { PreSizeT(a, needed); }
void PreSize(const Allocator<char>& a, uint64_t needed) { PreSizeT(a, needed); }

StringView FormatImpl(const Allocator<wchar_t>& a, StringView tmpl, const LazyToStringable<wchar_t>* const* args,
                      uint64_t count, ToStringCachePosition* cache) {
  return FormatImplT(a, tmpl, args, count, cache);
}

BinaryStringView FormatImpl(const Allocator<char>& a, BinaryStringView tmpl, const LazyToStringable<char>* const* args,
                            uint64_t count, ToStringCachePosition* cache) {
  return FormatImplT(a, tmpl, args, count, cache);
}

}  // namespace detail
}  // namespace vuri
