#pragma once

// The cursor protocol of records: a forward-only source of records that
// share one format. A cursor starts before its first record; a reader takes
// Format(), may ask CurrentAvailableRows() to size its storage, then repeats
// Next() and Data() until Next() returns false. Record sets are cursors.
//
// Data() and GetCurrent() on a cursor without data throw vuri::Exception
// "Курсор не содержит данных!" (logged first). A cursor is used by one thread
// at a time; Clone() gives an independent one.

#include <memory>

#include "base/export.h"
#include "base/records/record.h"
#include "base/strings/enumerator.h"

namespace vuri {

class RecordSet;

class VURI_EXPORT IOneWayCursor : public IEnumerator<Record> {
 public:
  ~IOneWayCursor() override;
  const Record& GetCurrent() const override;
  bool MoveNext() override { return ImplNext(); }

  bool IsEmpty() const { return ImplIsEmpty(); }
  bool Next() { return ImplNext(); }
  const Record& Data() const { return GetCurrent(); }
  std::shared_ptr<const RecordFormat> Format() const { return ImplFormat(); }

 protected:
  virtual bool ImplIsEmpty() const = 0;
  virtual bool ImplNext() = 0;
  virtual const Record& ImplData() const = 0;
  virtual std::shared_ptr<const RecordFormat> ImplFormat() const = 0;
};

class VURI_EXPORT ICursor : public IOneWayCursor {
 public:
  virtual unsigned long CurrentAvailableRows() const = 0;
  // The record set behind the cursor, or null; a record set is its own.
  virtual const RecordSet* InnerRecordSet() const = 0;
  std::shared_ptr<ICursor> Clone() const { return ImplClone(); }
  // Passes over up to `count` records (fewer at the end).
  void RewindUntil(unsigned long count);

 protected:
  virtual std::shared_ptr<ICursor> ImplClone() const = 0;
};

}  // namespace vuri
