#include "base/config/value_conversion.h"

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/config/config_test_support.h"
#include "base/config/password_table.h"

namespace vuri {
namespace {

using Data = Config::Impl::Parameters::Data;
using Store = testing_support::ConfigFixture;

std::wstring Show(const OptArray<std::wstring>& array) {
  std::wstring out;
  for (const auto& element : array) out += element ? L"<" + *element + L">" : L"null";
  return out;
}

std::wstring Show(const OptArray<long long>& array) {
  std::wstring out;
  for (const auto& element : array) out += element ? L"<" + std::to_wstring(*element) + L">" : L"null";
  return out;
}

// Which conversions a text passes: the scalar ones.
TEST(ConfigConversion, ScalarTexts) {
  struct Case {
    const wchar_t* text;
    bool as_bool;
    bool as_integer;
    long long integer;
    bool as_double;
    double number;
  } cases[] = {
      {L"ДА", true, false, 0, false, 0},          {L"True", true, false, 0, false, 0},
      {L"FALSE", true, false, 0, false, 0},       {L" да", false, false, 0, false, 0},
      {L"1", false, true, 1, false, 0},           {L"", false, true, 0, false, 0},
      {L"   ", false, true, 0, false, 0},         {L"7", false, true, 7, false, 0},
      {L"2.9", false, true, 2, true, 2.9},        {L"12:30", false, true, 12, false, 0},
      {L"12abc", false, true, 12, false, 0},      {L"+5", false, true, 5, false, 0},
      {L"abc", false, false, 0, false, 0},        {L"5.0", false, true, 5, true, 5.0},
      {L"1e3", false, true, 1, false, 0},         {L"1.2.3", false, true, 1, true, 1.2},
      {L".5", false, false, 0, true, 0.5},
  };
  for (const Case& c : cases) {
    bool ok = false;
    Convert<bool>(c.text, ok);
    EXPECT_EQ(c.as_bool, ok) << "bool of '" << c.text << "'";
    const long long integer = Convert<long long>(c.text, ok);
    EXPECT_EQ(c.as_integer, ok) << "long long of '" << c.text << "'";
    if (ok) {
      EXPECT_EQ(c.integer, integer) << "long long of '" << c.text << "'";
    }
    const double number = Convert<double>(c.text, ok);
    EXPECT_EQ(c.as_double, ok) << "double of '" << c.text << "'";
    if (ok) {
      EXPECT_DOUBLE_EQ(c.number, number) << "double of '" << c.text << "'";
    }
  }
  bool ok = false;
  EXPECT_TRUE(Convert<bool>(L"нет", ok) == false && ok);
}

TEST(ConfigConversion, DatesAndTimesNeedTheirShape) {
  struct Case {
    const wchar_t* text;
    bool time, date, date_time;
  } cases[] = {
      {L"12:30:00", true, false, false},          {L"12:30", false, false, false},
      {L"123:00:00", false, false, false},        {L"2024-05-01", false, true, false},
      {L"2024-5-1", false, false, false},         {L"2024-05-01 10:00:00", false, false, true},
      {L"2024-05-01T10:00:00", false, false, false}, {L"2024-05-01 10:00", false, false, false},
      {L"", false, false, false},
  };
  for (const Case& c : cases) {
    bool ok = false;
    Convert<Time>(c.text, ok);
    EXPECT_EQ(c.time, ok) << "Time of '" << c.text << "'";
    Convert<Date>(c.text, ok);
    EXPECT_EQ(c.date, ok) << "Date of '" << c.text << "'";
    Convert<DateTime>(c.text, ok);
    EXPECT_EQ(c.date_time, ok) << "DateTime of '" << c.text << "'";
  }
  bool ok = false;
  EXPECT_EQ(Time(12, 30, 0), Convert<Time>(L"12:30:00", ok));
  EXPECT_EQ(Date(2024, 5, 1), Convert<Date>(L"2024-05-01", ok));
  EXPECT_EQ(DateTime(2024, 5, 1, 10, 0, 0), Convert<DateTime>(L"2024-05-01 10:00:00", ok));
}

TEST(ConfigConversion, Arrays) {
  struct Case {
    const wchar_t* text;
    bool texts_ok;
    const wchar_t* texts;
    bool integers_ok;
    const wchar_t* integers;
  } cases[] = {
      {LR"(["a", null, "b\"c"])", true, LR"(<a>null<b"c>)", false, L""},
      {LR"(["x\\y", "\n"])", true, LR"(<x\y><n>)", false, L""},
      {L"[]", true, L"", true, L""},
      {L"[null]", false, L"", true, L""},
      {L"[ ]", false, L"", true, L""},
      {L"[1, ,null,  3]", false, L"", true, L"<1><0>null<3>"},
      {L"[1,x]", false, L"", false, L""},
      {L"[\"1\"]", true, L"<1>", false, L""},
      {L"[abc]", false, L"", true, L""},
      {L"", false, L"", false, L""},
      {L"1,2", false, L"", false, L""},
  };
  for (const Case& c : cases) {
    bool ok = false;
    const OptArray<std::wstring> texts = Convert<OptArray<std::wstring>>(c.text, ok);
    EXPECT_EQ(c.texts_ok, ok) << "text array of '" << c.text << "'";
    if (ok) {
      EXPECT_EQ(c.texts, Show(texts)) << "text array of '" << c.text << "'";
    }
    const OptArray<long long> integers = Convert<OptArray<long long>>(c.text, ok);
    EXPECT_EQ(c.integers_ok, ok) << "integer array of '" << c.text << "'";
    if (ok) {
      EXPECT_EQ(c.integers, Show(integers)) << "integer array of '" << c.text << "'";
    }
  }
}

Data Typed(CloudConfigType kind, const std::wstring& text) {
  Data data;
  data.kind = kind;
  data.AssignText(text);
  return data;
}

// What a stored record reads as: the stored value of the same type, or the
// text converted.
TEST_F(Store, RecordsReadByStoredValueOrText) {
  bool ok = false;
  EXPECT_DOUBLE_EQ(7.0, ConvertParameter<double>(Typed(CloudConfigType::Number, L"7"), ok));
  EXPECT_TRUE(ok) << "a stored long long reads as double";
  EXPECT_EQ(2, ConvertParameter<long long>(Typed(CloudConfigType::Number, L"2.5"), ok));
  EXPECT_TRUE(ok) << "the text '2.5' scans as 2";
  EXPECT_EQ(L"2.50", ConvertParameter<std::wstring>(Typed(CloudConfigType::Number, L"2.50"), ok));
  // The text-array fallback: an empty integer array is an empty text array.
  EXPECT_TRUE(ConvertParameter<OptArray<std::wstring>>(Typed(CloudConfigType::String, L"[null]"), ok).empty());
  EXPECT_TRUE(ok);
  ConvertParameter<OptArray<std::wstring>>(Typed(CloudConfigType::String, L"[1,2]"), ok);
  EXPECT_FALSE(ok);
}

TEST_F(Store, TypingByKind) {
  struct Case {
    const char* name;
    CloudConfigType kind;
    const wchar_t* text;
    std::size_t alternative;  // of Data::TypedValue, or npos when it throws
  } cases[] = {
      {"empty text, any kind", CloudConfigType::Kind4, L"", 0},
      {"number", CloudConfigType::Number, L"3", 2},
      {"number with a point", CloudConfigType::Number, L"3.25", 3},
      {"number 3.x", CloudConfigType::Number, L"3.x", 3},
      {"blank number", CloudConfigType::Number, L"   ", 2},
      {"not a number", CloudConfigType::Number, L"abc", std::string::npos},
      {"boolean", CloudConfigType::Boolean, L"Нет", 1},
      {"not a boolean", CloudConfigType::Boolean, L"yes", std::string::npos},
      {"short date-time", CloudConfigType::DateTime, L"2024-05-01 10:00", std::string::npos},
      {"date", CloudConfigType::Date, L"2024-05-01", 5},
      {"time", CloudConfigType::Time, L"12:30:00", 4},
      {"kind 4", CloudConfigType::Kind4, L"x", std::string::npos},
      {"unknown kind", static_cast<CloudConfigType>(42), L"x", std::string::npos},
      {"any JSON value", CloudConfigType::HashTable, L"[1]", 8},
      {"password table", CloudConfigType::PasswordTable, L"{\"u\": \"p\"}", 7},
      {"password", CloudConfigType::Password, L"secret", 0},
      {"cluster", CloudConfigType::Cluster, L"[\"h:1\"]", 11},
      {"undetermined integers", CloudConfigType::Undetermined, L"[1,2]", 10},
      {"undetermined texts", CloudConfigType::Undetermined, L"[\"a\"]", 9},
      {"undetermined null array", CloudConfigType::Undetermined, L"[null]", 10},
      {"undetermined password table", CloudConfigType::Undetermined, L"{\"u\": \"p\"}", 7},
      {"undetermined other object", CloudConfigType::Undetermined, L"{\"u\": 1}", 0},
      {"undetermined bool", CloudConfigType::Undetermined, L"да", 1},
      {"undetermined date", CloudConfigType::Undetermined, L"2024-05-01", 5},
      {"undetermined time", CloudConfigType::Undetermined, L"12:30:00", 4},
      {"undetermined double", CloudConfigType::Undetermined, L"0.5", 3},
      {"undetermined integer", CloudConfigType::Undetermined, L"42", 2},
      {"undetermined short time", CloudConfigType::Undetermined, L"12:30", 2},
      {"undetermined text", CloudConfigType::Undetermined, L"hello", 0},
  };
  for (const Case& c : cases) {
    Data data;
    data.kind = c.kind;
    try {
      data.AssignText(c.text);
      EXPECT_EQ(c.alternative, data.value.index()) << c.name;
      EXPECT_EQ(c.text, data.VisibleText()) << c.name;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string::npos, c.alternative) << c.name << " threw";
      EXPECT_EQ(L"Не удалось распознать значение", e.ErrorMessage()) << c.name;
      EXPECT_EQ(-1, e.ErrorCode()) << c.name;
    }
  }
}

