#pragma once

// Binary forms of byte strings and wide texts on the library's binary
// streams. Every text is a 32-bit little-endian length followed by its
// bytes. Wide texts are stored either as 8-bit text (`narrow` true: UTF-8
// followed by the marker byte 0x98, or CP1251 without a marker, chosen once
// per process by the configuration key
// "Ядро.Сервер приложений.ИспользоватьUTF8ПриБинарнойСериализации") or as raw
// 32-bit characters (`narrow` false). Readers recognise both 8-bit forms
// whatever the key says. A text whose length does not fit the prefix is
// refused before anything is written.

#include <string>

#include "base/export.h"
#include "base/serialization/binary_stream.h"
#include "base/strings/string_view.h"

namespace vuri {
namespace bs {

template <>
struct VURI_EXPORT BinarySerialization<BinaryStringView> {
  static AbstractOStream& ImplSerialize(AbstractOStream& out, const BinaryStringView& text, bool narrow = false);
};

template <>
struct VURI_EXPORT BinarySerialization<std::string> {
  static AbstractOStream& ImplSerialize(AbstractOStream& out, const std::string& text, bool narrow = false);
  // Empties `text`, then reads it; a short stream throws the stream's error.
  static AbstractIStream& ImplDeserialize(AbstractIStream& in, std::string& text, bool narrow = false);
};

template <>
struct VURI_EXPORT BinarySerialization<StringView> {
  static AbstractOStream& ImplSerialize(AbstractOStream& out, const StringView& text, bool narrow);
};

template <>
struct VURI_EXPORT BinarySerialization<std::wstring> {
  static AbstractOStream& ImplSerialize(AbstractOStream& out, const std::wstring& text, bool narrow);
  // `text` is replaced only when the whole text was read and decoded.
  static AbstractIStream& ImplDeserialize(AbstractIStream& in, std::wstring& text, bool narrow);
};

namespace detail {

// The 8-bit wide-text form with an explicit choice of UTF-8 (with marker)
// or CP1251; the serialisers pass the configured choice.
VURI_EXPORT void WriteNarrowText(AbstractOStream& out, StringView text, bool utf8);
// The configured choice, read once per process.
VURI_EXPORT bool Utf8BinaryText();

}  // namespace detail
}  // namespace bs
}  // namespace vuri
