#include "base/fields/value_types.h"

#include "base/recordsets/navigation_result.h"

#include <utility>

#include <boost/variant.hpp>

#include "base/codecs/throw_helpers.h"
#include "base/recordsets/roots_maps.h"
#include "base/strings/format.h"

namespace vuri {
namespace dbi {

struct NavigationResult::Impl {
  NavigationResultType type;
  boost::variant<bool, unsigned long, std::pair<bool, bool>, RecordSet> value;
};

std::wstring NavigationResultTypeName(int32_t type) {
  switch (type) {
    case nrNONE: return L"nrNONE";
    case nrIS_NEXT: return L"nrIS_NEXT";
    case nrREC_COUNT: return L"nrREC_COUNT";
    case nrHAVE_DATA: return L"nrHAVE_DATA";
    case nrMULTI_ROOT: return L"nrMULTI_ROOT";
    default: return vuri::Format(L"Результат навигации типа %1%", type);
  }
}

NavigationResult::NavigationResult() : impl_(new Impl{nrNONE, false}) {}
NavigationResult::NavigationResult(bool is_next) : impl_(new Impl{nrIS_NEXT, is_next}) {}
NavigationResult::NavigationResult(bool before, bool after)
    : impl_(new Impl{nrHAVE_DATA, std::make_pair(before, after)}) {}
NavigationResult::NavigationResult(unsigned long rec_count) : impl_(new Impl{nrREC_COUNT, rec_count}) {}
NavigationResult::NavigationResult(const RecordSet& roots) : impl_(new Impl{nrMULTI_ROOT, roots}) {}
NavigationResult::NavigationResult(RecordSet&& roots) : impl_(new Impl{nrMULTI_ROOT, RecordSet(roots)}) {}
NavigationResult::NavigationResult(const std::map<std::optional<std::wstring>, NavigationResult>& roots)
    : NavigationResult(root_sets::OfMap(roots, ftString, L"nav_result", ftNavigationResult)) {}
NavigationResult::NavigationResult(const std::map<std::optional<long long>, NavigationResult>& roots)
    : NavigationResult(root_sets::OfMap(roots, ftInt64, L"nav_result", ftNavigationResult)) {}
NavigationResult::NavigationResult(const std::map<ObjectId, NavigationResult>& roots)
    : NavigationResult(root_sets::OfMap(roots, ftObjectId, L"nav_result", ftNavigationResult)) {}
NavigationResult::NavigationResult(const NavigationResult& other) : impl_(new Impl(*other.impl_)) {}
NavigationResult::NavigationResult(NavigationResult&& other) noexcept = default;

NavigationResult& NavigationResult::operator=(const NavigationResult& other) {
  if (this != &other) impl_.reset(new Impl(*other.impl_));
  return *this;
}

NavigationResult& NavigationResult::operator=(NavigationResult&& other) noexcept = default;
NavigationResult::~NavigationResult() = default;

void NavigationResult::Need(NavigationResultType type, const wchar_t* accessor) const {
  if (impl_->type == type) return;
  detail::ThrowFormattedError(L"Чтение результата навигации неподходящего типа. Метод \"%1%\" доступен только для "
                              L"NavigationResult типа \"%2%\", а был вызван для типа \"%3%\"",
                              std::wstring(accessor), NavigationResultTypeName(type),
                              NavigationResultTypeName(impl_->type));
}

NavigationResultType NavigationResult::GetType() const { return impl_->type; }

bool NavigationResult::GetIsNext() const {
  Need(nrIS_NEXT, L"GetIsNext");
  return boost::get<bool>(impl_->value);
}

bool NavigationResult::HaveDataBefore() const {
  Need(nrHAVE_DATA, L"HaveDataBefore");
  return boost::get<std::pair<bool, bool>>(impl_->value).first;
}

bool NavigationResult::HaveDataAfter() const {
  Need(nrHAVE_DATA, L"HaveDataAfter");
  return boost::get<std::pair<bool, bool>>(impl_->value).second;
}

unsigned long NavigationResult::GetRecCount() const {
  Need(nrREC_COUNT, L"GetRecCount");
  return boost::get<unsigned long>(impl_->value);
}

const RecordSet& NavigationResult::RootsRecordSet() const {
  Need(nrMULTI_ROOT, L"RootsRecordSet");
  return boost::get<RecordSet>(impl_->value);
}

std::map<std::optional<std::wstring>, NavigationResult> NavigationResult::Roots() const {
  Need(nrMULTI_ROOT, L"Roots");
  return root_sets::ToMap<std::optional<std::wstring>, NavigationResult>(boost::get<RecordSet>(impl_->value),
                                                                         L"nav_result", &root_sets::TextId);
}

std::map<std::optional<long long>, NavigationResult> NavigationResult::RootsInt64() const {
  Need(nrMULTI_ROOT, L"RootsInt64");
  return root_sets::ToMap<std::optional<long long>, NavigationResult>(
      boost::get<RecordSet>(impl_->value), L"nav_result", [](const IField& id) -> std::optional<long long> {
        const boost::optional<long long> key = id.ParentId();
        if (!key) return std::nullopt;
        return *key;
      });
}

std::map<ObjectId, NavigationResult> NavigationResult::RootsObjectId() const {
  Need(nrMULTI_ROOT, L"RootsObjectId");
  return root_sets::ToMap<ObjectId, NavigationResult>(boost::get<RecordSet>(impl_->value), L"nav_result",
                                                      [](const IField& id) { return id.To<ObjectId>(); });
}

bool NavigationResult::operator==(const NavigationResult& other) const {
  return impl_->type == other.impl_->type && impl_->value.which() == other.impl_->value.which() &&
         impl_->value == other.impl_->value;
}

}  // namespace dbi
}  // namespace vuri
