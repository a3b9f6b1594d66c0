// Navigation requests, navigation results and the list-method parameters.

#include "base/fields/value_types.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/records/test_support.h"
#include "base/values/any_value.h"
#include "base/recordsets/navigation.h"
#include "base/recordsets/navigation_params.h"
#include "base/recordsets/navigation_result.h"

namespace vuri {
namespace {

using dbi::Navigation;
using dbi::NavigationResult;
using testing::Outcome;

std::wstring Unavailable(const wchar_t* property, const wchar_t* kind) {
  return std::wstring(L"Exception: Свойство ") + property + L" недоступно для навигации с типом " + kind;
}

TEST(Navigation, PropertiesOfEachKind) {
  const Navigation null;
  EXPECT_TRUE(null.IsNull());
  EXPECT_FALSE(null.IsNext());
  EXPECT_EQ(null.Limit(), 0u);
  EXPECT_EQ(null.RecsOnPage(), 0u);
  EXPECT_EQ(null.Page(), 0);
  EXPECT_EQ(Outcome([&] { null.Offset(); }), Unavailable(L"Offset", L"ntNULL"));

  Navigation page(20, 3, true);
  EXPECT_EQ(page.Offset(), 60);
  EXPECT_EQ(page.Limit(), 20u);
  page.SetPage(5);
  EXPECT_EQ(page.Offset(), 100);
  EXPECT_EQ(Outcome([&] { page.Position(); }), Unavailable(L"Position", L"ntPAGE"));

  const Navigation offset(dbi::NavigationOffsetTag(), -5, 10, false);
  EXPECT_EQ(offset.Offset(), -5);
  EXPECT_EQ(Outcome([&] { offset.RecsOnPage(); }), Unavailable(L"RecsOnPage", L"ntOFFSET"));

  Record key;
  key.AddInt64(L"id", 1);
  const Navigation position(dbi::NavigationPositionTag(), key, 5, dbi::noBEFORE, true);
  EXPECT_EQ(position.Order(), dbi::noBEFORE);
  EXPECT_EQ(position.Direction(), dbi::ndBACKWARD);
  EXPECT_EQ((*position.Position())[L"id"].To<long long>(), 1);
  const Navigation copy(position);
  EXPECT_TRUE(copy == position);
  EXPECT_FALSE(Navigation(dbi::NavigationPositionTag(), key, 5, dbi::noBEFORE, true) == position);
  EXPECT_FALSE(page == offset);
  EXPECT_EQ(null.ToString(), L"");
}

// The offset of a page navigation is the wrapping 32-bit product, never an
// overflow of signed arithmetic.
TEST(Navigation, PageOffsetWrapsAs32Bits) {
  struct Case {
    unsigned long per_page;
    int32_t page;
    int32_t offset;
  };
  const std::vector<Case> cases = {
      {25, 2, 50},
      {0x10000, 0x8000, INT32_MIN},
      {0x10000, 0x10000, 0},
      {0x1'0000'0003UL, 2, 6},
      {3, -1, -3},
      {100000, 100000, static_cast<int32_t>(10000000000ULL % 4294967296ULL)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Navigation(c.per_page, c.page, false).Offset(), c.offset) << c.per_page << " x " << c.page;
  }
}

TEST(Navigation, MultiRootNeedsIdAndNav) {
  auto no_nav = CreateRecordFormat();
  no_nav->Add(L"id", ftInt64, 0);
  EXPECT_EQ(Outcome([&] { Navigation(dbi::NavigationMultiRootTag(), RecordSet(no_nav, L"")); }),
            L"Exception: В множественной навигации не задано поле \"nav\"");
  auto text_nav = CreateRecordFormat();
  text_nav->Add(L"id", ftInt64, 0);
  text_nav->Add(L"nav", ftString, 0);
  EXPECT_NE(Outcome([&] { Navigation(dbi::NavigationMultiRootTag(), RecordSet(text_nav, L"")); }).find(L"\"nav\""),
            std::wstring::npos);
}

// Roots whose "nav" holds each root's "Навигация" record: the navigation
// reads them into a set whose last column "nav" holds the requests.
TEST(Navigation, MultiRootFromNavigationRecords) {
  auto format = CreateRecordFormat();
  format->Add(L"nav", ftRecord, 0);
  format->Add(L"id", ftInt64, 0);
  format->Add(L"note", ftString, 0);
  RecordSet roots(format, L"");
  const std::vector<Navigation> navigations = {Navigation(10, 0, true),
                                               Navigation(dbi::NavigationOffsetTag(), 5, 2, false)};
  for (size_t i = 0; i < navigations.size(); ++i) {
    Record& row = roots.AddRow();
    row[L"nav"].Assign(bl::CreateNavigationParam(navigations[i]));
    row[L"id"].Assign(static_cast<long long>(100 + i));
    row[L"note"].Assign(StringView(L"x"));
  }
  const Navigation multi(dbi::NavigationMultiRootTag(), roots);
  const RecordSet& read = multi.RootsRecordSet();
  ASSERT_EQ(read.Size(), 2u);
  ASSERT_EQ(read.Format()->Count(), 3u);
  EXPECT_EQ(read.Format()->TestName(L"nav"), 2u);
  EXPECT_EQ(read.Format()->TypeOf(2), ftNavigation);
  for (size_t i = 0; i < navigations.size(); ++i) {
    EXPECT_EQ(read.Row(i)[L"id"].To<long long>(), static_cast<long long>(100 + i));
    EXPECT_TRUE(read.Row(i)[L"nav"].Ref<Navigation>() == navigations[i]) << i;
    EXPECT_TRUE(read.Row(i)[L"note"].IsNull());
  }
  // A roots set already holding requests is taken as it is, rows shared.
  const Navigation again(dbi::NavigationMultiRootTag(), read);
  EXPECT_TRUE(again.RootsRecordSet().SharesRowsWith(read));
}

// The roots as records: "nav" becomes the last column, of type 20, each
// row the root's "Навигация" record; the multi-root constructor reads it
// back. Other kinds have no roots.
TEST(NavigationParams, MultiRootAsRecords) {
  const Navigation a(10, 1, true);
  const Navigation b(dbi::NavigationOffsetTag(), 3, 4, false);
  auto format = CreateRecordFormat();
  format->Add(L"nav", ftNavigation, 0);
  format->Add(L"id", ftString, 0);
  RecordSet roots(format, L"");
  const struct {
    const wchar_t* id;
    Navigation nav;
  } rows[] = {{L"k1", a}, {L"k0", b}};
  for (const auto& r : rows) {
    Record& row = roots.AddRow();
    row[L"id"].Assign(StringView(r.id));
    row[L"nav"].As<Navigation>().Set(r.nav);
  }
  const Navigation multi(dbi::NavigationMultiRootTag(), roots);
  const RecordSet records = bl::CreateMultiNavigationParam(multi);
  ASSERT_EQ(records.Format()->Count(), 2u);
  EXPECT_EQ(records.Format()->FieldName(0), L"id");
  EXPECT_EQ(records.Format()->FieldName(1), L"nav");
  EXPECT_EQ(records.Format()->TypeOf(1), ftRecord);
  ASSERT_EQ(records.Size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(records.Row(i)[L"id"].To<std::wstring>(), rows[i].id) << i;
    EXPECT_EQ(ToString(records.Row(i)[L"nav"].Ref<Record>()), ToString(bl::CreateNavigationParam(rows[i].nav))) << i;
  }
  const Navigation back(dbi::NavigationMultiRootTag(), records);
  EXPECT_TRUE(back.Roots() == multi.Roots());
  EXPECT_EQ(Outcome([&] { bl::CreateMultiNavigationParam(a); }), Unavailable(L"Roots", L"ntPAGE"));
  EXPECT_EQ(Outcome([] { bl::CreateMultiNavigationParam(Navigation()); }), Unavailable(L"Roots", L"ntNULL"));
}

// Roots built from maps and read back as maps, with NULL keys, repeated
// keys (the first row wins) and the property error of other kinds.
TEST(Navigation, RootsMaps) {
  const Navigation a(10, 1, true);
  const Navigation b(dbi::NavigationOffsetTag(), 3, 4, false);
  const std::map<std::optional<std::wstring>, Navigation> by_text = {{std::nullopt, a}, {L"k", b}};
  const Navigation text_roots(by_text);
  EXPECT_EQ(text_roots.Type(), dbi::ntMULTI_ROOT);
  EXPECT_EQ(text_roots.RootsRecordSet().Format()->TypeOf(0), ftString);
  EXPECT_TRUE(text_roots.RootsRecordSet().Row(0)[L"id"].IsNull());
  EXPECT_TRUE(text_roots.Roots() == by_text);

  const std::map<std::optional<long long>, Navigation> by_number = {{std::nullopt, b}, {-5, a}, {7, b}};
  const Navigation number_roots(by_number);
  EXPECT_EQ(number_roots.RootsRecordSet().Format()->TypeOf(0), ftInt64);
  EXPECT_TRUE(number_roots.RootsInt64() == by_number);
  const auto as_text = number_roots.Roots();
  ASSERT_EQ(as_text.size(), 3u);
  EXPECT_TRUE(as_text.at(std::wstring(L"-5")) == a);

  const std::map<ObjectId, Navigation> by_id = {{ObjectId(), a}};
  const Navigation id_roots(by_id);
  EXPECT_EQ(id_roots.RootsRecordSet().Format()->TypeOf(0), ftObjectId);
  EXPECT_TRUE(id_roots.RootsObjectId() == by_id);

  // A repeated key keeps its first row; a dynamic-value key gives its string.
  auto format = CreateRecordFormat();
  format->Add(L"id", ftAnyValue, 0);
  format->Add(L"nav", ftNavigation, 0);
  RecordSet roots(format, L"");
  const struct {
    AnyValue id;
    Navigation nav;
  } rows[] = {{AnyValue(std::wstring(L"s")), a}, {AnyValue(std::wstring(L"s")), b}, {AnyValue(2LL), b}};
  for (const auto& r : rows) {
    Record& row = roots.AddRow();
    row[L"id"].As<AnyValue>().Set(r.id);
    row[L"nav"].As<Navigation>().Set(r.nav);
  }
  const auto read = Navigation(dbi::NavigationMultiRootTag(), roots).Roots();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read.at(std::wstring(L"s")) == a);
  EXPECT_TRUE(read.at(std::wstring(L"2")) == b);

