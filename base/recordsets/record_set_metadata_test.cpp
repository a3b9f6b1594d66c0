// The reserved metadata items of a record set: the path (read from a cursor,
// handed out as fresh cursors), the outcome record and the navigation
// result, and how copies of the set carry them: each copy holds items of its
// own, whichever side changes them and however it does.

#include "base/fields/value_types.h"  // first: see the header

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/records/cursor.h"
#include "base/records/record_set.h"
#include "base/records/test_support.h"
#include "base/recordsets/navigation_result.h"

namespace vuri {
namespace {

using testing::Outcome;

RecordSet Numbers(long long count) {
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64, 0);
  RecordSet set(format, L"");
  for (long long i = 0; i < count; ++i) set.AddRow()[size_t{0}].Assign(i);
  return set;
}

long long Rows(const std::shared_ptr<ICursor>& cursor) {
  long long n = 0;
  while (cursor->Next()) ++n;
  return n;
}

TEST(RecordSetMetadata, ReservedItems) {
  RecordSet set = Numbers(2);
  // Nothing stored: the empty values, no items.
  EXPECT_FALSE(set.Path());
  EXPECT_FALSE(set.Outcome());
  EXPECT_EQ(set.NavResult().GetType(), dbi::nrNONE);
  set.SetOutcome(nullptr);
  EXPECT_EQ(Outcome([&] { set.MetadataItem(RecordSet::OUTCOME_KEY); }),
            L"Exception: Метаданные с ключом \"__OUTCOME__\" не заданы");

  // The path is read to its end; each call hands out a new cursor.
  set.SetPath(Numbers(3).Cursor());
  const auto first = set.Path();
  const auto second = set.Path();
  ASSERT_TRUE(first);
  EXPECT_NE(first, second);
  EXPECT_EQ(Rows(first), 3);
  EXPECT_EQ(Rows(second), 3);
  EXPECT_EQ(set.MetadataItem(RecordSet::PATH_KEY).Type(), ftRecordSet);

  // The outcome is shared with the caller.
  auto outcome = std::make_shared<Record>();
  outcome->AddInt64(L"code", 7);
  set.SetOutcome(outcome);
  EXPECT_EQ(set.Outcome(), outcome);
  EXPECT_EQ(set.MetadataItem(RecordSet::OUTCOME_KEY).Type(), ftRecord);

  set.SetNavResult(dbi::NavigationResult(120ul));
  EXPECT_EQ(set.NavResult().GetRecCount(), 120ul);
  set.SetNavResult(dbi::NavigationResult(true, false));
  EXPECT_TRUE(set.NavResult().HaveDataBefore());
  EXPECT_EQ(set.MetadataItem(RecordSet::NAV_RESULT_KEY).Type(), ftNavigationResult);
  EXPECT_EQ(set.Metadata().Count(), 3u);

  // A copy keeps every item.
  RecordSet copy(set);
  ASSERT_TRUE(copy.Outcome());
  EXPECT_EQ((*copy.Outcome())[L"code"].To<long long>(), 7);
  EXPECT_EQ(Rows(copy.Path()), 3);
  EXPECT_TRUE(copy.NavResult() == set.NavResult());

  // Null removes the path and the outcome; the copy keeps them.
  set.SetPath(nullptr);
  set.SetOutcome(nullptr);
  EXPECT_FALSE(set.Path());
  EXPECT_FALSE(set.Outcome());
  EXPECT_EQ(set.Metadata().Count(), 1u);
  EXPECT_TRUE(copy.Path());
}

// What a set's three reserved items hold, as one text.
std::wstring Items(const RecordSet& set) {
  const auto outcome = set.Outcome();
  const auto path = set.Path();
  const dbi::NavigationResult nav = set.NavResult();
  return L"outcome " + (outcome ? ToString(*outcome) : std::wstring(L"none")) + L", path " +
         (path ? std::to_wstring(Rows(path)) : std::wstring(L"none")) + L", nav " +
         (nav.GetType() == dbi::nrREC_COUNT ? std::to_wstring(nav.GetRecCount())
                                            : dbi::NavigationResultTypeName(nav.GetType()));
}

TEST(RecordSetMetadata, CopiesHoldItemsOfTheirOwn) {
  const struct {
    const char* name;
    std::function<std::shared_ptr<RecordSet>(const RecordSet&)> copy;
  } copies[] = {
      {"copy constructor", [](const RecordSet& s) { return std::shared_ptr<RecordSet>(new RecordSet(s)); }},
      {"copy assignment",
       [](const RecordSet& s) {
         auto c = std::make_shared<RecordSet>(Numbers(1));
         c->SetOutcome(std::make_shared<Record>());
         *c = s;
         return c;
       }},
      {"Clone", [](const RecordSet& s) { return s.Clone(); }},
  };
  const struct {
    const char* name;
    std::function<void(RecordSet&)> change;
  } changes[] = {
      // Through the record the set hands out: a const reader may do this.
      {"outcome record changed", [](RecordSet& s) { (*s.Outcome())[L"code"].Assign(99LL); }},
      {"outcome replaced",
       [](RecordSet& s) {
         auto outcome = std::make_shared<Record>();
         outcome->AddInt64(L"code", 8);
         s.SetOutcome(outcome);
       }},
      {"outcome removed", [](RecordSet& s) { s.SetOutcome(nullptr); }},
      {"path set changed",
       [](const RecordSet& s) {
         s.MetadataItem(RecordSet::PATH_KEY).Ref<std::shared_ptr<RecordSet>>()->AddRow()[size_t{0}].Assign(9LL);
       }},
      {"path replaced", [](RecordSet& s) { s.SetPath(Numbers(5).Cursor()); }},
      {"nav result replaced", [](RecordSet& s) { s.SetNavResult(dbi::NavigationResult(9ul)); }},
  };
  for (const auto& c : copies) {
    for (const auto& change : changes) {
      for (const bool change_copy : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", " + change.name + (change_copy ? ", on the copy" : ", on the source"));
        RecordSet source = Numbers(2);
        auto outcome = std::make_shared<Record>();
        outcome->AddInt64(L"code", 7);
        source.SetOutcome(outcome);
        source.SetPath(Numbers(3).Cursor());
        source.SetNavResult(dbi::NavigationResult(120ul));
        const std::wstring before = Items(source);
        ASSERT_EQ(before, L"outcome {code: 7}, path 3, nav 120");

        std::shared_ptr<RecordSet> copy = c.copy(source);
        EXPECT_EQ(Items(*copy), before);
        RecordSet& changed = change_copy ? *copy : source;
        const RecordSet& other = change_copy ? source : *copy;
        change.change(changed);
        EXPECT_NE(Items(changed), before);
        EXPECT_EQ(Items(other), before);
      }
    }
  }
}

}  // namespace
}  // namespace vuri
