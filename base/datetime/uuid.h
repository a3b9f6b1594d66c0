#pragma once

// Text forms of UUIDs and random (version 4) UUIDs from two process-wide
// generators: the operating system's random device, and a Mersenne Twister
// seeded once from that device.

#include <string>

#include <boost/optional.hpp>
#include <boost/uuid/uuid.hpp>

#include "base/export.h"
#include "base/strings/destringify.h"
#include "base/strings/string_view.h"

namespace vuri {

// 36 characters, lower case, in the 8-4-4-4-12 pattern.
VURI_EXPORT std::wstring UUIDToStringWithHyphen(const boost::uuids::uuid& uuid);
// The same 36 characters written into the buffer without a terminator.
VURI_EXPORT StringView UUIDToStringWithHyphen(const boost::uuids::uuid& uuid, wchar_t* buffer);
VURI_EXPORT BinaryStringView UUIDToStringWithHyphen(const boost::uuids::uuid& uuid, char* buffer);
// 32 lower-case hexadecimal digits.
VURI_EXPORT std::wstring UUIDToStringWithoutHyphen(const boost::uuids::uuid& uuid);
VURI_EXPORT StringView UUIDToStringWithoutHyphen(const boost::uuids::uuid& uuid, wchar_t* buffer);
VURI_EXPORT BinaryStringView UUIDToStringWithoutHyphen(const boost::uuids::uuid& uuid,
                                                       char* buffer);

// Accepts 32 hexadecimal digits, with all four hyphens of the usual pattern or
// none, optionally in braces, in any letter case; empty for anything else.
VURI_EXPORT boost::optional<boost::uuids::uuid> TryUUIDFromString(StringView text);
VURI_EXPORT boost::optional<boost::uuids::uuid> TryUUIDFromString(BinaryStringView text);
// The same, throwing vuri::Exception "invalid uuid string: <text>".
VURI_EXPORT boost::uuids::uuid UUIDFromString(StringView text);
VURI_EXPORT boost::uuids::uuid UUIDFromString(const std::wstring& text);
VURI_EXPORT boost::uuids::uuid UUIDFromString(BinaryStringView text);
VURI_EXPORT boost::uuids::uuid UUIDFromString(const wchar_t* text);
VURI_EXPORT boost::uuids::uuid UUIDFromString(const char* text);

// The text of a UUID as UUIDFromString reads it; a text that is no UUID
// throws "invalid uuid string: <text>" (DeStringifyOrThrow turns it into a
// DeStringifyError).
template <>
struct DeStringify<boost::uuids::uuid> {
  static boost::uuids::uuid FromString(const StringView& text) { return UUIDFromString(text); }
  static boost::uuids::uuid FromString(const BinaryStringView& text) { return UUIDFromString(text); }
};

// New random UUIDs (version 4, RFC 4122 variant). Safe to call from any
// thread; callers of one generator are served one after another.
VURI_EXPORT boost::uuids::uuid GenerateUUIDRandomDevice();
VURI_EXPORT boost::uuids::uuid GenerateUUIDMt19937();

}  // namespace vuri
