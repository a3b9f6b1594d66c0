#include "base/strings/reserved_names.h"

#include <locale>
#include <unordered_set>

namespace vuri {

namespace {

const std::unordered_set<std::wstring>& ReservedNames() {
  static const std::unordered_set<std::wstring> names = {
      L"CON",     L"PRN",      L"AUX",      L"CLOCK$",  L"NUL",     L"COM1",    L"COM2",   L"COM3",
      L"COM4",    L"LPT1",     L"LPT2",     L"LPT3",    L"LPT4",    L"LST",     L"KEYBD$", L"SCREEN$",
      L"$IDLE$",  L"CONFIG$",  L"$MFT",     L"$MFTMIRR", L"$LOGFILE", L"$VOLUME", L"$ATTRDEF", L"$BITMAP",
      L"$BOOT",   L"$BADCLUS", L"$SECURE",  L"$UPCASE", L"$EXTEND", L"$QUOTA",  L"$OBJID", L"$REPARSE"};
  return names;
}

bool IsReservedChar(wchar_t c) {
  switch (c) {
    case L'<': case L'>': case L':': case L'"': case L'/': case L'\\':
    case L'|': case L'?': case L'*': case L'\t': case L'\n': case L'\r':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsReservedWord(const std::wstring& text) {
  const auto& names = ReservedNames();
  std::locale loc;
  std::wstring upper(text);
  std::use_facet<std::ctype<wchar_t>>(loc).toupper(&upper[0], &upper[0] + upper.size());
  return names.count(upper) != 0;
}

std::wstring ReplaceReservedCharacters(const std::wstring& text, const std::wstring& replacement) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (IsReservedChar(c))
      out += replacement;
    else
      out += c;
  }
  return out;
}

}  // namespace vuri
