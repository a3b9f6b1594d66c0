#include "base/fields/tri_flags.h"

#include <istream>
#include <ostream>

#include "base/codecs/throw_helpers.h"
#include "base/fields/text_codec.h"

namespace vuri {
namespace {

constexpr uint64_t kPairMask = 3;

[[noreturn]] void ThrowParse(const wchar_t* message, bool wrap) {
  if (wrap) {
    detail::LogErrorBeforeThrow(message);
    throw DeStringifyError(-1, message, detail::InternalErrorUserMessage());
  }
  detail::ThrowError(message);
}

template <class CharT>
TriFlags ParseTriFlagsImpl(const detail::BasicStringView<CharT>& text, bool wrap) {
  if (text.size() < TriFlags::kFlagCount) {
    ThrowParse(L"Строка недостаточной длины для преобразования в массив флагов!", wrap);
  }
  TriFlags flags;
  for (unsigned long i = 0; i < TriFlags::kFlagCount; ++i) {
    switch (text[i]) {
      case CharT('?'):
        break;
      case CharT('-'):
        flags.SetFlag(i, TriFlags::False);
        break;
      case CharT('+'):
        flags.SetFlag(i, TriFlags::True);
        break;
      default:
        ThrowParse(L"Недопустимый формат символа для преобразования во флаг!", wrap);
    }
  }
  return flags;
}

template <class CharT>
boost::logic::tribool ParseTriboolImpl(const detail::BasicStringView<CharT>& text) {
  if (!text.empty()) {
    switch (text[0]) {
      case CharT('0'):
      case CharT('F'):
      case CharT('f'):
        return false;
      case CharT('1'):
      case CharT('T'):
      case CharT('t'):
        return true;
      case CharT('N'):
      case CharT('n'):
        return boost::logic::indeterminate;
      default:
        break;
    }
  }
  detail::ThrowDeStringifyError(text, L"Tribool");
}

}  // namespace

namespace detail {

void CheckFlagIndex(long long index) {
  if (index < 0 || index >= static_cast<long long>(TriFlags::kFlagCount)) {
    ThrowError(L"Индекс флага %1% вне допустимого диапазона 0..31", index);
  }
}

TriFlags ParseTriFlags(const StringView& text, bool wrap) { return ParseTriFlagsImpl(text, wrap); }
TriFlags ParseTriFlags(const BinaryStringView& text, bool wrap) { return ParseTriFlagsImpl(text, wrap); }
boost::logic::tribool ParseTribool(const StringView& text) { return ParseTriboolImpl(text); }
boost::logic::tribool ParseTribool(const BinaryStringView& text) { return ParseTriboolImpl(text); }

}  // namespace detail

void TriFlags::FromArray(const OptArray<bool>& flags) {
  for (size_t i = TriFlags::kFlagCount; i < flags.size(); ++i) {
    if (flags[i]) detail::CheckFlagIndex(static_cast<long long>(i));
  }
  word_ = 0;
  const size_t n = flags.size() < kFlagCount ? flags.size() : kFlagCount;
  for (size_t i = 0; i < n; ++i) {
    if (flags[i]) SetFlag(i, *flags[i] ? True : False);
  }
}

boost::logic::tribool TriFlags::operator[](unsigned long index) const {
  switch (Flag(index)) {
    case True:
      return true;
    case False:
      return false;
    default:
      return boost::logic::indeterminate;
  }
}

void TriFlags::Set(unsigned long index, const boost::logic::tribool& value) { SetFlag(index, ToFlagValue(value)); }
void TriFlags::Set(unsigned long index, bool value) { SetFlag(index, value ? True : False); }
void TriFlags::Set(unsigned long index, decltype(nullptr)) { SetFlag(index, NoValue); }
void TriFlags::Set(unsigned long index, boost::logic::indeterminate_keyword_t) { SetFlag(index, NoValue); }

void TriFlags::SetFlag(unsigned long index, FlagValue value) {
  if (index >= kFlagCount) detail::CheckFlagIndex(static_cast<long long>(index > 0x7FFFFFFF ? 0x7FFFFFFF : index));
  const unsigned shift = static_cast<unsigned>(2 * index);
  word_ = (word_ & ~(kPairMask << shift)) | ((static_cast<uint64_t>(value) & kPairMask) << shift);
}

TriFlags::FlagValue TriFlags::Flag(unsigned long index) const {
  if (index >= kFlagCount) detail::CheckFlagIndex(static_cast<long long>(index > 0x7FFFFFFF ? 0x7FFFFFFF : index));
  return static_cast<FlagValue>((word_ >> (2 * index)) & kPairMask);
}

TriFlags::FlagValue TriFlags::ToFlagValue(const boost::logic::tribool& value) noexcept {
  if (value) return True;
  if (!value) return False;
  return NoValue;
}

unsigned long TriFlags::TrailingNullsCount() const noexcept {
  unsigned long count = 0;
  for (unsigned long i = kFlagCount; i-- > 0;) {
    if (((word_ >> (2 * i)) & kPairMask) != 0) break;
    ++count;
  }
  return count;
}

std::wstring TriFlags::ToString() const {
  std::wstring text(kFlagCount, L'?');
  for (unsigned long i = 0; i < kFlagCount; ++i) {
    switch (Flag(i)) {
      case NoValue:
        break;
      case False:
        text[i] = L'-';
        break;
      case True:
        text[i] = L'+';
        break;
      default:
        detail::ThrowError(L"Недопустимое значение флага!");
    }
  }
  return text;
}

void TriFlags::FromString(const StringView& text) { *this = detail::ParseTriFlags(text, true); }

std::wstring TriFlags::ToString(const BiMap<int, std::wstring>& map) const {
  std::wstring text = L"[";
  bool first = true;
  for (const auto& entry : map) {
    detail::CheckFlagIndex(entry.first);
    if (!first) text += L',';
    first = false;
    switch (Flag(static_cast<unsigned long>(entry.first))) {
      case NoValue:
        text += L"null";
        break;
      case False:
        text += L"false";
        break;
      case True:
        text += L"true";
        break;
      default:
        detail::ThrowError(L"Выход флага за пределы допустимых значений!");
    }
  }
  text += L']';
  return text;
}

void TriFlags::FromString(const std::wstring& text, const BiMap<int, std::wstring>& map) {
  word_ = 0;
  if (text.size() < 2 || text.front() != L'[' || text.back() != L']') {
    detail::ThrowError(L"Строка [%1%] не может быть преобразована к набору флагов.", text);
  }
  const size_t end = text.size() - 1;  // the closing bracket
  size_t pos = 1;
  auto entry = map.begin();
  while (true) {
    if (entry == map.end()) {
      detail::ThrowError(L"В строке [%1%] обнаружен выход строкового представления флагов за пределы заданного формата",
                         text);
    }
    detail::CheckFlagIndex(entry->first);
    const StringView element(text.data() + pos, end - pos);
    const boost::logic::tribool value =
        detail::RethrowAsDeStringifyError([&] { return DeStringify<boost::logic::tribool>::FromString(element); });
    Set(static_cast<unsigned long>(entry->first), value);
    const size_t comma = text.find(L',', pos);
    if (comma == std::wstring::npos) return;
    pos = comma + 1;
    ++entry;
  }
}

std::ostream& operator<<(std::ostream& out, const TriFlags& flags) {
  return out << detail::EncodeStrict(flags.ToString(), Encoding::ASCII);
}

std::istream& operator>>(std::istream& in, TriFlags& flags) {
  const std::wstring word = detail::DecodeStrict(detail::ReadWord(in), Encoding::ASCII);
  flags.FromString(word);
  return in;
}

std::wistream& operator>>(std::wistream& in, TriFlags& flags) {
  flags.FromString(detail::ReadWord(in));
  return in;
}

}  // namespace vuri