// The kinds with a warning before the error, and the array kinds; the text
// in the messages passes the password filters.
TEST_F(Store, KindWarningsAndArrayErrors) {
  struct Case {
    const char* name;
    CloudConfigType kind;
    const wchar_t* text;
    const wchar_t* warning;
    const wchar_t* thrown;
  } cases[] = {
      {"table", CloudConfigType::HashTable, L"{bad", L"Задано значение \"{bad\" не соответствующее ожидаемой хэш-таблице.",
       L"Не удалось распознать значение"},
      {"cluster", CloudConfigType::Cluster, L"nodes", L"Задано значение \"nodes\" не соответствующее описанию кластера.",
       L"Не удалось распознать значение"},
      {"password table, passwords hidden", CloudConfigType::PasswordTable,
       L"{\"root\": \"hunter2\", \"x\": 5}",
       L"Задано значение \"{\"root\": \"***\", \"x\": 5}\" не соответствующее ожидаемой таблице паролей.",
       L"Не удалось распознать значение"},
      {"text array", CloudConfigType::StringArray, L"abc", nullptr,
       L"Задано значение \"abc\" не соответствующее массиву."},
      {"integer array", CloudConfigType::IntegerArray, L"[1,x]", nullptr,
       L"Задано значение \"[1,x]\" не соответствующее массиву."},
  };
  ASSERT_TRUE(Config::Instance().Set(L"Start", L"1"));  // installs the default filters
  for (const Case& c : cases) {
    ClearLines();
    Data data;
    data.kind = c.kind;
    try {
      data.AssignText(c.text);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(c.thrown, e.ErrorMessage()) << c.name;
      EXPECT_EQ(c.warning == nullptr, e.Type() == Exception::kWarning) << c.name;
    }
    const auto lines = Lines();
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(config_log::kWarning, lines[0].first) << c.name;
    EXPECT_EQ(c.warning != nullptr ? c.warning : c.thrown, lines[0].second) << c.name;
    EXPECT_EQ(0u, data.value.index()) << c.name << ": the typed value stays";
  }
}