  EXPECT_EQ(Outcome([] { Navigation(5, 0, false).RootsInt64(); }), Unavailable(L"Roots", L"ntPAGE"));
}

TEST(NavigationResult, KindsAndChecks) {
  const NavigationResult none;
  EXPECT_EQ(none.GetType(), dbi::nrNONE);
  EXPECT_EQ(Outcome([&] { none.GetIsNext(); }),
            L"Exception: Чтение результата навигации неподходящего типа. Метод \"GetIsNext\" доступен только для "
            L"NavigationResult типа \"nrIS_NEXT\", а был вызван для типа \"nrNONE\"");
  const NavigationResult data(true, false);
  EXPECT_TRUE(data.HaveDataBefore());
  EXPECT_FALSE(data.HaveDataAfter());
  EXPECT_EQ(Outcome([&] { data.GetRecCount(); }),
            L"Exception: Чтение результата навигации неподходящего типа. Метод \"GetRecCount\" доступен только для "
            L"NavigationResult типа \"nrREC_COUNT\", а был вызван для типа \"nrHAVE_DATA\"");
  EXPECT_FALSE(NavigationResult(true) == NavigationResult(true, true));
  EXPECT_TRUE(NavigationResult(7UL) == NavigationResult(7UL));
  EXPECT_FALSE(NavigationResult(7UL) == NavigationResult(8UL));
  EXPECT_EQ(dbi::NavigationResultTypeName(9), L"Результат навигации типа 9");
  NavigationResult moved(NavigationResult(3UL));
  NavigationResult assigned;
  assigned = moved;
  EXPECT_EQ(assigned.GetRecCount(), 3u);
  EXPECT_EQ(assigned.ToString(), L"");
}

// One result per root: built from maps of each key kind, read back into
// them, and the errors of the wrong kind, a NULL and a mistyped cell.
TEST(NavigationResult, RootsMaps) {
  const NavigationResult more(true);
  const NavigationResult count(42UL);
  const NavigationResult around(false, true);

  const std::map<std::optional<std::wstring>, NavigationResult> by_text = {{std::nullopt, more}, {L"7", count}};
  const NavigationResult text_roots(by_text);
  ASSERT_EQ(text_roots.GetType(), dbi::nrMULTI_ROOT);
  const RecordSet& text_set = text_roots.RootsRecordSet();
  ASSERT_EQ(text_set.Size(), 2u);
  EXPECT_EQ(text_set.Format()->FieldName(0), L"id");
  EXPECT_EQ(text_set.Format()->TypeOf(0), ftString);
  EXPECT_EQ(text_set.Format()->FieldName(1), L"nav_result");
  EXPECT_EQ(text_set.Format()->TypeOf(1), ftNavigationResult);
  EXPECT_TRUE(text_set.KeyName().empty());
  EXPECT_TRUE(text_set.Row(0)[L"id"].IsNull());
  EXPECT_EQ(text_set.Row(1)[L"id"].To<std::wstring>(), L"7");
  EXPECT_TRUE(text_roots.Roots() == by_text);

  const std::map<std::optional<long long>, NavigationResult> by_number = {
      {std::nullopt, around}, {-5, more}, {LLONG_MAX, count}};
  const NavigationResult number_roots(by_number);
  EXPECT_EQ(number_roots.RootsRecordSet().Format()->TypeOf(0), ftInt64);
  EXPECT_TRUE(number_roots.RootsInt64() == by_number);
  const auto number_as_text = number_roots.Roots();
  ASSERT_EQ(number_as_text.size(), 3u);
  EXPECT_TRUE(number_as_text.at(std::wstring(L"-5")) == more);

  const std::map<ObjectId, NavigationResult> by_id = {{ObjectId(), more}, {ObjectId(3), count}, {ObjectId(9), around}};
  const NavigationResult id_roots(by_id);
  EXPECT_EQ(id_roots.RootsRecordSet().Format()->TypeOf(0), ftObjectId);
  EXPECT_TRUE(id_roots.RootsObjectId() == by_id);
  // Object identifiers read as integers give their number.
  const auto id_as_number = id_roots.RootsInt64();
  ASSERT_EQ(id_as_number.size(), 3u);
  EXPECT_TRUE(id_as_number.at(9) == around);

  // Copies and results over equal roots compare equal; other roots do not.
  const NavigationResult copy = text_roots;
  EXPECT_TRUE(copy == text_roots);
  EXPECT_TRUE(NavigationResult(by_text) == text_roots);
  EXPECT_FALSE(NavigationResult(std::map<std::optional<std::wstring>, NavigationResult>{{L"7", count}}) ==
               text_roots);

  // A roots set of its own: a repeated key keeps its first row, and the
  // result is a copy that later changes of the set do not reach.
  auto format = CreateRecordFormat();
  format->Add(L"id", ftInt64, 0);
  format->Add(L"nav_result", ftNavigationResult, 0);
  RecordSet roots(format, L"");
  for (const auto& r : {std::make_pair(1LL, more), std::make_pair(1LL, count), std::make_pair(2LL, around)}) {
    Record& row = roots.AddRow();
    row[L"id"].Assign(r.first);
    row[L"nav_result"].As<NavigationResult>().Set(r.second);
  }
  const NavigationResult from_set(roots);
  roots.AddRow()[L"id"].Assign(3LL);
  const auto read = from_set.RootsInt64();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read.at(1) == more);
  EXPECT_TRUE(read.at(2) == around);

