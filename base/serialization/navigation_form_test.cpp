#include "base/serialization/navigation_form.h"

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/utf8_basic.h"
#include "base/fields/field_values.h"
#include "base/records/record.h"
#include "base/serialization/fake_json_object.h"
#include "base/strings/destringify.h"

namespace vuri {
namespace {

using dbi::NavigationResult;
using testing::JsonObjectReader;
using testing::JsonObjectWriter;
using testing::ReadJson;
using testing::Utf8;
using testing::WriteJson;

// Roots with the column "id" only: no root has a result of its own.
dbi::NavigationResult MultiRoot(size_t roots) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"id", ftInt64, 0);
  RecordSet set(std::shared_ptr<const RecordFormat>(format), L"");
  for (size_t i = 0; i < roots; ++i) set.AddRow()[size_t{0}].Assign(static_cast<long long>(i + 10));
  return NavigationResult(std::move(set));
}

TEST(NavigationFormTest, ResultsReadBackAsWritten) {
  const struct {
    const char* name;
    NavigationResult value;
    const char* json;
  } cases[] = {
      {"none", NavigationResult(), "null"},
      {"is next", NavigationResult(true), "true"},
      {"is not next", NavigationResult(false), "false"},
      {"record count", NavigationResult(18446744073709551615ul), "18446744073709551615"},
      {"have data", NavigationResult(true, false), R"({"before":true,"after":false})"},
  };
  for (const auto& c : cases) {
    const std::string json = WriteJson(c.value);
    if (c.json != nullptr) {
      EXPECT_EQ(c.json, json) << c.name;
    }
    // A result read over a different one is replaced whole.
    const NavigationResult read = ReadJson(json, NavigationResult(true));
    EXPECT_TRUE(read == c.value) << c.name << " " << json;
  }
  // A root without a result is null in its row.
  const std::string multi = WriteJson(MultiRoot(2));
  EXPECT_NE(std::string::npos, multi.find(R"("d":[[10,null],[11,null]])")) << multi;
  EXPECT_NE(std::string::npos, multi.find(Utf8(LR"({"n":"nav_result","t":"JSON-объект"})"))) << multi;
  EXPECT_NE(std::string::npos, multi.find(Utf8(LR"({"n":"nav_result","t":"JSON-объект"})"))) << multi;
}

// Roots "id" (integer) and "nav_result" (navigation result), one row per
// given result, ids from 1.
NavigationResult RootsWith(const std::vector<NavigationResult>& results) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"id", ftInt64, 0);
  format->Add(L"nav_result", ftNavigationResult, 0);
  RecordSet set(std::shared_ptr<const RecordFormat>(format), L"");
  long long id = 1;
  for (const auto& result : results) {
    Record& row = set.AddRow();
    row[size_t{0}].Assign(id++);
    row[size_t{1}].As<NavigationResult>().Set(result);
  }
  return NavigationResult(std::move(set));
}

// Each root's own result goes into its row as a dynamic value and reads back
// as the same result, "none" included.
TEST(NavigationFormTest, MultiRootResultsPerRoot) {
  const struct {
    const char* name;
    NavigationResult nested;
    std::vector<const char*> cell;  // fragments of the written row
  } cases[] = {
      {"none", NavigationResult(), {"[[1,null]]"}},
      {"is next", NavigationResult(true), {"[[1,true]]"}},
      {"is not next", NavigationResult(false), {"[[1,false]]"}},
      {"record count", NavigationResult(9223372036854775807ul), {"[[1,9223372036854775807]]"}},
      {"have data", NavigationResult(false, true), {"[[1,{", R"("before":false)", R"("after":true)"}},
  };
  std::vector<NavigationResult> all;
  for (const auto& c : cases) {
    const NavigationResult value = RootsWith({c.nested});
    const std::string json = WriteJson(value);
    for (const char* fragment : c.cell) EXPECT_NE(std::string::npos, json.find(fragment)) << c.name << " " << json;
    const NavigationResult read = ReadJson(json, NavigationResult(true));
    ASSERT_EQ(dbi::nrMULTI_ROOT, read.GetType()) << c.name;
    const RecordSet& roots = read.RootsRecordSet();
    ASSERT_EQ(1u, roots.Size()) << c.name;
    EXPECT_EQ(ftNavigationResult, roots[0][StringView(L"nav_result")].Type()) << c.name;
    EXPECT_TRUE(roots[0][StringView(L"nav_result")].Ref<NavigationResult>() == c.nested) << c.name << " " << json;
    EXPECT_TRUE(read == value) << c.name << " " << json;
    all.push_back(c.nested);
  }
  // All kinds side by side, at every protocol version.
  const NavigationResult mixed = RootsWith(all);
  for (int version = 1; version <= 6; ++version) {
    const std::string json = WriteJson(mixed, version);
    EXPECT_TRUE(ReadJson(json, NavigationResult(), version) == mixed) << version << " " << json;
  }
  // A roots column without results reads back with a "none" result per root.
  const NavigationResult bare = ReadJson(WriteJson(MultiRoot(2)), NavigationResult());
  ASSERT_EQ(2u, bare.RootsRecordSet().Size());
  for (const Record& root : bare.RootsRecordSet()) {
    EXPECT_EQ(dbi::nrNONE, root[StringView(L"nav_result")].Ref<NavigationResult>().GetType());
  }
}

