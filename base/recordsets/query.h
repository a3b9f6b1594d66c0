#pragma once

// vuri::Query: joins two record sets in memory on equality of named
// columns (inner, left and right join). A builder: On() sets the key column
// pairs, FromLeft()/FromRight() optionally pick (and rename) the columns of
// each side, then a join runs. The result is kept inside the query; the
// one-operand joins join the kept result with one more set, and Select()
// hands out a copy. Each successful join clears the settings, so On() is
// given again before every join.
//
// One operand is indexed once (an ordered multimap over its key cells) and
// the other probes it row by row; rows follow the probing operand's order,
// then the indexed operand's order among equal keys. The result's columns
// are always the left part, then the right part. Errors are internal errors
// (logged, code -1); a failed join leaves the kept result as it was. A query
// is used by one thread at a time and can be moved, not copied.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/export.h"
#include "base/records/record_set.h"

namespace vuri {

// One selected column: its name in its record set and in the result.
struct VURI_EXPORT JKey {
  JKey(const std::wstring& name) : source(name), result(name) {}  // NOLINT: a name converts
  JKey(const std::wstring& source_name, const std::wstring& result_name)
      : source(source_name), result(result_name) {}
  std::wstring source;
  std::wstring result;
};

class VURI_EXPORT Query {
 public:
  Query();
  Query(Query&& other) noexcept;
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query();

  // Left column name -> right column name.
  Query& On(const std::map<std::wstring, std::wstring>& on);
  Query& FromLeft(const std::vector<JKey>& columns);
  Query& FromRight(const std::vector<JKey>& columns);
  Query& InnerJoin(const RecordSet& left, const RecordSet& right);
  Query& LeftJoin(const RecordSet& left, const RecordSet& right);
  Query& RightJoin(const RecordSet& left, const RecordSet& right);
  // The kept result as left operand ("JoinRecordSet: can`t merge without
  // previous result." without one).
  Query& InnerJoin(const RecordSet& right);
  Query& LeftJoin(const RecordSet& right);
  Query& RightJoin(const RecordSet& right);
  // A copy of the kept result ("JoinRecordSet: no previous result present."
  // without one).
  RecordSet Select() const;

 private:
  struct Impl;
  enum class Kind { kInner, kLeft, kRight };
  Query& Join(Kind kind, const RecordSet& left, const RecordSet& right);
  const RecordSet& Kept() const;
  // Keeps the result and clears the settings.
  Query& Finish(RecordSet&& result);

  std::unique_ptr<Impl> impl_;
};

}  // namespace vuri