  // A root without a result, and a result column of another type.
  EXPECT_EQ(Outcome([&] { NavigationResult(roots).RootsInt64(); }),
            L"FieldReadNull: Ошибка! Произошла попытка доступа к данным поля содержащего неопределённое либо "
            L"NULL-значение! Поле: \"nav_result\" содержит NULL либо не инициализировано!");
  auto mistyped_format = CreateRecordFormat();
  mistyped_format->Add(L"id", ftString, 0);
  mistyped_format->Add(L"nav_result", ftInt64, 0);
  RecordSet mistyped(mistyped_format, L"");
  mistyped.AddRow()[L"nav_result"].Assign(1LL);
  const std::wstring mistyped_outcome = Outcome([&] { NavigationResult(mistyped).Roots(); });
  const std::wstring mistyped_start = L"FieldTypeMismatch: Ошибка! Поле \"nav_result\" имеет тип число целое 64 бит";
  EXPECT_EQ(mistyped_outcome.substr(0, mistyped_start.size()), mistyped_start);

  // The maps of any other kind: the kind-check error naming each accessor.
  const struct {
    const wchar_t* accessor;
    std::function<void(const NavigationResult&)> read;
  } accessors[] = {
      {L"Roots", [](const NavigationResult& r) { r.Roots(); }},
      {L"RootsInt64", [](const NavigationResult& r) { r.RootsInt64(); }},
      {L"RootsObjectId", [](const NavigationResult& r) { r.RootsObjectId(); }},
      {L"RootsRecordSet", [](const NavigationResult& r) { r.RootsRecordSet(); }},
  };
  for (const auto& a : accessors) {
    EXPECT_EQ(Outcome([&] { a.read(count); }),
              std::wstring(L"Exception: Чтение результата навигации неподходящего типа. Метод \"") + a.accessor +
                  L"\" доступен только для NavigationResult типа \"nrMULTI_ROOT\", а был вызван для типа "
                  L"\"nrREC_COUNT\"");
  }
}