TEST(NavigationFormTest, ResultErrors) {
  EXPECT_EQ(42u, ReadJson("\"42\"", NavigationResult()).GetRecCount());
  EXPECT_THROW(ReadJson("\"True\"", NavigationResult()), DeStringifyError);
  try {
    ReadJson("[]", NavigationResult());
    ADD_FAILURE() << "an array was read";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Неожиданный тип объекта сериализации при чтении результата навигации", e.ErrorMessage());
  }
  // The same count at the top level is an unsigned integer.
  EXPECT_EQ("9223372036854775808", WriteJson(NavigationResult(1ul << 63)));
  // A roots cell of another type holding a value is no nested result.
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"id", ftInt64, 0);
  format->Add(L"nav_result", ftInt64, 0);
  RecordSet roots(std::shared_ptr<const RecordFormat>(format), L"");
  Record& root = roots.AddRow();
  root[size_t{0}].Assign(1ll);
  root[size_t{1}].Assign(5ll);
  try {
    WriteJson(NavigationResult(roots));
    ADD_FAILURE() << "an integer cell was taken as a nested result";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Некорректный тип вложенного результата навигации", e.ErrorMessage());
  }
  // A nested multi-root result has no form; a nested count must fit the
  // signed integer of a dynamic value.
  const struct {
    const char* name;
    NavigationResult nested;
    const wchar_t* message;
  } refused[] = {
      {"nested roots", RootsWith({NavigationResult(true)}), L"Некорректный тип вложенного результата навигации"},
      {"count 2^63", NavigationResult(1ul << 63), L"Выход за пределы допустимых значений!"},
  };
  for (const auto& c : refused) {
    try {
      WriteJson(RootsWith({NavigationResult(true), c.nested}));
      ADD_FAILURE() << c.name << " was written";
    } catch (const Exception& e) {
      EXPECT_EQ(c.message, e.ErrorMessage()) << c.name;
    }
  }
  // A nested value of another kind is refused on reading.
  const std::string text = Utf8(
      LR"({"s":[{"n":"id","t":"Число целое"},{"n":"nav_result","t":"JSON-объект"}],"d":[[1,[1,2]]]})");
  const NavigationResult before(true);
  NavigationResult target(before);
  try {
    JsonObjectReader reader(text, 6);
    Serialization<NavigationResult>::Read(reader, target);
    ADD_FAILURE() << "an array was taken as a nested result";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Некорректный тип вложенного результата навигации", e.ErrorMessage());
  }
  EXPECT_TRUE(before == target);
}

TEST(NavigationFormTest, NavigationRequests) {
  const struct {
    const char* name;
    dbi::Navigation value;
  } cases[] = {
      {"null", dbi::Navigation()},
      {"page", dbi::Navigation(25, 2, true)},
      {"offset", dbi::Navigation(dbi::NavigationOffsetTag(), 40, 10, false)},
      {"position", dbi::Navigation(dbi::NavigationPositionTag(), 5, dbi::noBEFORE, true)},
  };
  for (int version = 1; version <= 6; ++version) {
    for (const auto& c : cases) {
      const std::string json = WriteJson(c.value, version);
      const dbi::Navigation read = ReadJson(json, dbi::Navigation(dbi::NavigationOffsetTag(), 1, 1, true), version);
      EXPECT_TRUE(read == c.value) << c.name << " at " << version << ": " << json;
    }
  }
  // Multi-root: "nav" travels as each root's "Навигация" record and reads
  // back as the same roots (the record-set type name needs version 3).
  const std::map<std::optional<long long>, dbi::Navigation> by_root = {
      {1, dbi::Navigation(25, 2, true)}, {2, dbi::Navigation(dbi::NavigationOffsetTag(), 40, 10, false)}};
  const std::string multi = WriteJson(dbi::Navigation(by_root));
  EXPECT_NE(std::string::npos, multi.find(Utf8(LR"({"n":"nav","t":"Запись")"))) << multi;
  EXPECT_NE(std::string::npos, multi.find(Utf8(L"РазмерСтраницы"))) << multi;
  const dbi::Navigation multi_read = ReadJson(multi, dbi::Navigation());
  ASSERT_EQ(dbi::ntMULTI_ROOT, multi_read.Type()) << multi;
  EXPECT_TRUE(multi_read.RootsInt64() == by_root) << multi;

  EXPECT_EQ("null", WriteJson(dbi::Navigation()));
  const std::string page = WriteJson(dbi::Navigation(25, 2, true));
  for (const wchar_t* name : {L"РазмерСтраницы", L"Страница", L"ЕстьЕще"}) {
    EXPECT_NE(std::string::npos, page.find(Utf8(std::wstring(L"\"n\":\"") + name + L"\""))) << page;
  }
  EXPECT_NE(std::string::npos, page.find(R"("_type":"record")")) << page;
  for (const char* bad : {"[]", "5", "\"x\""}) {
    try {
      ReadJson(bad, dbi::Navigation());
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(L"Параметр \"Навигация\" не является объектом!", e.ErrorMessage()) << bad;
    }
  }
}

TEST(NavigationFormTest, SortLists) {
  const std::vector<dbi::ColumnSortParameters> list{{L"Имя", 1, 0}, {L"Дата", 0, 1}};
  const std::string json = WriteJson(list, 6);
  EXPECT_EQ(Utf8(LR"({"f":0,"d":[["Имя",true,false],["Дата",false,true]],"s":[{"n":"n","t":"Строка"},{"n":"o","t":"Логическое"},{"n":"l","t":"Логическое"}],"_type":"recordset"})"),
            json);
  for (int version = 1; version <= 6; ++version) {
    EXPECT_TRUE(list == ReadJson(WriteJson(list, version), std::vector<dbi::ColumnSortParameters>(), version))
        << version;
  }
  EXPECT_EQ("null", WriteJson(std::vector<dbi::ColumnSortParameters>()));
  EXPECT_TRUE(ReadJson("null", list).empty());
  try {
    ReadJson("[]", list);
    ADD_FAILURE() << "an array was read";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Параметр \"Сортировка\" не является объектом!", e.ErrorMessage());
  }
}

}  // namespace
}  // namespace vuri
