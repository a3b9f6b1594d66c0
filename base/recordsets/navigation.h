#pragma once

// vuri::dbi::Navigation: which slice of a list a query returns: a page of a
// given size, a range from an offset, a run of records before or after a
// position record, or one such request per root of a hierarchy. A value type
// over one polymorphic implementation per kind (copying clones it, moving
// hands it over); a property that the kind does not have raises "Свойство
// <name> недоступно для навигации с типом <kind>" (logged, code -1).
//
// A page navigation keeps its offset as page x records per page, taken as a
// 32-bit product of the low 32 bits of both (wrapping, never overflowing).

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

enum NavigationType : int32_t { ntPAGE = 0, ntOFFSET = 1, ntPOSITION = 2, ntNULL = 3, ntMULTI_ROOT = 4 };
// "after", "before", "both".
enum NavigationOrder : int32_t { noAFTER = 0, noBEFORE = 1, noBOTH = 2 };
// "forward", "backward", "bothways".
enum NavigationDirection : int32_t { ndFORWARD = 0, ndBACKWARD = 1, ndBOTHWAYS = 2 };

struct NavigationPageTag {};
struct NavigationOffsetTag {};
struct NavigationPositionTag {};
struct NavigationMultiRootTag {};

// The kind's text name ("ntPAGE" ...), "unknown" outside 0..4.
VURI_EXPORT const wchar_t* NavigationTypeName(int32_t type) noexcept;

// The implementation of one kind; this class itself is the null kind.
class VURI_EXPORT NavigationImpl {
 public:
  NavigationImpl() = default;
  virtual ~NavigationImpl();
  virtual std::unique_ptr<NavigationImpl> Copy() const;
  virtual bool Equal(const NavigationImpl& other) const;
  virtual bool IsNext() const;
  virtual bool HasMore() const;
  virtual unsigned long Limit() const;
  virtual int32_t Offset() const;
  virtual unsigned long RecsOnPage() const;
  virtual int32_t Page() const;
  virtual void SetPage(int32_t page);
  virtual std::shared_ptr<Record> Position() const;
  virtual int32_t Order() const;
  virtual int32_t Direction() const;
  virtual const RecordSet& RootsRecordSet() const;

  int32_t Type() const { return type_; }

 protected:
  NavigationImpl(int32_t type, bool more, unsigned long limit) : type_(type), more_(more), limit_(limit) {}
  // "Свойство <name> недоступно для навигации с типом <kind>".
  [[noreturn]] void Unavailable(const wchar_t* property) const;
  bool SameBase(const NavigationImpl& other) const {
    return type_ == other.type_ && limit_ == other.limit_ && more_ == other.more_;
  }
  bool More() const { return more_; }
  unsigned long StoredLimit() const { return limit_; }

 private:
  int32_t type_ = ntNULL;
  bool more_ = false;
  unsigned long limit_ = 0;
};

class VURI_EXPORT Navigation {
 public:
  // The null kind.
  Navigation();
  Navigation(unsigned long recs_on_page, int32_t page, bool more);
  Navigation(NavigationPageTag, unsigned long recs_on_page, int32_t page, bool more);
  Navigation(NavigationOffsetTag, int32_t offset, unsigned long limit, bool more);
  // A shared copy of `position`.
  Navigation(NavigationPositionTag, const Record& position, unsigned long limit, NavigationOrder order, bool more);
  Navigation(NavigationPositionTag, unsigned long limit, NavigationOrder order, bool more);
  Navigation(NavigationPositionTag, const Record& position, unsigned long limit, NavigationDirection direction,
             bool more);
  Navigation(NavigationPositionTag, unsigned long limit, NavigationDirection direction, bool more);
  // Roots with the columns "id" and "nav" (type 53: the roots set is a copy
  // of `roots`; type 20: each root's "Навигация" record is read, and "nav"
  // becomes the last column); a missing column or another type throws.
  Navigation(NavigationMultiRootTag, const RecordSet& roots);
  // Roots from a map: "id" (text, integer or object identifier; NULL for
  // an empty key) and "nav", one row per entry in key order.
  explicit Navigation(const std::map<std::optional<std::wstring>, Navigation>& roots);
  explicit Navigation(const std::map<std::optional<long long>, Navigation>& roots);
  explicit Navigation(const std::map<ObjectId, Navigation>& roots);
  // The navigation that a "Навигация" record describes
  // (bl::GetNavigationParam).
  explicit Navigation(const Record& record);
  Navigation(const Navigation& other);
  Navigation(Navigation&& other) noexcept = default;
  Navigation& operator=(const Navigation& other);
  Navigation& operator=(Navigation&& other) noexcept = default;
  ~Navigation();

  bool IsNull() const { return Type() == ntNULL; }
  int32_t Type() const { return impl_->Type(); }
  bool IsNext() const { return impl_->IsNext(); }
  bool HasMore() const { return impl_->HasMore(); }
  unsigned long Limit() const { return impl_->Limit(); }
  int32_t Offset() const { return impl_->Offset(); }
  unsigned long RecsOnPage() const { return impl_->RecsOnPage(); }
  int32_t Page() const { return impl_->Page(); }
  void SetPage(int32_t page) { impl_->SetPage(page); }
  std::shared_ptr<Record> Position() const { return impl_->Position(); }
  NavigationOrder Order() const { return static_cast<NavigationOrder>(impl_->Order()); }
  NavigationDirection Direction() const { return static_cast<NavigationDirection>(impl_->Direction()); }
  const RecordSet& RootsRecordSet() const { return impl_->RootsRecordSet(); }
  // The roots by key; a repeated key keeps its first row.
  std::map<std::optional<std::wstring>, Navigation> Roots() const;
  std::map<std::optional<long long>, Navigation> RootsInt64() const;
  std::map<ObjectId, Navigation> RootsObjectId() const;

  bool operator==(const Navigation& other) const { return impl_->Equal(*other.impl_); }
  bool operator!=(const Navigation& other) const { return !(*this == other); }
  // A navigation has no text form.
  std::wstring ToString() const { return std::wstring(); }
  void FromString(const std::wstring&) {}

 private:
  std::unique_ptr<NavigationImpl> impl_;
};

inline std::ostream& operator<<(std::ostream& out, const Navigation&) { return out; }

}  // namespace dbi

// A navigation has no text form: any text gives the null navigation.
template <>
struct DeStringify<dbi::Navigation> {
  static dbi::Navigation FromString(const StringView& text) {
    dbi::Navigation navigation;
    navigation.FromString(text.to_string());
    return navigation;
  }
};
}  // namespace vuri
