// Fields holding paging requests (type 53) and paging results (type 59):
// the empty text and stream forms, text input resetting to the default
// value, equality, the refused order, and a paging field assigned a
// "Навигация" record.

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/fields/field_factory.h"
#include "base/records/field.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/records/test_support.h"
#include "base/recordsets/navigation.h"
#include "base/recordsets/navigation_params.h"
#include "base/recordsets/navigation_result.h"

namespace vuri {
namespace {

using testing::Outcome;

std::unique_ptr<IField> NavigationField(const dbi::Navigation& value) {
  auto field = CreateField(ftNavigation, false);
  field->As<dbi::Navigation>().Set(value);
  return field;
}

std::unique_ptr<IField> ResultField(const dbi::NavigationResult& value) {
  auto field = CreateField(ftNavigationResult, false);
  field->As<dbi::NavigationResult>().Set(value);
  return field;
}

TEST(NavigationValues, TextStreamsAndOrder) {
  const dbi::Navigation page(20, 3, true);
  const dbi::NavigationResult count(42ul);
  struct Case {
    const char* name;
    std::function<std::unique_ptr<IField>()> readable;
    std::function<std::unique_ptr<IField>()> other;
    std::function<bool(IField&)> is_default;
    FieldType type;
  };
  const Case cases[] = {
      {"request", [&] { return NavigationField(page); },
       [] { return NavigationField(dbi::Navigation(20, 4, true)); },
       [](IField& f) { return f.Ref<dbi::Navigation>() == dbi::Navigation(); }, ftNavigation},
      {"result", [&] { return ResultField(count); }, [] { return ResultField(dbi::NavigationResult(true)); },
       [](IField& f) { return f.Ref<dbi::NavigationResult>() == dbi::NavigationResult(); }, ftNavigationResult},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = c.readable();
    auto null_field = CreateField(c.type, false);
    EXPECT_EQ(field->ToString(), L"");
    EXPECT_EQ(null_field->ToString(), L"null");

    std::ostringstream out("x", std::ios::ate);
    EXPECT_EQ(field->WriteTo(out), 0);
    EXPECT_EQ(out.str(), "x");
    EXPECT_EQ(Outcome([&] { null_field->WriteTo(out); }), L"FieldReadNull: Чтение значения из пустого поля!");
    EXPECT_EQ(Outcome([&] { field->Data()->IsLess(*c.readable()->Data()); }),
              L"Exception: No comparison supported for this field type");

    // Equal and different values.
    EXPECT_TRUE(field->Data()->IsEqual(*c.readable()->Data()));
    EXPECT_FALSE(field->Data()->IsEqual(*c.other()->Data()));
    EXPECT_FALSE(c.is_default(*field));

    // Any text but "null" resets to the default value and marks the change.
    field->SetChanged(false);
    field->Data()->FromString(StringView(L"whatever"));
    EXPECT_TRUE(field->IsChanged());
    EXPECT_TRUE(field->ContainsValue());
    EXPECT_TRUE(c.is_default(*field));
    field->Data()->FromString(StringView(L"null"));
    EXPECT_TRUE(field->IsNull());

    // The byte stream reads nothing: a null field becomes the default value.
    std::istringstream in("ignored");
    null_field->ReadFrom(in);
    EXPECT_TRUE(null_field->ContainsValue());
    EXPECT_TRUE(null_field->IsChanged());
    EXPECT_TRUE(c.is_default(*null_field));
    EXPECT_EQ(in.tellg(), 0);

    // Copies of a record keep their own value.
    Record record;
    record.AppendField(L"v", c.type, 0);
    record[L"v"].Data()->Assign(*c.readable()->Data());
    Record copy(record);
    EXPECT_TRUE(copy[L"v"].Data()->IsEqual(*c.readable()->Data()));
    record[L"v"].Data()->FromString(StringView(L"reset"));
    EXPECT_TRUE(copy[L"v"].Data()->IsEqual(*c.readable()->Data()));
  }
  EXPECT_EQ(ResultField(count)->Ref<dbi::NavigationResult>().GetRecCount(), 42ul);
  EXPECT_EQ(NavigationField(page)->Ref<dbi::Navigation>().Page(), 3);
}

TEST(NavigationValues, RecordIntoPagingField) {
  Record by_hand;
  by_hand.AddInt64(L"Страница", 4);
  by_hand.AddInt64(L"РазмерСтраницы", 25);
  const struct {
    const char* name;
    Record record;
    dbi::Navigation expected;
  } cases[] = {
      {"page", bl::CreateNavigationParam(dbi::Navigation(10, 2, true)), dbi::Navigation(10, 2, true)},
      {"offset", bl::CreateNavigationParam(dbi::Navigation(dbi::NavigationOffsetTag(), 7, 5, false)),
       dbi::Navigation(dbi::NavigationOffsetTag(), 7, 5, false)},
      {"page by hand", by_hand, dbi::Navigation(25, 4, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = CreateField(ftNavigation, false);
    field->Assign(c.record);
    EXPECT_TRUE(field->Ref<dbi::Navigation>() == c.expected);
    EXPECT_TRUE(field->IsChanged());

    auto from_pointer = CreateField(ftNavigation, false);
    from_pointer->Assign(std::make_shared<Record>(c.record));
    EXPECT_TRUE(from_pointer->Ref<dbi::Navigation>() == c.expected);
  }
  // An empty pointer assigns NULL; other fields still take the record.
  auto field = NavigationField(dbi::Navigation(10, 2, true));
  field->Assign(std::shared_ptr<Record>());
  EXPECT_TRUE(field->IsNull());
  auto record_field = CreateField(ftRecord, false);
  record_field->Assign(by_hand);
  EXPECT_EQ(record_field->Ref<Record>()[L"Страница"].To<long long>(), 4);
  EXPECT_EQ(Outcome([&] { CreateField(ftRecordSet)->Assign(by_hand); }).substr(0, 17), L"FieldTypeMismatch");
}

}  // namespace
}  // namespace vuri
