#include "base/fields/value_types.h"

#include "base/records/cursor.h"

#include <utility>

#include "base/codecs/throw_helpers.h"
#include "base/records/record_set.h"

namespace vuri {

IOneWayCursor::~IOneWayCursor() = default;

const Record& IOneWayCursor::GetCurrent() const {
  if (ImplIsEmpty()) detail::ThrowError(L"Курсор не содержит данных!");
  return ImplData();
}

void ICursor::RewindUntil(unsigned long count) {
  for (unsigned long i = 0; i < count && Next(); ++i) {
  }
}

}  // namespace vuri

// --- the cursor over a record set ---------------------------------------------------------------

namespace vuri {
namespace {

// Reads a record set (shared with the cursor) row by row, each step copying
// the row into a fresh record.
class CursorFromRecordSet final : public ICursor {
 public:
  explicit CursorFromRecordSet(std::shared_ptr<RecordSet> set) : set_(std::move(set)) {}

  unsigned long CurrentAvailableRows() const override { return static_cast<unsigned long>(set_->Size()); }
  const RecordSet* InnerRecordSet() const override { return set_.get(); }

 protected:
  bool ImplIsEmpty() const override { return set_->IsEmpty(); }
  bool ImplNext() override {
    if (next_ >= set_->Size()) return false;
    auto record = std::make_unique<Record>(set_->Format());
    set_->Row(next_, *record);
    current_ = std::move(record);
    ++next_;
    return true;
  }
  // Before the first step there is no record to give.
  const Record& ImplData() const override {
    if (!current_) detail::ThrowError(L"Курсор не содержит данных!");
    return *current_;
  }
  std::shared_ptr<const RecordFormat> ImplFormat() const override { return set_->Format(); }
  std::shared_ptr<ICursor> ImplClone() const override { return std::make_shared<CursorFromRecordSet>(set_); }

 private:
  std::shared_ptr<RecordSet> set_;
  size_t next_ = 0;
  std::unique_ptr<Record> current_;
};

}  // namespace

std::shared_ptr<ICursor> RecordSet::Cursor() const { return std::make_shared<CursorFromRecordSet>(Clone()); }

}  // namespace vuri
