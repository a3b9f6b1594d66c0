#include "base/serialization/navigation_form.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/codecs/utf8_basic.h"
#include "base/fields/field_values.h"
#include "base/records/record.h"
#include "base/serialization/fake_json_object.h"
#include "base/strings/destringify.h"

namespace vuri {
namespace {

using dbi::NavigationResultValue;
using testing::JsonObjectReader;
using testing::JsonObjectWriter;

std::string Utf8(const std::wstring& text) {
  std::string out;
  detail::AppendUtf8Replacing(StringView(text), out);
  return out;
}

template <class T>
std::string WriteJson(const T& value, int version = 6) {
  JsonObjectWriter writer(version);
  Serialization<T>::Write(writer, value);
  return writer.Text();
}

template <class T>
T ReadJson(const std::string& json, T value, int version = 6) {
  JsonObjectReader reader(json, version);
  Serialization<T>::Read(reader, value);
  return value;
}

NavigationResultValue Simple(NavigationResultValue::Kind kind, bool flag = false, unsigned long long count = 0,
                             bool after = false) {
  NavigationResultValue v;
  v.kind = kind;
  v.is_next = flag;
  v.before = flag;
  v.after = after;
  v.rec_count = count;
  return v;
}

// Roots "id" (integer) with one nested result per root.
NavigationResultValue MultiRoot(std::vector<NavigationResultValue> nested) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"id", ftInt64, 0);
  auto roots = std::make_shared<RecordSet>(std::shared_ptr<const RecordFormat>(format), L"");
  for (size_t i = 0; i < nested.size(); ++i) {
    Record row(roots->Format());
    row[size_t{0}].Assign(static_cast<long long>(i + 10));
    roots->AddRow(row);
  }
  NavigationResultValue v;
  v.kind = NavigationResultValue::nrMULTI_ROOT;
  v.roots = roots;
  v.root_results = std::move(nested);
  return v;
}

TEST(NavigationFormTest, ResultsReadBackAsWritten) {
  const struct {
    const char* name;
    NavigationResultValue value;
    const char* json;
  } cases[] = {
      {"none", Simple(NavigationResultValue::nrNONE), "null"},
      {"is next", Simple(NavigationResultValue::nrIS_NEXT, true), "true"},
      {"record count", Simple(NavigationResultValue::nrREC_COUNT, false, 18446744073709551615ull),
       "18446744073709551615"},
      {"have data", Simple(NavigationResultValue::nrHAVE_DATA, true, 0, false), R"({"before":true,"after":false})"},
      {"multi root", MultiRoot({Simple(NavigationResultValue::nrIS_NEXT, true),
                                Simple(NavigationResultValue::nrREC_COUNT, false, 42),
                                Simple(NavigationResultValue::nrHAVE_DATA, false, 0, true),
                                Simple(NavigationResultValue::nrNONE)}),
       nullptr},
  };
  for (const auto& c : cases) {
    const std::string json = WriteJson(c.value);
    if (c.json != nullptr) {
      EXPECT_EQ(c.json, json) << c.name;
    }
    // A result read over a different one is replaced whole.
    const NavigationResultValue read = ReadJson(json, Simple(NavigationResultValue::nrIS_NEXT, true));
    EXPECT_TRUE(read == c.value) << c.name << " " << json;
  }
  const std::string multi = WriteJson(MultiRoot({Simple(NavigationResultValue::nrNONE)}));
  EXPECT_NE(std::string::npos, multi.find(R"("d":[[10,null]])")) << multi;
}

TEST(NavigationFormTest, ResultErrors) {
  EXPECT_EQ(42u, ReadJson("\"42\"", NavigationResultValue()).rec_count);
  EXPECT_THROW(ReadJson("\"True\"", NavigationResultValue()), DeStringifyError);
  try {
    ReadJson("[]", NavigationResultValue());
    ADD_FAILURE() << "an array was read";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Неожиданный тип объекта сериализации при чтении результата навигации", e.ErrorMessage());
  }
  const struct {
    const char* name;
    NavigationResultValue value;
    const wchar_t* message;
  } failures[] = {
      {"nested multi root", MultiRoot({MultiRoot({})}), L"Некорректный тип вложенного результата навигации"},
      {"count beyond 2^63", MultiRoot({Simple(NavigationResultValue::nrREC_COUNT, false, 1ull << 63)}),
       L"Выход за пределы допустимых значений!"},
  };
  for (const auto& c : failures) {
    try {
      WriteJson(c.value);
      ADD_FAILURE() << c.name;
    } catch (const Exception& e) {
      EXPECT_EQ(c.message, e.ErrorMessage()) << c.name;
    }
  }
  // The same count at the top level is an unsigned integer.
  EXPECT_EQ("9223372036854775808", WriteJson(Simple(NavigationResultValue::nrREC_COUNT, false, 1ull << 63)));
  // A nested value of another kind is refused on reading.
  const std::string text = Utf8(
      LR"({"s":[{"n":"id","t":"Число целое"},{"n":"nav_result","t":"JSON-объект"}],"d":[[1,[1,2]]]})");
  try {
    ReadJson(text, NavigationResultValue());
    ADD_FAILURE() << "an array was taken as a nested result";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Некорректный тип вложенного результата навигации", e.ErrorMessage());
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
