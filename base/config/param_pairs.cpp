#include "base/config/param_pairs.h"

#include "base/codecs/regexp.h"

namespace vuri {
namespace {

// The text of a quoted value: an escaped single quote stands for the quote;
// every other backslash is part of the value (DOMAIN\user stays whole).
std::wstring UnescapeQuotes(StringView quoted) {
  std::wstring out;
  out.reserve(quoted.size());
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == L'\\' && i + 1 < quoted.size()) {
      // The pattern pairs a backslash with the character after it.
      if (quoted[i + 1] != L'\'') out += quoted[i];
      ++i;
    }
    out += quoted[i];
  }
  return out;
}

}  // namespace

const RegExp& ParamPairPattern() {
  static const RegExp pattern(
      std::wstring(LR"(([^\s=]+)\s*=(?:'((?:\\.|[^'\\]+)*)'|([^\s']*))(?=(?:\s|$)))"), 0);
  return pattern;
}

void SplitParamStr(std::vector<std::wstring>& out, const std::wstring& text) {
  const RegExp& pattern = ParamPairPattern();
  std::size_t position = 0;
  while (position < text.size()) {
    RegExp::MatchResult match;
    const StringView rest(text.data() + position, text.size() - position);
    if (!pattern.Search(rest, match, 0)) {
      break;
    }
    const StringView name = match[1];
    out.emplace_back(name.data(), name.size());
    if (match.Matched(2) && match.LengthOf(2) > 0) {
      out.push_back(UnescapeQuotes(match[2]));
    } else {
      const StringView bare = match[3];
      out.emplace_back(bare.data(), bare.size());
    }
    position += static_cast<std::size_t>(match.PositionOf(0) + match.LengthOf(0));
  }
}

}  // namespace vuri