// The navigation record of list methods, read and written back.
TEST(NavigationParams, ReadingTheNavigationRecord) {
  struct Case {
    const char* name;
    std::function<void(Record&)> fill;
    std::wstring outcome;
    std::function<void(const Navigation&)> check;
  };
  const std::wstring limit_positive =
      L"Exception: Атрибут записи \"Навигация\" \"Limit\", который отвечает за количество запрашиваемых записей, "
      L"должен быть положительным!";
  const std::wstring page_size =
      L"Exception: Не найден обязательный атрибут записи  \"Навигация\" \"РазмерСтраницы\", который отвечает за "
      L"количество записей на странице и должен быть неотрицательным!";
  const std::vector<Case> cases = {
      {"page", [](Record& r) { r.AddInt64(L"Страница", 2); r.AddInt64(L"РазмерСтраницы", 25); }, L"ok",
       [](const Navigation& n) {
         EXPECT_EQ(n.Type(), dbi::ntPAGE);
         EXPECT_EQ(n.Offset(), 50);
         EXPECT_TRUE(n.IsNext());
       }},
      {"negative page size", [](Record& r) { r.AddInt64(L"Страница", 2); r.AddInt64(L"РазмерСтраницы", -1); },
       page_size, nullptr},
      {"no page size", [](Record& r) { r.AddInt64(L"Страница", 2); }, page_size, nullptr},
      {"zero limit", [](Record& r) { r.AddInt64(L"Offset", 10); r.AddInt64(L"Limit", 0); }, limit_positive, nullptr},
      {"offset",
       [](Record& r) {
         r.AddInt64(L"Offset", 10);
         r.AddInt64(L"Limit", 4);
         r.AddBoolean(L"HasMore", false);
       },
       L"ok",
       [](const Navigation& n) {
         EXPECT_EQ(n.Offset(), 10);
         EXPECT_EQ(n.Limit(), 4u);
         EXPECT_FALSE(n.IsNext());
       }},
      {"empty record", [](Record&) {},
       L"Exception: Не найден обязательный атрибут записи \"Навигация\" \"Страница\", который отвечает за номер "
       L"выводимой страницы!",
       nullptr},
  };
  for (const Case& c : cases) {
    Record r;
    c.fill(r);
    Navigation n;
    EXPECT_EQ(Outcome([&] { n = bl::GetNavigationParam(r); }), c.outcome) << c.name;
    if (c.check) c.check(n);
  }
}

