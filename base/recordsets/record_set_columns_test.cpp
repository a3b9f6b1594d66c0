// Column operations of record sets: every failing one leaves the format
// and the rows as they were (compared through the text form).

#include "base/fields/value_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/records/fld_format.h"
#include "base/records/record_set.h"
#include "base/records/test_support.h"

namespace vuri {
namespace {

using testing::Outcome;

RecordSet Abc() {
  auto format = CreateRecordFormat();
  format->Add(L"a", ftInt64, 0);
  format->Add(L"b", ftString, 0);
  format->Add(L"c", ftInt32, 0);
  RecordSet set(format, L"a");
  for (long long i = 1; i <= 2; ++i) {
    Record& row = set.AddRow();
    row[L"a"].Assign(i);
    row[L"b"].Assign(StringView(L"x" + std::to_wstring(i)));
    row[L"c"].Assign(static_cast<int>(i * 10));
  }
  return set;
}

std::wstring Names(const RecordSet& set) {
  std::wstring out;
  for (size_t c = 0; c < set.Format()->Count(); ++c) out += (c ? L"," : L"") + set.Format()->FieldName(c);
  return out;
}

TEST(RecordSetColumns, Operations) {
  struct Case {
    const char* name;
    std::function<void(RecordSet&)> op;
    std::wstring outcome;
    std::wstring columns;
    std::wstring text;  // empty: the set's text is unchanged
  };
  const std::wstring unchanged;
  const std::vector<Case> cases = {
      {"append int", [](RecordSet& s) { EXPECT_EQ(s.AddCol<int>(L"d", 0), 3u); }, L"ok", L"a,b,c,d",
       L"[{a: 1, b: \"x1\", c: 10, d: null}, {a: 2, b: \"x2\", c: 20, d: null}]"},
      {"insert first", [](RecordSet& s) { s.InsCol<double>(0, L"z", 0); }, L"ok", L"z,a,b,c",
       L"[{z: null, a: 1, b: \"x1\", c: 10}, {z: null, a: 2, b: \"x2\", c: 20}]"},
      {"insert past the end", [](RecordSet& s) { s.InsCol<int>(4, L"d", 0); },
       L"Exception: Выход за границы набора данных. Запрошен столбец 4, всего столбцов 3", L"a,b,c", unchanged},
      {"insert existing name", [](RecordSet& s) { s.InsCol<int>(1, L"c", 0); },
       L"Exception: Ошибка! Поле с именем \"c\" уже входит в формат записи!", L"a,b,c", unchanged},
      {"insert not-null before rows", [](RecordSet& s) { s.InsCol<int>(0, L"n", foVALUE_ONLY); }, L"FieldNotNullable",
       L"a,b,c", unchanged},
      {"delete unordered with repeats", [](RecordSet& s) { s.DelCol(std::vector<unsigned long>{2, 0, 2}); }, L"ok",
       L"b", L"[{b: \"x1\"}, {b: \"x2\"}]"},
      {"delete nothing", [](RecordSet& s) { s.DelCol(std::vector<unsigned long>{}); }, L"ok", L"a,b,c", unchanged},
      {"delete through a view",
       [](RecordSet& s) {
         unsigned long columns[] = {2, 0};
         s.DelCol(ArrayView<unsigned long>(columns, 2));
       },
       L"ok", L"b", L"[{b: \"x1\"}, {b: \"x2\"}]"},
      {"delete all", [](RecordSet& s) { s.DelCol(std::vector<std::wstring>{L"a", L"b", L"c"}); }, L"ok", L"",
       L"[{}, {}]"},
      {"delete past the end", [](RecordSet& s) { s.DelCol(5); },
       L"Exception: Выход за границы набора данных. Запрошен столбец 5, всего столбцов 3", L"a,b,c", unchanged},
      {"delete list past the end", [](RecordSet& s) { s.DelCol(std::vector<unsigned long>{1, 7}); },
       L"Exception: Выход за границы набора данных. Запрошен столбец 7, всего столбцов 3", L"a,b,c", unchanged},
      {"delete absent name", [](RecordSet& s) { s.DelCol(std::vector<std::wstring>{L"a", L"zz"}); },
       L"FieldNameNotFound: Ошибка! Имя поля \"zz\" не найдено в формате записи!", L"a,b,c", unchanged},
      {"rename to itself", [](RecordSet& s) { s.RenameField(L"a", L"a"); }, L"ok", L"a,b,c", unchanged},
      {"rename onto another", [](RecordSet& s) { s.RenameField(L"a", L"b"); },
       L"Exception: Ошибка! Поле с именем \"b\" уже присутствует в формате записи!", L"a,b,c", unchanged},
      {"change type", [](RecordSet& s) { s.ChangeColumnFormat(L"c", CreateRecFormat()->Add(L"c", ftString, 0)); },
       L"ok", L"a,b,c", L"[{a: 1, b: \"x1\", c: \"10\"}, {a: 2, b: \"x2\", c: \"20\"}]"},
      {"change and rename", [](RecordSet& s) { s.ChangeColumnFormat(L"a", CreateRecFormat()->Add(L"k", ftDouble, 0)); },
       L"ok", L"b,c,k", L"[{b: \"x1\", c: 10, k: 1}, {b: \"x2\", c: 20, k: 2}]"},
      {"change to unconvertible",
       [](RecordSet& s) { s.ChangeColumnFormat(L"b", CreateRecFormat()->Add(L"b", ftDate, 0)); },
       L"Exception: Мигрировать на указанный формат не удалось, ввиду несовместимостипреобразования типов поля b!",
       L"a,b,c", unchanged},
      {"migrate with rename",
       [](RecordSet& s) {
         auto f = CreateRecordFormat();
         f->Add(L"B", ftString, 0);
         f->Add(L"new", ftInt64, 0);
         s.Migrate(f, {{L"b", L"B"}});
       },
       L"ok", L"B,new", L"[{B: \"x1\", new: null}, {B: \"x2\", new: null}]"},
      {"migrate to a missing rename target",
       [](RecordSet& s) {
         auto f = CreateRecordFormat();
         f->Add(L"a", ftInt64, 0);
         s.Migrate(f, {{L"b", L"B"}});
       },
       L"Exception: Неверно указано поле для переименования при преобразовании форматов. Исходное поле: \"b\" новое "
       L"имя поля: B",
       L"a,b,c", unchanged},
  };
  for (const Case& c : cases) {
    RecordSet set = Abc();
    const RecordSet copy(set);
    const std::wstring before = ToString(set);
    std::wstring outcome = Outcome([&] { c.op(set); });
    if (c.outcome == L"FieldNotNullable") outcome = outcome.substr(0, 16);
    EXPECT_EQ(outcome, c.outcome) << c.name;
    EXPECT_EQ(Names(set), c.columns) << c.name;
    EXPECT_EQ(ToString(set), c.text.empty() ? before : c.text) << c.name;
    EXPECT_EQ(ToString(copy), before) << c.name;
    EXPECT_EQ(Names(copy), L"a,b,c") << c.name;
  }
}

// A value that does not convert to its new column fails the migration with
// code 0, whichever operation asked for it.
TEST(RecordSetColumns, MigrationFailureCarriesCodeZero) {
  const struct {
    const char* name;
    std::function<void(RecordSet&)> op;
  } cases[] = {
      {"ChangeColumnFormat", [](RecordSet& s) { s.ChangeColumnFormat(L"b", CreateRecFormat()->Add(L"b", ftDate, 0)); }},
      {"Migrate",
       [](RecordSet& s) {
         auto f = CreateRecordFormat();
         f->Add(L"a", ftInt64, 0);
         f->Add(L"b", ftDate, 0);
         f->Add(L"c", ftInt32, 0);
         s.Migrate(f, {});
       }},
  };
  for (const auto& c : cases) {
    RecordSet set = Abc();
    try {
      c.op(set);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.ErrorCode(), 0) << c.name;
      EXPECT_EQ(e.ErrorMessage().rfind(L"Мигрировать на указанный формат не удалось", 0), 0u) << c.name;
    }
  }
}

TEST(RecordSetColumns, ColumnCopiesKeepValueNamesAndPrecision) {
  RecordSet set;
  FieldDictionary names;
  names.Insert(1, L"one");
  set.AddCol<TriFlags>(L"f", names, 0);
  set.AddCol<Decimal>(L"m", PrecisionSetter{4}, 0);
  set.AddRow();
  set.InsCol<int>(0, L"first", 0);
  EXPECT_EQ((*set.Format())[std::wstring(L"f")].DictionarySize(), 1u);
  EXPECT_EQ((*set.Format())[std::wstring(L"m")].Precision(), 4);
  EXPECT_EQ((*set.Format())[std::wstring(L"first")].Type(), ftInt32);
  set.AddCol<int>(L"n", foVALUE_ONLY);
  EXPECT_EQ(set.Size(), 1u);
}

}  // namespace
}  // namespace vuri
