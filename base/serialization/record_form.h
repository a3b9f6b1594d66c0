#pragma once

// The object form of records, record sets, cursors, record formats and
// single field values, written through IObjectWriter and read through
// IObjectReader at protocol versions 1 to 6.
//
// A record is an object with the members "f" (format number, v >= 4), "s"
// (format description), "d" (values), "k" (key field name) and "_type"
// ("record", v >= 3); a record set has the same members with "d" an array of
// row arrays, then its metadata: "n" (navigation result, unless none), "p"
// (path, as a record-set object), "r" (outcome record) and "m" (the other
// metadata items as a record), each numbered afresh; last "_type"
// "recordset".
// Records and record sets inside fields and cells are nested objects that
// share the call's format numbers. At v <= 2 a record's "d" and "s" are
// objects keyed by field name and hierarchy columns are merged into one.
// From v = 6 on a format is described only the first time its number is used
// within one top-level call; later objects of an equal format carry "f" only.
//
// Two configuration parameters change the output: the member order (below)
// and the localised dictionaries of flags and enumeration fields.
//
// Errors are logged and thrown as RPCObjectParseException or
// RPCTypeSystemException (code -1). A write that fails leaves what it had
// already written; a read into a record or record set held by value or by a
// shared pointer changes the target only on success.
//
// Readers and writers are used by one thread at a time; nothing here keeps
// state between calls apart from the live configuration values.

#include <memory>

#include <boost/optional.hpp>

#include "base/export.h"
#include "base/serialization/object_reader.h"

namespace vuri {

class ICursor;
class IField;
class Record;
class RecordFormat;
class RecordSet;

// True (the default): data ("d", "k") before the format ("s", "f" at v 4-5).
VURI_EXPORT extern const wchar_t kRecordMemberOrderKey[];
// True: flags and enumeration descriptions carry a localised dictionary.
VURI_EXPORT extern const wchar_t kSerializationLocalizationKey[];

template <>
struct VURI_EXPORT Serialization<Record> {
  static void Read(const IObjectReader& reader, Record& value);
  static void Write(IObjectWriter& writer, const Record& value);
};

template <>
struct VURI_EXPORT Serialization<RecordSet> {
  static void Read(const IObjectReader& reader, RecordSet& value);
  static void Write(IObjectWriter& writer, const RecordSet& value);
};

// Only the member "s" of the format, into the object the caller has begun.
template <>
struct VURI_EXPORT Serialization<RecordFormat> {
  static void Write(IObjectWriter& writer, const RecordFormat& value);
};

// One field's value. Reading replaces the value; a conversion error is
// wrapped as "Unable to parse value of field "<name>" due to the following
// error:" with the nested message indented by ">> ".
template <>
struct VURI_EXPORT Serialization<IField> {
  static void Read(const IObjectReader& reader, IField& field);
  static void Write(IObjectWriter& writer, const IField& field);
};

// Null for an empty pointer, else a record-set object of all rows. Reading
// null leaves the target unchanged; otherwise it becomes a cursor over the
// record set read.
template <>
struct VURI_EXPORT Serialization<std::shared_ptr<ICursor>> {
  static void Read(const IObjectReader& reader, std::shared_ptr<ICursor>& value);
  static void Write(IObjectWriter& writer, const std::shared_ptr<ICursor>& value);
};

// Writes the members of a record-set object for `cursor` into the object the
// caller has begun (null for a null cursor). `limit` > 0 writes at most that
// many rows: the first ones, or the last ones when `from_end`.
VURI_EXPORT void WriteCursor(IObjectWriter& writer, const ICursor* cursor, unsigned long limit, bool from_end);

// The readers of records and record sets. A non-empty `format` is the layout
// the caller expects: the node's own format sections are not read. A null
// node gives an empty result (an empty record for Record&), except for
// RecordSet&, which refuses it.
VURI_EXPORT void ReadValue(const IObjectReader& reader, std::unique_ptr<Record>& value,
                           std::shared_ptr<const RecordFormat> format = nullptr);
VURI_EXPORT void ReadValue(const IObjectReader& reader, std::shared_ptr<Record>& value,
                           std::shared_ptr<const RecordFormat> format = nullptr);
VURI_EXPORT void ReadValue(const IObjectReader& reader, Record& value,
                           std::shared_ptr<const RecordFormat> format = nullptr);
VURI_EXPORT void ReadValue(const IObjectReader& reader, boost::optional<RecordSet>& value,
                           std::shared_ptr<const RecordFormat> format = nullptr);
VURI_EXPORT void ReadValue(const IObjectReader& reader, std::unique_ptr<RecordSet>& value,
                           std::shared_ptr<const RecordFormat> format = nullptr);
VURI_EXPORT void ReadValue(const IObjectReader& reader, std::shared_ptr<RecordSet>& value,
                           std::shared_ptr<const RecordFormat> format = nullptr);
VURI_EXPORT void ReadValue(const IObjectReader& reader, RecordSet& value,
                           std::shared_ptr<const RecordFormat> format = nullptr);

}  // namespace vuri
