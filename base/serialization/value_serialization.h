#pragma once

// The object form of the library's scalar and value types: which writer
// operation carries each type, in which text or number form, and how it is
// read back. Some forms depend on the protocol version of the writer or
// reader (thresholds 1, 4 and 5). Numbers are written and read with the
// calling thread's locale switched to "C".
//
// Custom writers and readers are asked for: Binary (byte vectors), AnyValue
// (members of a HashTable, elements of a MixedArray), MixedArray and
// HashTable (inside an AnyValue), boost::optional<bool> (elements of
// OptArray<bool>) and boost::optional<long long> (the id of an ObjectId,
// reading only).
//
// A failed read leaves the target partly filled.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/uuid/uuid.hpp>

#include "base/codecs/encoding.h"
#include "base/export.h"
#include "base/serialization/object_reader.h"

namespace vuri {

class AnyValue;
class Binary;
class Date;
class DateTime;
class EnumInfo;
class FlagsMask;
class HashTable;
class LinkInfo;
class MixedArray;
class ObjectId;
class Time;
class TimeInterval;
class TriFlags;
class XmlInfo;
template <class E>
class OptArray;

class IFldFormat;

// WriteDouble / WriteFloat with precision -1; the field format is not used.
VURI_EXPORT void WriteValue(IObjectWriter& writer, double value, const IFldFormat* format = nullptr);
VURI_EXPORT void WriteValue(IObjectWriter& writer, float value, const IFldFormat* format = nullptr);
VURI_EXPORT void ReadValue(const IObjectReader& reader, double& value);
// Read as a double, then narrowed.
VURI_EXPORT void ReadValue(const IObjectReader& reader, float& value);
// WriteBinary of the stream from its read position; reading empties the
// stream's buffer first.
VURI_EXPORT void WriteValue(IObjectWriter& writer, std::stringstream& stream, const IFldFormat* format = nullptr);
VURI_EXPORT void ReadValue(const IObjectReader& reader, std::stringstream& stream);

#define VURI_DECLARE_SERIALIZATION_(Type)                            \
  template <>                                                        \
  struct VURI_EXPORT Serialization<Type> {                           \
    static void Read(const IObjectReader& reader, Type& value);      \
    static void Write(IObjectWriter& writer, const Type& value);     \
  }

// A 36-character lowercase text with hyphens.
VURI_DECLARE_SERIALIZATION_(boost::uuids::uuid);
// The text as UTF-8 bytes (WriteBinary); invalid characters throw.
VURI_DECLARE_SERIALIZATION_(std::wstringstream);
VURI_DECLARE_SERIALIZATION_(LinkInfo);
VURI_DECLARE_SERIALIZATION_(EnumInfo);
VURI_DECLARE_SERIALIZATION_(XmlInfo);
VURI_DECLARE_SERIALIZATION_(std::vector<unsigned char>);
// [encoding name, bytes].
using EncodedText = std::pair<Encoding::Type, std::string>;
VURI_DECLARE_SERIALIZATION_(EncodedText);
VURI_DECLARE_SERIALIZATION_(HashTable);
VURI_DECLARE_SERIALIZATION_(MixedArray);
VURI_DECLARE_SERIALIZATION_(AnyValue);
VURI_DECLARE_SERIALIZATION_(Date);
// Without a zone suffix from writer protocol 5 on.
VURI_DECLARE_SERIALIZATION_(Time);
// Always written with its zone; texts without a zone read at protocol 4 or
// less are taken as the time of the fixed reference zone (UTC+4 before
// 2014-10-26, UTC+3 from then on) and moved to local time.
template <>
struct VURI_EXPORT Serialization<DateTime> {
  static void Read(const IObjectReader& reader, DateTime& value);
  static void Write(IObjectWriter& writer, const DateTime& value);
  // The value of a record field with `format`: without its zone from
  // protocol 5 on when the format asks for no zone, else with it. A format
  // of a type other than date and time, date, or their arrays is refused
  // (logged, vuri::Exception with the action trace) before anything is
  // written.
  static void Write(IObjectWriter& writer, const IFldFormat& format, const DateTime& value);
};
VURI_DECLARE_SERIALIZATION_(TimeInterval);
// WriteString from protocol 4 on when the value's precision is 4 or more,
// otherwise WriteNumber.
template <>
struct VURI_EXPORT Serialization<Decimal> {
  static void Read(const IObjectReader& reader, Decimal& value);
  static void Write(IObjectWriter& writer, const Decimal& value);
  // The value of a record field with `format`: WriteNumber up to protocol 3;
  // from protocol 4 on WriteString when the format's precision is 4 or more
  // or the format asks for money as text, else WriteNumber. A format of a
  // type other than money or money array is refused (logged,
  // vuri::Exception with the action trace) before anything is written.
  static void Write(IObjectWriter& writer, const IFldFormat& format, const Decimal& value);
};
// Protocol 1: the id alone; later: [id] or [id, name].
VURI_DECLARE_SERIALIZATION_(ObjectId);
// [[indexes], [states], splice-all].
VURI_DECLARE_SERIALIZATION_(FlagsMask);
// 32 strings "true"/"false"/"null"; reading refuses a 33rd child.
VURI_DECLARE_SERIALIZATION_(TriFlags);
VURI_DECLARE_SERIALIZATION_(Binary);
VURI_DECLARE_SERIALIZATION_(OptArray<bool>);

#undef VURI_DECLARE_SERIALIZATION_

}  // namespace vuri
