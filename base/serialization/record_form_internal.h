#pragma once

// The pieces that the writers and readers of records, record sets, formats
// and field values share inside the library (record_form.h is the public
// face). Not exported.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/container/flat_map.hpp>
#include <boost/optional.hpp>

#include "base/fields/field_type.h"
#include "base/serialization/object_reader.h"

namespace vuri {

class DateTime;
class Decimal;
class Field;
class IField;
class IFldFormat;
class Record;
class RecordFormat;
class RecordSet;
namespace dbi {
struct ColumnSortParameters;
class Navigation;
}

namespace objform {

// The numbering of record formats within one top-level write call. Formats
// that are equal field by field share one number; numbers run 0, 1, 2, ...
// in order of first appearance. The first format met with each number is
// kept alive until the call ends (so no address in `numbers` is reused
// within the call); later equal formats are found through the hash of
// their names, types and flags and are not remembered, so the registry
// grows with the distinct formats of a call, not with its objects. The
// format met last is held as well, with its number: a run of objects over
// one format object (the nested sets of one read call) or over equal ones
// finds its number without a look-up.
struct FormatRegistry {
  long long next = 0;
  // kept[n] is the first format numbered n.
  std::vector<std::shared_ptr<const RecordFormat>> kept;
  std::unordered_map<const RecordFormat*, long long> numbers;
  std::unordered_multimap<size_t, long long> by_content;
  std::shared_ptr<const RecordFormat> last;
  long long last_number = 0;
};

// The hierarchy columns of a format written at v <= 2: the companion fields
// ("<id>@" node kind, "<id>$" has children) left out of "d" and "s", and per
// identifier whether it lacks the node-kind companion. Empty at v >= 3.
struct HierarchyHelper {
  std::vector<size_t> companions;
  boost::container::flat_map<size_t, bool> identifiers;

  bool IsCompanion(size_t i) const;
  // Null unless `i` is an identifier; else its no-node-kind flag.
  const bool* Identifier(size_t i) const;
};

HierarchyHelper BuildHierarchyHelper(const RecordFormat& format, int version);

// v < 4: writes nothing and returns true. Otherwise writes the member "f"
// and returns whether the format got a new number.
bool RegisterFormat(FormatRegistry& registry, IObjectWriter& writer,
                    const std::shared_ptr<const RecordFormat>& format);

void WriteRecordObject(IObjectWriter& writer, const Record& record, FormatRegistry& registry);
void WriteRecordSetObject(IObjectWriter& writer, const RecordSet& set, FormatRegistry& registry);

// The metadata members of a record-set object, those that apply, in this
// order: "n" (navigation result of a kind other than none), "p" (path), "r"
// (outcome record), "m" (the other metadata items). Each numbers its
// formats afresh.
void WriteRecordSetMembers(IObjectWriter& writer, const RecordSet& set);
// Reads "n", "p", "m" and "r", in this order, those present, into the
// metadata of `set`.
void ReadRecordSetMembers(const IObjectReader& reader, RecordSet& set);

// The member "s": the array form (record sets, cursors; records from v 3),
// and the array form at v >= 3 / object form at v <= 2 (records). `rows`
// refuses the column types whose values a row cannot carry.
void WriteProcResultFormat(IObjectWriter& writer, const RecordFormat& format, const HierarchyHelper& hierarchy);
void WriteRecordFormat(IObjectWriter& writer, const RecordFormat& format, const HierarchyHelper& hierarchy);

// Refuses, before anything is written, a format with a column whose type has
// no value form in rows ("Неподдерживаемый формат поля"): 22 at v >= 3, and
// in record sets 52 and 53.
void CheckRowColumns(const RecordFormat& format, int version, bool record_set);

// The text of a money value: WriteString when a field format is given, the
// writer's protocol is 4 or more and the format's precision is above 3 or it
// asks for money as text; WriteNumber otherwise. Under the "C" locale.
void WriteMoneyText(IObjectWriter& writer, const Decimal& value, const IFldFormat* format);
// The text of a date-time: without its zone when a field format is given,
// the writer's protocol is 5 or more and the format asks for no zone; with
// its zone otherwise.
void WriteDateTimeText(IObjectWriter& writer, const DateTime& value, const IFldFormat* format);

// One field value in the form of its type (no nested records).
void WriteFieldValue(IObjectWriter& writer, const IField& field, FieldType type, const IFldFormat* format,
                     const RecordFormat* record_format);
// A record's field: nested records, record sets, sort lists and navigation
// as objects with the call's registry, everything else WriteFieldValue.
void WriteRecordField(IObjectWriter& writer, const IField& field, FormatRegistry& registry,
                      const RecordFormat* record_format);
// WriteRecordField with the field's type and field format (null: none)
// known already, as the row writers take them once per column.
void WriteRecordFieldAs(IObjectWriter& writer, const IField& field, FieldType type, const IFldFormat* format,
                        FormatRegistry& registry, const RecordFormat* record_format);

// The sort list of a field of type 52: null when empty, else a record set
// of the columns "n", "o" and "l".
void WriteSortListObject(IObjectWriter& writer, const std::vector<dbi::ColumnSortParameters>& list,
                         FormatRegistry& registry);

// A navigation request: null, its "Навигация" record, or its roots.
void WriteNavigationObject(IObjectWriter& writer, const dbi::Navigation& navigation, FormatRegistry& registry);

// ---- reading ----

// How the rows of the record sets over one format object are read within
// one call (the blank row that new rows copy and the cell reader), made
// when the first such set is read.
struct RowReading;

// A format that the record sets of one call share, with the reading of
// their rows.
struct SharedFormat {
  std::shared_ptr<const RecordFormat> format;
  std::shared_ptr<RowReading> rows;
};

// What one format number of a read call stands for: the format parsed from
// its first "s", and the variants of it that key members "k" marked.
// Record sets read with the number share these objects (a set never changes
// its format in place: a change of its columns builds a new one); records,
// which own their format, get clones.
struct CachedFormat {
  explicit CachedFormat(std::shared_ptr<const RecordFormat> parsed) { plain.format = std::move(parsed); }

