#include "base/fields/value_types.h"

#include "base/recordsets/navigation.h"

#include "base/recordsets/navigation_params.h"
#include "base/recordsets/roots_maps.h"

#include <utility>

#include "base/codecs/throw_helpers.h"

namespace vuri {
namespace dbi {
namespace {

// page x records per page as the 32-bit product of their low 32 bits.
int32_t PageOffset(unsigned long recs_on_page, int32_t page) {
  const uint32_t product = static_cast<uint32_t>(recs_on_page) * static_cast<uint32_t>(page);
  return static_cast<int32_t>(product);
}

class NavigationPage final : public NavigationImpl {
 public:
  NavigationPage(unsigned long recs_on_page, int32_t page, bool more)
      : NavigationImpl(ntPAGE, more, recs_on_page), offset_(PageOffset(recs_on_page, page)), page_(page) {}
  std::unique_ptr<NavigationImpl> Copy() const override {
    return std::make_unique<NavigationPage>(StoredLimit(), page_, More());
  }
  bool Equal(const NavigationImpl& other) const override {
    if (!SameBase(other)) return false;
    const auto& o = static_cast<const NavigationPage&>(other);
    return offset_ == o.offset_ && page_ == o.page_;
  }
  int32_t Offset() const override { return offset_; }
  unsigned long RecsOnPage() const override { return StoredLimit(); }
  int32_t Page() const override { return page_; }
  void SetPage(int32_t page) override {
    page_ = page;
    offset_ = PageOffset(StoredLimit(), page);
  }
  std::shared_ptr<Record> Position() const override { Unavailable(L"Position"); }
  int32_t Order() const override { Unavailable(L"Order"); }
  int32_t Direction() const override { Unavailable(L"Direction"); }

 private:
  int32_t offset_;
  int32_t page_;
};

class NavigationOffset final : public NavigationImpl {
 public:
  NavigationOffset(int32_t offset, unsigned long limit, bool more)
      : NavigationImpl(ntOFFSET, more, limit), offset_(offset) {}
  std::unique_ptr<NavigationImpl> Copy() const override {
    return std::make_unique<NavigationOffset>(offset_, StoredLimit(), More());
  }
  bool Equal(const NavigationImpl& other) const override {
    return SameBase(other) && offset_ == static_cast<const NavigationOffset&>(other).offset_;
  }
  int32_t Offset() const override { return offset_; }
  unsigned long RecsOnPage() const override { Unavailable(L"RecsOnPage"); }
  int32_t Page() const override { Unavailable(L"Page"); }

 private:
  int32_t offset_;
};

class NavigationPosition final : public NavigationImpl {
 public:
  NavigationPosition(std::shared_ptr<Record> position, unsigned long limit, int32_t order, bool more)
      : NavigationImpl(ntPOSITION, more, limit), position_(std::move(position)), order_(order) {}
  std::unique_ptr<NavigationImpl> Copy() const override {
    return std::make_unique<NavigationPosition>(position_, StoredLimit(), order_, More());
  }
  // Equal only when both share one position record (or both have none).
  bool Equal(const NavigationImpl& other) const override {
    if (!SameBase(other)) return false;
    const auto& o = static_cast<const NavigationPosition&>(other);
    return position_ == o.position_ && order_ == o.order_;
  }
  int32_t Offset() const override { Unavailable(L"Offset"); }
  unsigned long RecsOnPage() const override { Unavailable(L"RecsOnPage"); }
  int32_t Page() const override { Unavailable(L"Page"); }
  std::shared_ptr<Record> Position() const override { return position_; }
  int32_t Order() const override { return order_; }
  int32_t Direction() const override { return order_; }