TEST(NavigationParams, RoundTripsThroughTheRecord) {
  const std::vector<Navigation> navigations = {
      Navigation(25, 2, true),
      Navigation(0, 0, false),
      Navigation(dbi::NavigationOffsetTag(), 10, 3, true),
      Navigation(dbi::NavigationOffsetTag(), -7, 1, false),
  };
  for (const Navigation& n : navigations) {
    const Record r = bl::CreateNavigationParam(n);
    EXPECT_TRUE(bl::GetNavigationParam(r) == n) << ToString(r);
    EXPECT_TRUE(Navigation(r) == n) << "built from the record: " << ToString(r);
  }
  EXPECT_EQ(Outcome([] { Navigation{Record()}; }),
            L"Exception: Не найден обязательный атрибут записи \"Навигация\" \"Страница\", который отвечает за "
            L"номер выводимой страницы!");
  EXPECT_EQ(ToString(bl::CreateNavigationParam(Navigation(25, 2, true))),
            L"{РазмерСтраницы: 25, Страница: 2, ЕстьЕще: true}");
  EXPECT_EQ(Outcome([] { bl::CreateNavigationParam(Navigation()); }),
            L"Exception: Сериализация неподдерживаемого типа навигации: 3");
}

// A position record travels in the "Position" record field, both ways; an
// empty one is refused.
TEST(NavigationParams, PositionRecord) {
  Record key;
  key.AddInt64(L"id", 17);
  key.AddString(L"name", L"b");
  for (const auto order : {dbi::noAFTER, dbi::noBEFORE, dbi::noBOTH}) {
    const Navigation n(dbi::NavigationPositionTag(), key, 6, order, false);
    const Record r = bl::CreateNavigationParam(n);
    ASSERT_TRUE(r[L"Position"].IsNotNull());
    EXPECT_EQ(ToString(r[L"Position"].Ref<Record>()), L"{id: 17, name: \"b\"}");
    const Navigation back = bl::GetNavigationParam(r);
    EXPECT_EQ(back.Type(), dbi::ntPOSITION);
    EXPECT_EQ(back.Order(), order);
    EXPECT_EQ(back.Limit(), 6u);
    EXPECT_FALSE(back.IsNext());
    ASSERT_TRUE(back.Position());
    EXPECT_TRUE(*back.Position() == key);
  }
  // Without a position record the field stays NULL and reads back as none.
  const Record none = bl::CreateNavigationParam(Navigation(dbi::NavigationPositionTag(), 3, dbi::noAFTER, true));
  EXPECT_TRUE(none[L"Position"].IsNull());
  EXPECT_FALSE(bl::GetNavigationParam(none).Position());

  Record empty_key = bl::CreateNavigationParam(Navigation(dbi::NavigationPositionTag(), 3, dbi::noAFTER, true));
  empty_key[L"Position"].Assign(Record());
  EXPECT_EQ(Outcome([&] { bl::GetNavigationParam(empty_key); }),
            L"Exception: В поле \"Position\" должен быть указан непустой список ключевых полей!");
}

