#include "base/codecs/encoding.h"

#include <cstring>

#include "base/codecs/converters.h"

namespace vuri {

namespace Encoding {

StringView Name(Type type) noexcept {
  static constexpr const wchar_t* kNames[] = {
      L"кодировка файловой системы", L"Windows-1251", L"CP866", L"UTF-8",
      L"UTF-16LE",                   L"UTF-16BE",     L"ASCII", L"KOI8-R"};
  const auto index = static_cast<std::uint32_t>(type);
  if (index < sizeof(kNames) / sizeof(kNames[0])) return kNames[index];
  return L"неизвестная кодировка";
}

boost::optional<Type> ByName(StringView name) {
  struct Entry {
    const wchar_t* name;
    Type type;
  };
  static constexpr Entry kNames[] = {
      {L"UTF8", UTF8},         {L"UTF-8", UTF8},         {L"UTF16", UTF16LE},
      {L"UTF-16", UTF16LE},    {L"UTF16LE", UTF16LE},    {L"UTF-16LE", UTF16LE},
      {L"UTF16BE", UTF16BE},   {L"UTF-16BE", UTF16BE},   {L"CP1251", CP1251},
      {L"WIN1251", CP1251},    {L"WINDOWS1251", CP1251}, {L"WINDOWS-1251", CP1251},
      {L"CP866", CP866},       {L"ASCII", ASCII},        {L"US-ASCII", ASCII},
      {L"KOI8R", KOI8R},       {L"KOI8-R", KOI8R},
  };
  for (const Entry& entry : kNames)
    if (name.iequals(StringView(entry.name))) return entry.type;
  return boost::none;
}

boost::optional<Type> ByName(const std::wstring& name) { return ByName(StringView(name)); }

}  // namespace Encoding

std::size_t UnfinishedTailLength(Encoding::Type type, const char* data, std::size_t size) {
  switch (type) {
    case Encoding::FileSystem:
    case Encoding::UTF8: return detail::Utf8UnfinishedTail(data, size);
    case Encoding::UTF16LE: return detail::Utf16UnfinishedTail(data, size, false);
    case Encoding::UTF16BE: return detail::Utf16UnfinishedTail(data, size, true);
    case Encoding::CP1251:
    case Encoding::CP866:
    case Encoding::ASCII:
    case Encoding::KOI8R: return 0;
  }
  detail::ThrowUnsupportedEncoding(type);
}

namespace detail {

template <Encoding::Type T, class Policy>
void Decode(OutputWindow<wchar_t>& out, const char* data, std::size_t size, const Policy& policy) {
  if constexpr (T == Encoding::UTF8) {
    DecodeUtf8(out, data, size, policy);
  } else if constexpr (T == Encoding::UTF16LE) {
    DecodeUtf16LE(out, data, size, policy);
  } else if constexpr (T == Encoding::ASCII) {
    DecodeAscii(out, data, size, policy);
  } else {
    IconvDecode(out, data, size, T, policy);
  }
}

template <Encoding::Type T, class Policy>
void Encode(OutputWindow<char>& out, const wchar_t* data, std::size_t size, const Policy& policy) {
  if constexpr (T == Encoding::UTF8) {
    EncodeUtf8(out, data, size, policy);
  } else if constexpr (T == Encoding::UTF16LE) {
    EncodeUtf16LE(out, data, size, policy);
  } else if constexpr (T == Encoding::ASCII) {
    EncodeAscii(out, data, size, policy);
  } else {
    IconvEncode(out, data, size, T, policy);
  }
}

template <class Policy>
void Decode(OutputWindow<wchar_t>& out, const char* data, std::size_t size, Encoding::Type type,
            const Policy& policy) {
  switch (type) {
    case Encoding::UTF8: return DecodeUtf8(out, data, size, policy);
    case Encoding::UTF16LE: return DecodeUtf16LE(out, data, size, policy);
    case Encoding::ASCII: return DecodeAscii(out, data, size, policy);
    case Encoding::FileSystem:
    case Encoding::CP1251:
    case Encoding::CP866:
    case Encoding::UTF16BE:
    case Encoding::KOI8R: return IconvDecode(out, data, size, type, policy);
  }
  ThrowUnsupportedEncoding(type);
}

template <class Policy>
void Encode(OutputWindow<char>& out, const wchar_t* data, std::size_t size, Encoding::Type type,
            const Policy& policy) {
  switch (type) {
    case Encoding::UTF8: return EncodeUtf8(out, data, size, policy);
    case Encoding::UTF16LE: return EncodeUtf16LE(out, data, size, policy);
    case Encoding::ASCII: return EncodeAscii(out, data, size, policy);
    case Encoding::FileSystem:
    case Encoding::CP1251:
    case Encoding::CP866:
    case Encoding::UTF16BE:
    case Encoding::KOI8R: return IconvEncode(out, data, size, type, policy);
  }
  ThrowUnsupportedEncoding(type);
}

#define VURI_CONVERSIONS_FOR(T)                                                                 \
  template VURI_EXPORT void Decode<T, ExceptionThrowPolicy>(OutputWindow<wchar_t>&, const char*, \
                                                            std::size_t,                         \
                                                            const ExceptionThrowPolicy&);        \
  template VURI_EXPORT void Decode<T, BaseReplacePolicy<wchar_t>>(                              \
      OutputWindow<wchar_t>&, const char*, std::size_t, const BaseReplacePolicy<wchar_t>&);     \
  template VURI_EXPORT void Encode<T, ExceptionThrowPolicy>(OutputWindow<char>&, const wchar_t*, \
                                                            std::size_t,                         \
                                                            const ExceptionThrowPolicy&);        \
  template VURI_EXPORT void Encode<T, BaseReplacePolicy<char>>(                                 \
      OutputWindow<char>&, const wchar_t*, std::size_t, const BaseReplacePolicy<char>&);

VURI_CONVERSIONS_FOR(Encoding::FileSystem)
VURI_CONVERSIONS_FOR(Encoding::CP1251)
VURI_CONVERSIONS_FOR(Encoding::CP866)
VURI_CONVERSIONS_FOR(Encoding::UTF8)
VURI_CONVERSIONS_FOR(Encoding::UTF16LE)
VURI_CONVERSIONS_FOR(Encoding::UTF16BE)
VURI_CONVERSIONS_FOR(Encoding::ASCII)
VURI_CONVERSIONS_FOR(Encoding::KOI8R)
#undef VURI_CONVERSIONS_FOR

template VURI_EXPORT void Decode(OutputWindow<wchar_t>&, const char*, std::size_t, Encoding::Type,
                                 const ExceptionThrowPolicy&);
template VURI_EXPORT void Decode(OutputWindow<wchar_t>&, const char*, std::size_t, Encoding::Type,
                                 const BaseReplacePolicy<wchar_t>&);
template VURI_EXPORT void Encode(OutputWindow<char>&, const wchar_t*, std::size_t, Encoding::Type,
                                 const ExceptionThrowPolicy&);
template VURI_EXPORT void Encode(OutputWindow<char>&, const wchar_t*, std::size_t, Encoding::Type,
                                 const BaseReplacePolicy<char>&);

}  // namespace detail

std::wstring DecodeFromASCII(const char* text) {
  std::wstring result;
  if (!text) return result;
  const std::size_t size = std::strlen(text);
  result.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    result[i] = byte < 0x80 ? static_cast<wchar_t>(byte) : L'\xFFFD';
  }
  return result;
}

StringView DecodeExceptionMessage(const Allocator<wchar_t>& out, BinaryStringView text) {
  return DecodeString<Encoding::UTF8>(out, text.data(), text.size(),
                                      detail::BaseReplacePolicy<wchar_t>{L'\xFFFD'});
}

std::wstring DecodeExceptionMessage(BinaryStringView text) {
  std::wstring result;
  StlContainerAllocator<std::wstring> out(result);
  DecodeExceptionMessage(out, text);
  return result;
}

boost::optional<std::wstring> TryDecodeExceptionMessage(BinaryStringView text) noexcept {
  try {
    return DecodeExceptionMessage(text);
  } catch (...) {
    return boost::none;
  }
}

}  // namespace vuri