 private:
  std::shared_ptr<Record> position_;
  int32_t order_;
};

class NavigationMultiRoot final : public NavigationImpl {
 public:
  explicit NavigationMultiRoot(const RecordSet& roots) : NavigationImpl(ntMULTI_ROOT, false, 0), roots_(roots) {}
  std::unique_ptr<NavigationImpl> Copy() const override { return std::make_unique<NavigationMultiRoot>(roots_); }
  bool IsNext() const override { Unavailable(L"IsNext"); }
  bool HasMore() const override { Unavailable(L"HasMore"); }
  unsigned long Limit() const override { Unavailable(L"Limit"); }
  int32_t Offset() const override { Unavailable(L"Offset"); }
  unsigned long RecsOnPage() const override { Unavailable(L"RecsOnPage"); }
  int32_t Page() const override { Unavailable(L"Page"); }
  const RecordSet& RootsRecordSet() const override { return roots_; }

 private:
  RecordSet roots_;
};

// The roots of a multi-root navigation: "id" and "nav" of type 53, or
// "nav" of type 20 holding each root's "Навигация" record, read into a set
// whose "nav" (now the last column) holds the navigation itself.
RecordSet CheckedRoots(const RecordSet& roots) {
  const RecordFormat& format = *roots.Format();
  const size_t id = format.TestName(L"id");
  if (id >= format.Count()) {
    detail::ThrowError(L"В множественной навигации не задано поле \"id\"");
  }
  const size_t nav = format.TestName(L"nav");
  if (nav >= format.Count()) detail::ThrowError(L"В множественной навигации не задано поле \"nav\"");
  if (format.TypeOf(nav) == ftNavigation) return roots;
  if (format.TypeOf(nav) != ftRecord) {
    detail::ThrowFormattedError(L"В множественной навигации поле \"nav\" имеет неподходящий тип %1%",
                                std::wstring(FieldTypeName(format.TypeOf(nav))));
  }
  auto read_format = std::make_shared<RecordFormat>(format);
  read_format->Remove(nav);
  read_format->Add(L"nav", ftNavigation, 0);
  RecordSet result(read_format, std::wstring());
  const size_t read_id = read_format->TestName(L"id");
  const size_t read_nav = read_format->Count() - 1;
  for (size_t i = 0; i < roots.Size(); ++i) {
    const Record& from = roots.Row(i);
    Record& row = result.AddRow();
    row[read_id] = from[id];
    row[read_nav].As<Navigation>().Set(bl::GetNavigationParam(from[nav].Ref<Record>()));
  }
  return result;
}

}  // namespace

const wchar_t* NavigationTypeName(int32_t type) noexcept {
  switch (type) {
    case ntPAGE: return L"ntPAGE";
    case ntOFFSET: return L"ntOFFSET";
    case ntPOSITION: return L"ntPOSITION";
    case ntNULL: return L"ntNULL";
    case ntMULTI_ROOT: return L"ntMULTI_ROOT";
    default: return L"unknown";
  }
}

NavigationImpl::~NavigationImpl() = default;

void NavigationImpl::Unavailable(const wchar_t* property) const {
  detail::ThrowError(std::wstring(L"Свойство ") + property + L" недоступно для навигации с типом " +
                     NavigationTypeName(type_));
}

std::unique_ptr<NavigationImpl> NavigationImpl::Copy() const {
  if (type_ != ntNULL) detail::ThrowError(L"Не задан оператор копирования для данного типа навигации.");
  return std::make_unique<NavigationImpl>();
}

bool NavigationImpl::Equal(const NavigationImpl& other) const { return SameBase(other); }
bool NavigationImpl::IsNext() const { return more_; }
bool NavigationImpl::HasMore() const { return more_; }
unsigned long NavigationImpl::Limit() const { return limit_; }
int32_t NavigationImpl::Offset() const { Unavailable(L"Offset"); }
unsigned long NavigationImpl::RecsOnPage() const { return 0; }
int32_t NavigationImpl::Page() const { return 0; }
void NavigationImpl::SetPage(int32_t) { Unavailable(L"SetPage"); }
std::shared_ptr<Record> NavigationImpl::Position() const { Unavailable(L"Position"); }
int32_t NavigationImpl::Order() const { Unavailable(L"Order"); }
int32_t NavigationImpl::Direction() const { Unavailable(L"Direction"); }
const RecordSet& NavigationImpl::RootsRecordSet() const { Unavailable(L"Roots"); }

Navigation::Navigation() : impl_(std::make_unique<NavigationImpl>()) {}

Navigation::Navigation(unsigned long recs_on_page, int32_t page, bool more)
    : impl_(std::make_unique<NavigationPage>(recs_on_page, page, more)) {}

Navigation::Navigation(NavigationPageTag, unsigned long recs_on_page, int32_t page, bool more)
    : Navigation(recs_on_page, page, more) {}

Navigation::Navigation(NavigationOffsetTag, int32_t offset, unsigned long limit, bool more)
    : impl_(std::make_unique<NavigationOffset>(offset, limit, more)) {}

Navigation::Navigation(NavigationPositionTag, const Record& position, unsigned long limit, NavigationOrder order,
                       bool more)
    : impl_(std::make_unique<NavigationPosition>(std::make_shared<Record>(position), limit, order, more)) {}

Navigation::Navigation(NavigationPositionTag, unsigned long limit, NavigationOrder order, bool more)
    : impl_(std::make_unique<NavigationPosition>(nullptr, limit, order, more)) {}

Navigation::Navigation(NavigationPositionTag, const Record& position, unsigned long limit,
                       NavigationDirection direction, bool more)
    : impl_(std::make_unique<NavigationPosition>(std::make_shared<Record>(position), limit, direction, more)) {}

Navigation::Navigation(NavigationPositionTag, unsigned long limit, NavigationDirection direction, bool more)
    : impl_(std::make_unique<NavigationPosition>(nullptr, limit, direction, more)) {}

Navigation::Navigation(NavigationMultiRootTag, const RecordSet& roots)
    : impl_(std::make_unique<NavigationMultiRoot>(CheckedRoots(roots))) {}

Navigation::Navigation(const std::map<std::optional<std::wstring>, Navigation>& roots)
    : impl_(std::make_unique<NavigationMultiRoot>(root_sets::OfMap(roots, ftString, L"nav", ftNavigation))) {}

Navigation::Navigation(const std::map<std::optional<long long>, Navigation>& roots)
    : impl_(std::make_unique<NavigationMultiRoot>(root_sets::OfMap(roots, ftInt64, L"nav", ftNavigation))) {}

Navigation::Navigation(const std::map<ObjectId, Navigation>& roots)
    : impl_(std::make_unique<NavigationMultiRoot>(root_sets::OfMap(roots, ftObjectId, L"nav", ftNavigation))) {}

Navigation::Navigation(const Record& record) : Navigation(bl::GetNavigationParam(record)) {}

std::map<std::optional<std::wstring>, Navigation> Navigation::Roots() const {
  return root_sets::ToMap<std::optional<std::wstring>, Navigation>(RootsRecordSet(), L"nav", &root_sets::TextId);
}

std::map<std::optional<long long>, Navigation> Navigation::RootsInt64() const {
  return root_sets::ToMap<std::optional<long long>, Navigation>(
      RootsRecordSet(), L"nav", [](const IField& id) -> std::optional<long long> {
        if (id.IsNull()) return std::nullopt;
        return id.To<long long>();
      });
}

std::map<ObjectId, Navigation> Navigation::RootsObjectId() const {
  return root_sets::ToMap<ObjectId, Navigation>(RootsRecordSet(), L"nav",
                                                [](const IField& id) { return id.To<ObjectId>(); });
}

Navigation::Navigation(const Navigation& other) : impl_(other.impl_->Copy()) {}

Navigation& Navigation::operator=(const Navigation& other) {
  if (this != &other) impl_ = other.impl_->Copy();
  return *this;
}

Navigation::~Navigation() = default;

}  // namespace dbi
}  // namespace vuri
