#include "base/fields/flags_mask.h"

#include <istream>
#include <ostream>

#include "base/codecs/throw_helpers.h"
#include "base/fields/text_codec.h"

namespace vuri {
namespace {

const wchar_t kReadError[] = L"Ошибка чтения маски флагов из строки!";

// The index of one element of the index list: optional spaces, an optional
// sign read as text, decimal digits. No digits gives index 0 (as before);
// a number past 64 bits is refused.
void ReadIndex(const std::wstring& element, unsigned long& index, bool& negative) {
  size_t i = 0;
  while (i < element.size() && iswspace(element[i])) ++i;
  negative = false;
  if (i < element.size() && (element[i] == L'-' || element[i] == L'+')) {
    negative = element[i] == L'-';
    ++i;
  }
  uint64_t value = 0;
  for (; i < element.size() && element[i] >= L'0' && element[i] <= L'9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(element[i] - L'0');
    if (value > (UINT64_MAX - digit) / 10) detail::ThrowError(kReadError);
    value = value * 10 + digit;
  }
  index = value;
}

// The elements of a list body, split at ",".
std::vector<std::wstring> SplitList(const std::wstring& body) {
  std::vector<std::wstring> items;
  size_t start = 0;
  while (true) {
    const size_t comma = body.find(L',', start);
    items.push_back(body.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (comma == std::wstring::npos) return items;
    start = comma + 1;
  }
}

}  // namespace

const FlagsMask::Selection& FlagsMask::MaskOf(unsigned long index) const {
  const auto it = mask_.find(index);
  if (it == mask_.end()) detail::ThrowError(L"Для заданного индекса не задана маска флагов");
  return it->second;
}

std::wstring FlagsMask::ToString() const {
  std::wstring indexes;
  std::wstring words;
  bool first = true;
  for (const auto& entry : mask_) {
    if (!first) {
      indexes += L',';
      words += L',';
    }
    first = false;
    const bool t = std::get<0>(entry.second);
    const bool f = std::get<1>(entry.second);
    const bool n = std::get<2>(entry.second);
    if (int{t} + int{f} + int{n} == 2) {
      indexes += L'-';
      indexes += std::to_wstring(entry.first);
      words += !t ? L"true" : !f ? L"false" : L"null";
    } else {
      indexes += std::to_wstring(entry.first);
      words += t ? L"true" : f ? L"false" : n ? L"null" : L"";
    }
  }
  return L"[[" + indexes + L"],[" + words + L"]," + (splice_ == SpliceAll ? L"true" : L"false") + L"]";
}

void FlagsMask::FromString(const std::wstring& text) {
  if (text.empty()) detail::ThrowError(kReadError);
  // One scan: "[", "[" index list "]", ",", "[" word list "]" splice "]".
  auto next = [&](size_t from, wchar_t c) {
    const size_t at = from < text.size() ? text.find(c, from) : std::wstring::npos;
    if (at == std::wstring::npos) detail::ThrowError(kReadError);
    return at;
  };
  const size_t outer = next(0, L'[');
  const size_t index_open = next(outer + 1, L'[');
  const size_t index_close = next(index_open + 1, L']');
  const size_t comma = next(index_close + 1, L',');
  const size_t word_open = next(comma + 1, L'[');
  const size_t word_close = next(word_open + 1, L']');
  const size_t splice_close = next(word_close + 1, L']');
  const std::wstring index_body = text.substr(index_open + 1, index_close - index_open - 1);
  const std::wstring word_body = text.substr(word_open + 1, word_close - word_open - 1);
  const std::wstring splice_text = text.substr(word_close + 1, splice_close - word_close - 1);

  if (!index_body.empty() && !word_body.empty()) {
    const std::vector<std::wstring> index_items = SplitList(index_body);
    const std::vector<std::wstring> word_items = SplitList(word_body);
    const size_t n = index_items.size() < word_items.size() ? index_items.size() : word_items.size();
    for (size_t k = 0; k < n; ++k) {
      unsigned long index = 0;
      bool negative = false;
      ReadIndex(index_items[k], index, negative);
      const std::wstring& word = word_items[k];
      Selection selection;
      if (word.find(L"true") != std::wstring::npos) {
        selection = Selection(true, false, false);
      } else if (word.find(L"false") != std::wstring::npos) {
        selection = Selection(false, true, false);
      } else if (word.find(L"null") != std::wstring::npos) {
        selection = Selection(false, false, true);
      } else {
        detail::ThrowError(L"Ошибка значения маски флага в строке!");
      }
      if (negative) {
        selection = Selection(!std::get<0>(selection), !std::get<1>(selection), !std::get<2>(selection));
      }
      mask_.emplace(index, selection);
    }
  }
  splice_ = splice_text.size() > 4 && splice_text.find(L"false") != std::wstring::npos ? SpliceAny : SpliceAll;
}

std::ostream& operator<<(std::ostream& out, const FlagsMask& mask) {
  return out << detail::EncodeStrict(mask.ToString(), Encoding::FileSystem);
}

std::istream& operator>>(std::istream& in, FlagsMask& mask) {
  mask.FromString(detail::DecodeStrict(detail::ReadWord(in), Encoding::ASCII));
  return in;
}

std::wistream& operator>>(std::wistream& in, FlagsMask& mask) {
  mask.FromString(detail::ReadWord(in));
  return in;
}

}  // namespace vuri
