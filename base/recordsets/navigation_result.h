#pragma once

// vuri::dbi::NavigationResult: how the page a list query returned relates
// to the rest of the data. Exactly one kind at a time: none, "more records
// follow", the total record count, data before and after the page, or one
// result per root (a record set of "id" and "nav_result", built from a map
// of keys or taken as a copy of a given set). Reading a
// property of another kind raises "Чтение результата навигации
// неподходящего типа. ..." (logged, code -1). Copying copies the value,
// moving hands it over.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "base/export.h"
#include "base/fields/object_id.h"
#include "base/records/record_set.h"
#include "base/strings/destringify.h"

namespace vuri {
namespace dbi {

enum NavigationResultType : int32_t {
  nrNONE = 0,
  nrIS_NEXT = 1,
  nrREC_COUNT = 2,
  nrHAVE_DATA = 3,
  nrMULTI_ROOT = 4,
};

// "nrNONE" ... "nrMULTI_ROOT"; "Результат навигации типа <n>" outside 0..4.
VURI_EXPORT std::wstring NavigationResultTypeName(int32_t type);

class VURI_EXPORT NavigationResult {
 public:
  NavigationResult();
  explicit NavigationResult(bool is_next);
  NavigationResult(bool before, bool after);
  explicit NavigationResult(unsigned long rec_count);
  // The roots (a copy of the set).
  explicit NavigationResult(const RecordSet& roots);
  explicit NavigationResult(RecordSet&& roots);
  // The roots from a map: "id" (text, integer or object identifier; NULL
  // for an empty key) and "nav_result", one row per entry in key order.
  explicit NavigationResult(const std::map<std::optional<std::wstring>, NavigationResult>& roots);
  explicit NavigationResult(const std::map<std::optional<long long>, NavigationResult>& roots);
  explicit NavigationResult(const std::map<ObjectId, NavigationResult>& roots);
  NavigationResult(const NavigationResult& other);
  NavigationResult(NavigationResult&& other) noexcept;
  NavigationResult& operator=(const NavigationResult& other);
  NavigationResult& operator=(NavigationResult&& other) noexcept;
  ~NavigationResult();

  NavigationResultType GetType() const;
  bool GetIsNext() const;
  bool HaveDataBefore() const;
  bool HaveDataAfter() const;
  unsigned long GetRecCount() const;
  const RecordSet& RootsRecordSet() const;
  // The roots by key, read from "id" (as text, as an optional integer, as
  // an object identifier) and "nav_result"; a repeated key keeps its first
  // row. A NULL or mistyped cell raises the field's read error.
  std::map<std::optional<std::wstring>, NavigationResult> Roots() const;
  std::map<std::optional<long long>, NavigationResult> RootsInt64() const;
  std::map<ObjectId, NavigationResult> RootsObjectId() const;

  bool operator==(const NavigationResult& other) const;
  bool operator!=(const NavigationResult& other) const { return !(*this == other); }
  // A navigation result has no text form.
  std::wstring ToString() const { return std::wstring(); }
  void FromString(const std::wstring&) {}

 private:
  struct Impl;
  void Need(NavigationResultType type, const wchar_t* accessor) const;

  std::unique_ptr<Impl> impl_;
};

inline std::ostream& operator<<(std::ostream& out, const NavigationResult&) { return out; }

}  // namespace dbi

// A navigation result has no text form: any text gives the empty result.
template <>
struct DeStringify<dbi::NavigationResult> {
  static dbi::NavigationResult FromString(const StringView& text) {
    dbi::NavigationResult result;
    result.FromString(text.to_string());
    return result;
  }
};
}  // namespace vuri
