#include "base/values/string_serialization.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/config/config.h"

namespace vuri {
namespace bs {

namespace {

constexpr unsigned char kUtf8Marker = 0x98;
constexpr uint64_t kStackBuffer = 1024;
// Long texts are read in chunks, so that a damaged length prefix fails on
// the stream's end instead of reserving gigabytes first.
constexpr uint64_t kReadChunk = 64 * 1024;

const wchar_t kConfigKey[] = L"Ядро.Сервер приложений.ИспользоватьUTF8ПриБинарнойСериализации";

[[noreturn]] void ThrowTooLong() {
  throw Exception(-1, L"Длина строки не помещается в 32-битный префикс двоичной сериализации");
}

void WriteLength(AbstractOStream& out, uint64_t n) {
  if (n > std::numeric_limits<uint32_t>::max()) ThrowTooLong();
  WriteLE<uint32_t>(out, static_cast<uint32_t>(n));
}

void WriteBytes(AbstractOStream& out, const char* data, uint64_t n) {
  WriteLength(out, n);
  if (n) out.Write(data, static_cast<unsigned long>(n));
}

// Reads a length-prefixed byte string into `target`.
void ReadBytes(AbstractIStream& in, std::string& target) {
  const uint32_t n = ReadLE<uint32_t>(in);
  if (n <= kStackBuffer) {
    char buffer[kStackBuffer];
    in.Read(buffer, n);
    target.assign(buffer, n);
    return;
  }
  std::string bytes;
  while (bytes.size() < n) {
    const uint64_t chunk = std::min<uint64_t>(kReadChunk, n - bytes.size());
    const size_t at = bytes.size();
    bytes.resize(at + chunk);
    in.Read(&bytes[at], static_cast<unsigned long>(chunk));
  }
  target.swap(bytes);
}

}  // namespace

namespace detail {

bool Utf8BinaryText() {
  static const bool utf8 = Config::Instance().GetBool(kConfigKey, false);
  return utf8;
}

void WriteNarrowText(AbstractOStream& out, StringView text, bool utf8) {
  std::string bytes;
  StlContainerAllocator<std::string> a(bytes);
  if (utf8) {
    EncodeString<Encoding::UTF8>(a, text.data(), text.size(), ExceptionThrowPolicy{});
    bytes.push_back(static_cast<char>(kUtf8Marker));
  } else {
    EncodeString<Encoding::CP1251>(a, text.data(), text.size(), ExceptionThrowPolicy{});
  }
  WriteBytes(out, bytes.data(), bytes.size());
}

}  // namespace detail

AbstractOStream& BinarySerialization<BinaryStringView>::ImplSerialize(AbstractOStream& out,
                                                                      const BinaryStringView& text, bool) {
  WriteBytes(out, text.data(), text.size());
  return out;
}

AbstractOStream& BinarySerialization<std::string>::ImplSerialize(AbstractOStream& out, const std::string& text,
                                                                 bool) {
  WriteBytes(out, text.data(), text.size());
  return out;
}

AbstractIStream& BinarySerialization<std::string>::ImplDeserialize(AbstractIStream& in, std::string& text, bool) {
  text.clear();
  ReadBytes(in, text);
  return in;
}

AbstractOStream& BinarySerialization<StringView>::ImplSerialize(AbstractOStream& out, const StringView& text,
                                                                bool narrow) {
  if (narrow) {
    detail::WriteNarrowText(out, text, detail::Utf8BinaryText());
    return out;
  }
  static_assert(sizeof(wchar_t) == 4, "wide characters are stored as 32-bit codes");
  const uint64_t n = text.size();
  if (n > std::numeric_limits<uint32_t>::max() / 4) ThrowTooLong();
  std::string bytes(n * 4, '\0');
  for (uint64_t i = 0; i < n; ++i) {
    const auto code = static_cast<uint32_t>(text.data()[i]);
    for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<char>(code >> (8 * k));
  }
  WriteBytes(out, bytes.data(), bytes.size());
  return out;
}

AbstractOStream& BinarySerialization<std::wstring>::ImplSerialize(AbstractOStream& out, const std::wstring& text,
                                                                  bool narrow) {
  return BinarySerialization<StringView>::ImplSerialize(out, StringView(text), narrow);
}

AbstractIStream& BinarySerialization<std::wstring>::ImplDeserialize(AbstractIStream& in, std::wstring& text,
                                                                    bool narrow) {
  std::string bytes;
  ReadBytes(in, bytes);
  std::wstring result;
  if (narrow) {
    StlContainerAllocator<std::wstring> a(result);
    if (!bytes.empty() && static_cast<unsigned char>(bytes.back()) == kUtf8Marker) {
      DecodeString<Encoding::UTF8>(a, bytes.data(), bytes.size() - 1, ExceptionThrowPolicy{});
    } else {
      DecodeString<Encoding::CP1251>(a, bytes.data(), bytes.size(), ExceptionThrowPolicy{});
    }
  } else {
    result.resize(bytes.size() / 4);
    for (size_t i = 0; i < result.size(); ++i) {
      uint32_t code = 0;
      for (int k = 3; k >= 0; --k) code = (code << 8) | static_cast<unsigned char>(bytes[i * 4 + k]);
      result[i] = static_cast<wchar_t>(code);
    }
  }
  text.swap(result);
  return in;
}

}  // namespace bs
}  // namespace vuri