// Limit and offset of a query; refused inputs leave both outputs untouched.
TEST(NavigationParams, CalcLimitOffset) {
  struct Case {
    const char* name;
    Navigation navigation;
    unsigned long total;
    std::wstring outcome;
    unsigned long limit, offset;
  };
  const unsigned long kUntouched = 777;
  const std::vector<Case> cases = {
      {"page", Navigation(10, 2, false), 0, L"ok", 10, 20},
      {"page with more", Navigation(10, 2, true), 0, L"ok", 11, 20},
      {"last page, remainder", Navigation(10, -1, false), 35, L"ok", 10, 30},
      {"last page, exact", Navigation(10, -1, true), 30, L"ok", 11, 20},
      {"last page, one record", Navigation(10, -1, false), 1, L"ok", 10, 0},
      {"large page in 64 bits", Navigation(1000000, 100000, false), 0, L"ok", 1000000, 100000000000UL},
      {"last page, 0 per page", Navigation(0, -1, false), 35,
       L"Exception: Последняя страница не определена: 0 записей на странице, всего записей 35", kUntouched,
       kUntouched},
      {"last page, no records", Navigation(10, -1, false), 0,
       L"Exception: Последняя страница не определена: 10 записей на странице, всего записей 0", kUntouched,
       kUntouched},
      {"page below -1", Navigation(10, -2, false), 100, L"Exception: Неверный номер страницы навигации: -2",
       kUntouched, kUntouched},
      {"offset", Navigation(dbi::NavigationOffsetTag(), 5, 10, true), 0, L"ok", 11, 5},
      {"offset from the end", Navigation(dbi::NavigationOffsetTag(), -10, 10, true), 25, L"ok", 11, 14},
      {"offset before the start", Navigation(dbi::NavigationOffsetTag(), -10, 10, true), 5, L"ok", 5, 0},
      {"offset far before the start", Navigation(dbi::NavigationOffsetTag(), -100, 10, false), 5, L"ok", 0, 0},
      {"offset from the end of a huge total", Navigation(dbi::NavigationOffsetTag(), -10, 10, false), 5000000000UL,
       L"ok", 10, 4999999990UL},
      {"most negative offset", Navigation(dbi::NavigationOffsetTag(), INT32_MIN, 10, true), 3, L"ok", 0, 0},
      {"position", Navigation(dbi::NavigationPositionTag(), 8, dbi::noAFTER, true), 100, L"ok", 9, 0},
      {"null", Navigation(), 10, L"Exception: При построении запроса передана пустая навигация!", kUntouched,
       kUntouched},
  };
  for (const Case& c : cases) {
    unsigned long limit = kUntouched;
    unsigned long offset = kUntouched;
    EXPECT_EQ(Outcome([&] { bl::CalcLimitOffset(c.navigation, limit, offset, c.total); }), c.outcome) << c.name;
    EXPECT_EQ(limit, c.limit) << c.name;
    EXPECT_EQ(offset, c.offset) << c.name;
  }
}

TEST(NavigationParams, SortingList) {
  auto format = CreateRecordFormat();
  format->Add(L"n", ftString, 0);
  format->Add(L"o", ftBool, 0);
  format->Add(L"l", ftBool, 0);
  RecordSet sorting(format, L"");
  Record& row = sorting.AddRow();
  row[L"n"].Assign(StringView(L"Name"));
  row[L"o"].Assign(true);
  row[L"l"].Assign(false);
  std::vector<dbi::ColumnSortParameters> list;
  bl::LoadUsersSortingList(RecordSet(format, L""), list);
  EXPECT_TRUE(list.empty());
  bl::LoadUsersSortingList(sorting, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].n, L"Name");
  EXPECT_EQ(list[0].o, 1);
  EXPECT_EQ(list[0].l, 0);
}

}  // namespace
}  // namespace vuri