TEST(PasswordTables, ParseAndErrors) {
  struct Case {
    const char* name;
    const wchar_t* text;
    bool valid;
    std::vector<std::wstring> errors;
    std::size_t size;
  } cases[] = {
      {"blank", L"  \t", true, {}, 0},
      {"two logins", L" {\"a\": \"1\", \"b\":\"2\"} trailing", true, {}, 2},
      {"array", L"[\"a\"]", false, {L"Ожидался \"JSON-объект\""}, 0},
      {"bare string", L"\"a\"", false, {L"Ожидался \"JSON-объект\""}, 0},
      {"number member", L"{\"a\": \"1\", \"b\": 5}", false,
       {L"Тип значения пароля [2] записи с логином \"b\" отличен от типа \"Текст\""}, 0},
      {"two bad members", L"{\"a\": true, \"b\": {}}", false,
       {L"Тип значения пароля [1] записи с логином \"a\" отличен от типа \"Текст\"",
        L"Тип значения пароля [6] записи с логином \"b\" отличен от типа \"Текст\""},
       0},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> errors;
    PasswordTable table;
    EXPECT_EQ(c.valid, PasswordMapParse(std::wstring(c.text), &errors, &table)) << c.name;
    EXPECT_EQ(c.errors, errors) << c.name;
    EXPECT_EQ(c.size, table.Size()) << c.name;
  }
  std::vector<std::wstring> errors;
  EXPECT_FALSE(PasswordMapParse(std::wstring(L"{\"a\": "), &errors, nullptr));
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(0u, errors[0].find(L"Синтаксическая ошибка разбора: ")) << errors[0];

  EXPECT_EQ(0u, PasswordMapParseOrThrow(std::wstring(L" ")).Size());
  EXPECT_EQ(AnyValue(L"1"), PasswordMapParseOrThrow(std::wstring(L"{\"a\": \"1\"}"))[L"a"]);
  try {
    PasswordMapParseOrThrow(std::wstring(L"{\"a\": 1, \"b\": 2}"));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(L"Ошибки разрбора строкового значения таблицы паролей:\n"
              L"Тип значения пароля [2] записи с логином \"a\" отличен от типа \"Текст\";\n"
              L"Тип значения пароля [2] записи с логином \"b\" отличен от типа \"Текст\"",
              e.ErrorMessage());
  }
}

}  // namespace
}  // namespace vuri
