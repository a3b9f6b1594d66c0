// The reserved metadata items of a record set: the path (read from a cursor,
// handed out as fresh cursors), the outcome record and the navigation
// result, and how copies of the set carry them.

#include "base/fields/value_types.h"  // first: see the header

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vuri