  SharedFormat plain;
  // Per key field (its index), `plain` with that field marked as the key;
  // at most one entry per field, made when a set first names it.
  std::vector<std::pair<size_t, SharedFormat>> keyed;
};

// Format number -> its format, for one top-level read call. Entries are
// never replaced.
using FormatCache = std::unordered_map<long long, CachedFormat>;

void ReadRecordObject(const IObjectReader& reader, std::unique_ptr<Record>& target,
                      const std::shared_ptr<const RecordFormat>& given, FormatCache& cache);
void ReadRecordSetObject(const IObjectReader& reader, boost::optional<RecordSet>& target,
                         const std::shared_ptr<const RecordFormat>& given, FormatCache& cache);

// The "s" section in the array form and in the object form.
void ReadFormatArray(const IObjectReader& node, RecordFormat& format);
void ReadFormatObject(const IObjectReader& node, RecordFormat& format);

// The cell reader of the rows of the record sets over one format object in
// one read call. What each column's cells go through is chosen once, from
// the column's field type and format flags, when the reader is made; rows
// are records over the same format as `blank`. Nested records and record
// sets use `cache`. A nested set over the same format reads its rows
// through the same reader while a row of the outer set is being read: the
// reader keeps no state of a row between its cells.
class RowCellReader {
 public:
  RowCellReader(const Record& blank, const RecordFormat& format, FormatCache& cache);

  // The elements of `element` (an array) into the fields of `row` in order,
  // the hierarchy companions consumed with their identifier. An error in a
  // cell is told under the cell's field name; an element past the last
  // field throws as row[index] does.
  void ReadRow(const IObjectReader& element, Record& row);

 private:
  // What a scalar cell of a column goes through.
  enum class ScalarRule : unsigned char;
  struct Column {
    FieldType type;
    unsigned long flags;  // the column's format flags
    ScalarRule scalar;
  };

  // One element into `field` (row[index]); advances `index` past the
  // hierarchy companions it consumes too.
  void ReadCell(const IObjectReader& node, IObjectReader::NodeKind kind, Field& field, Record& row, size_t& index);

  std::vector<Column> columns_;
  FormatCache& cache_;
  std::wstring text_;  // a cell's text on its way into the field, reused
};

// The field value reader of Serialization<IField>::Read without the
// null-node step.
void ReadFieldNode(const IObjectReader& node, IField& field);
// A record (type 20) or record set (type 21) field read from `node` with
// the formats of the enclosing call; a null node gives a null field.
void ReadNestedValue(const IObjectReader& node, IField& field, FormatCache& cache);

// The node read with Read(std::wstring&) / with ReadString.
inline std::wstring ReadNodeText(const IObjectReader& node) {
  std::wstring text;
  node.Read(text);
  return text;
}
inline std::wstring ReadNodeString(const IObjectReader& node) {
  std::wstring text;
  node.ReadString(text);
  return text;
}

// Logs and throws RPCTypeSystemException (code -1).
[[noreturn]] void ThrowTypeSystemError(const std::wstring& message);
// Wraps an error met while reading `field`.
[[noreturn]] void RethrowFieldParseError(const IField& field, const Exception& error);
// The hierarchy columns' only form is that of v 1 and 2.
[[noreturn]] void ThrowHierarchyVersionError();

}  // namespace objform
}  // namespace vuri
