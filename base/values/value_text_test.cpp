#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"

namespace vuri {
namespace {

std::wstring Indented(const AnyValue& v, unsigned long indent) {
  std::wstring out;
  StlContainerAllocator<std::wstring> a(out);
  v.ToHumanReadableString(a, indent);
  return out;
}

std::string Encoded(const AnyValue& v, Encoding::Type encoding, unsigned long indent = 0) {
  std::string out = "prefix:";
  StlContainerAllocator<std::string> a(out);
  const BinaryStringView view = v.ToHumanReadableString(a, encoding, indent);
  EXPECT_EQ(view.to_string(), out.substr(7));
  return out.substr(7);
}

TEST(ValueTextTest, WritesScalars) {
  struct Case {
    AnyValue value;
    const wchar_t* text;
  };
  const Case cases[] = {
      {AnyValue(3.0), L"3.0"},
      {AnyValue(2.5), L"2.5"},
      {AnyValue(1e15), L"1e+15"},
      {AnyValue(-0.0), L"-0.0"},
      {AnyValue(999999999999999.0), L"999999999999999.0"},
      {AnyValue(1e-7), L"1e-07"},
      {AnyValue(-7), L"-7"},
      {AnyValue(false), L"false"},
      {AnyValue(), L"null"},
      {AnyValue(L"\t\"\x01/ж\\"), L"\"\\t\\\"\\u0001/ж\\\\\""},
      {AnyValue(std::wstring(L"a\0b", 3)), L"\"a\\u0000b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.ToString(), c.text) << c.text;
}

TEST(ValueTextTest, WritesIndentedContainers) {
  const AnyValue table(HashTable(HashKey(L"a") = 1, HashKey(L"b") = MixedArray(AnyValue(true), AnyValue())));
  EXPECT_EQ(table.ToString(), L"{\"a\":1,\"b\":[true,null]}");
  EXPECT_EQ(Indented(table, 2), L"{\n  \"a\":1,\n  \"b\":[\n    true,\n    null\n  ]\n}");
  EXPECT_EQ(Indented(AnyValue(HashTable()), 2), L"{\n\n}");
  EXPECT_EQ(Indented(AnyValue(MixedArray()), 2), L"[\n\n]");
  EXPECT_EQ(Encoded(table, Encoding::UTF8, 2), "{\n  \"a\":1,\n  \"b\":[\n    true,\n    null\n  ]\n}");
  std::wstring out;
  StlContainerAllocator<std::wstring> a(out);
  MixedArray().ToStringWithIndent(a, 2, 1);
  EXPECT_EQ(out, L"[\n\n  ]");
}

TEST(ValueTextTest, WritesEightBitForms) {
  const MixedArray empty;
  std::string utf16;
  StlContainerAllocator<std::string> a16(utf16);
  empty.ToString(a16, Encoding::UTF16LE);
  EXPECT_EQ(utf16, std::string("[\0]\0", 4));
  EXPECT_EQ(Encoded(AnyValue(MixedArray()), Encoding::CP1251), "[]");
  EXPECT_EQ(Encoded(AnyValue(L"Жx"), Encoding::CP1251), "\"\xC6x\"");
  EXPECT_EQ(Encoded(AnyValue(L"Жx"), Encoding::UTF8), "\"\xD0\x96x\"");
  EXPECT_EQ(Encoded(AnyValue(L"Жx"), Encoding::ASCII), "\"\\u0416x\"");
  EXPECT_EQ(Encoded(AnyValue(3.0), Encoding::UTF8), "3.0");
  // Only the text that the encoding cannot hold takes the substitutes.
  EXPECT_EQ(Encoded(AnyValue(MixedArray(AnyValue(L"Ж"), AnyValue(L"中"))), Encoding::CP1251, 1),
            "[\n \"\xC6\",\n \"\\u4E2D\"\n]");
  std::ostringstream os;
  os << AnyValue(L"é");
  EXPECT_EQ(os.str(), "\"\xC3\xA9\"");
}

struct ReadCase {
  const wchar_t* text;
  unsigned long result;
  const wchar_t* written;  // the value read, written back
};

TEST(ValueTextTest, ReadsValues) {
  const ReadCase cases[] = {
      {L"  TRUE", 5, L"true"},
      {L"False", 4, L"false"},
      {L"nullify", 3, L"null"},
      {L"1.5e3", 4, L"1500.0"},
      {L"15", 1, L"15"},
      {L"1e2", 2, L"100.0"},
      {L"12abc", 1, L"12"},
      {L"\"a\\qb\"", 5, L"\"a\\\\qb\""},
      {L"\"\\u0041\\u00e9\"", 13, L"\"Aé\""},
      {L"{\"a\":1,\"a\":2}", 12, L"{\"a\":1}"},
      {L"{\"a\":1} tail", 6, L"{\"a\":1}"},
      {L"[]", 1, L"[]"},
      {L"  [ 1 , 2 ]  ", 10, L"[1,2]"},
      {L"[1]xyz", 2, L"[1]"},
      {L"[[1,2],{\"a\":[3]}]", 16, L"[[1,2],{\"a\":[3]}]"},
      {L"{ \"\" : [ ] }", 11, L"{\"\":[]}"},
  };
  for (const ReadCase& c : cases) {
    AnyValue v;
    EXPECT_EQ(v.FromString(std::wstring(c.text), nullptr), c.result) << c.text;
    EXPECT_EQ(v.ToString(), c.written) << c.text;
  }
}

struct ErrorCase {
  const wchar_t* text;
  const wchar_t* message;
};

// Reads through `read` with a recording callback; expects NPOS and one report.
template <class Read>
void ExpectErrors(const ErrorCase* begin, const ErrorCase* end, Read read) {
  for (const ErrorCase* c = begin; c != end; ++c) {
    std::vector<std::wstring> reports;
    const unsigned long result = read(std::wstring(c->text), [&](const std::wstring& m) { reports.push_back(m); });
    EXPECT_EQ(result, AnyValue::NPOS) << c->text;
    ASSERT_EQ(reports.size(), 1u) << c->text;
    EXPECT_EQ(reports[0], c->message) << c->text;
  }
}

TEST(ValueTextTest, ValueReaderErrors) {
  const ErrorCase cases[] = {
      {L"", L"Строка \"\" в позиции 0 не соответствует JSON-формату:\nПередана пустая строка"},
      {L"   ", L"Строка \"   \" в позиции 2 не соответствует JSON-формату:\nПередана пустая строка"},
      {L"nul", L"Строка \"nul\" в позиции 0 не соответствует JSON-формату:\nОжидался null-литерал"},
      {L" tru", L"Строка \" tru\" в позиции 1 не соответствует JSON-формату:\nОжидался true-литерал"},
      {L"fals", L"Строка \"fals\" в позиции 0 не соответствует JSON-формату:\nОжидался false-литерал"},
      {L"-", L"Строка \"-\" в позиции 0 не соответствует JSON-формату:\n"
             L"Не удалось разобрать значение целочисленного литерала"},
      {L"1-2", L"Строка \"1-2\" в позиции 0 не соответствует JSON-формату:\n"
               L"Не удалось разобрать значение целочисленного литерала"},
      {L"99999999999999999999", L"Строка \"99999999…\" в позиции 0 не соответствует JSON-формату:\n"
                                L"Не удалось разобрать значение целочисленного литерала"},
      {L"e5", L"Строка \"e5\" в позиции 0 не соответствует JSON-формату:\n"
              L"Не удалось разобрать значение вещественного литерала"},
      {L"x", L"Строка \"x\" в позиции 0 не соответствует JSON-формату:\nОжидался числовой литерал"},
      {L"\"abc", L"Строка \"\"abc\" в позиции 0 не соответствует JSON-формату:\n"
                 L"Для строкового значения не найдена закрывающая кавычка"},
      {L"{\"a\":}", L"Строка \"{\"a\":}\" в позиции 5 не соответствует JSON-формату:\nОжидался числовой литерал"},
      {L"[1,", L"Строка \"[1,\" в позиции 2 не соответствует JSON-формату:\nПередана пустая строка"},
      {L"[1,]", L"Строка \"[1,]\" в позиции 3 не соответствует JSON-формату:\nОжидался числовой литерал"},
  };
  ExpectErrors(std::begin(cases), std::end(cases), [](const std::wstring& text, ValueErrorCallback cb) {
    AnyValue v(L"kept");
    const unsigned long r = v.FromString(text, cb);
    EXPECT_EQ(v.AsText(), L"kept");
    return r;
  });
}

TEST(ValueTextTest, ObjectReaderErrors) {
  const ErrorCase cases[] = {
      {L"", L"Строка \"\" в позиции 0 не соответствует формату JSON-объекта:\nНет открывающей скобки {"},
      {L"[]", L"Строка \"[]\" в позиции 0 не соответствует формату JSON-объекта:\nНет открывающей скобки {"},
      {L"{\"a\":1,}", L"Строка \"{\"a\":1,}\" в позиции 7 не соответствует формату JSON-объекта:\n"
                      L"Ошибка функции разбора строки, ожидалась открывающая кавычка ключа ассоциативного массива"},
      {L"{a:1}", L"Строка \"{a:1}\" в позиции 1 не соответствует формату JSON-объекта:\n"
                 L"Ошибка функции разбора строки, ожидалась открывающая кавычка ключа ассоциативного массива"},
      {L"{\"a\" 1}", L"Строка \"{\"a\" 1}\" в позиции 5 не соответствует формату JSON-объекта:\n"
                     L"Ожидается разделитель между ключом и значением ':'"},
      {L"{\"a\":1 \"b\":2}", L"Строка \"{\"a\":1 \"b\":2}\" в позиции 7 не соответствует формату JSON-объекта:\n"
                             L"Ожидается разделитель между элементами в виде запятой ','"},
      {L"{\"a", L"Строка \"{\"a\" в позиции 1 не соответствует формату JSON-объекта:\n"
                L"Ошибка функции разбора строки, ожидалась закрывающая кавычка ключа ассоциативного массива"},
      {L"{\"a\":1", L"Строка \"{\"a\":1\" в позиции 5 не соответствует формату JSON-объекта:\n"
                    L"Не найдена закрывающая скобка '}'"},
      {L"{\"a\":1,  ", L"Строка \"{\"a\":1,  \" в позиции 8 не соответствует формату JSON-объекта:\n"
                       L"Ошибка функции разбора строки, ожидалась открывающая кавычка ключа ассоциативного массива"},
      {L"{\"a\"", L"Строка \"{\"a\"\" в позиции 3 не соответствует формату JSON-объекта:\n"
                  L"Ожидается разделитель между ключом и значением ':'"},
  };
  ExpectErrors(std::begin(cases), std::end(cases), [](const std::wstring& text, ValueErrorCallback cb) {
    HashTable t(HashKey(L"old") = 1);
    const unsigned long r = t.FromString(text, cb);
    EXPECT_EQ(t.ToString(), L"{\"old\":1}");
    return r;
  });
}

TEST(ValueTextTest, ArrayReaderErrors) {
  const ErrorCase cases[] = {
      {L"", L"Строка \"\" в позиции 0 не соответствует формату JSON-массива:\nОтсутствует открывающий символ '['"},
      {L"   ", L"Строка \"   \" в позиции 2 не соответствует формату JSON-массива:\n"
               L"Отсутствует открывающий символ '['"},
      {L"x", L"Строка \"x\" в позиции 0 не соответствует формату JSON-массива:\nОтсутствует открывающий символ '['"},
      {L"[1,2", L"Строка \"[1,2\" в позиции 3 не соответствует формату JSON-массива:\n"
                L"Не удалось прочитать следующее значение массива из строки. Отсутствует закрывающий символ ']'"},
      {L"[", L"Строка \"[\" в позиции 0 не соответствует формату JSON-массива:\n"
             L"Не удалось прочитать следующее значение массива из строки. Отсутствует закрывающий символ ']'"},
      {L"[1 2]", L"Строка \"[1 2]\" в позиции 3 не соответствует формату JSON-массива:\n"
                 L"Не удалось прочитать разделитель между значениями массива из строки. Отсутствует символ ','"},
      {L"[,1]", L"Строка \"[,1]\" в позиции 1 не соответствует JSON-формату:\nОжидался числовой литерал"},
      {L"[1,   ", L"Строка \"[1,   \" в позиции 5 не соответствует JSON-формату:\nПередана пустая строка"},
  };
  ExpectErrors(std::begin(cases), std::end(cases), [](const std::wstring& text, ValueErrorCallback cb) {
    MixedArray a(AnyValue(9));
    const unsigned long r = a.FromString(text, cb);
    EXPECT_EQ(a.ToString(), L"[9]");
    return r;
  });
}

TEST(ValueTextTest, ReadersWithoutCallbackThrowTheirOwnException) {
  HashTable t;
  EXPECT_THROW(t.FromString(std::wstring(L"{\"a\":tru}"), nullptr), HashTableBadStringException);
  AnyValue v;
  EXPECT_THROW(v.FromString(std::wstring(L"{\"a\":tru}"), nullptr), AnyValueBadStringException);
  MixedArray a;
  try {
    a.FromString(std::wstring(L"[1,]"), nullptr);
    FAIL();
  } catch (const MixedArrayBadStringException& e) {
    EXPECT_NE(e.ErrorMessage().find(L"не соответствует JSON-формату"), std::wstring::npos);
  }
  EXPECT_THROW(DeStringify<AnyValue>::FromString(L"["), AnyValueBadStringException);
  // A short \u escape is the view's range error, not a report.
  EXPECT_THROW(v.FromString(std::wstring(L"\"\\u12\""), [](const std::wstring&) { FAIL(); }), Exception);
}

// Deep nesting is reported like any other error instead of exhausting the stack.
TEST(ValueTextTest, NestingDepthIsLimited) {
  const std::wstring ok = std::wstring(AnyValue::MAX_DEPTH, L'[') + std::wstring(AnyValue::MAX_DEPTH, L']');
  AnyValue v;
  EXPECT_EQ(v.FromString(ok, nullptr), ok.size() - 1);

  struct Case {
    const char* name;
    std::wstring text;
  };
  const Case cases[] = {
      {"arrays", std::wstring(100000, L'[')},
      {"objects", [] {
         std::wstring s;
         for (int i = 0; i < 100000; ++i) s += L"{\"a\":";
         return s;
       }()},
      {"mixed", [] {
         std::wstring s;
         for (int i = 0; i < 50000; ++i) s += L"[{\"k\":";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    std::wstring report;
    AnyValue target(1);
    EXPECT_EQ(target.FromString(c.text, [&](const std::wstring& m) { report = m; }), AnyValue::NPOS) << c.name;
    EXPECT_NE(report.find(L"Превышена допустимая глубина вложенности"), std::wstring::npos) << c.name;
    EXPECT_LT(report.size(), 200u) << c.name;
    EXPECT_EQ(target.AsInt(), 1);
  }
  MixedArray a;
  EXPECT_THROW(a.FromString(std::wstring(600, L'['), nullptr), MixedArrayBadStringException);
  HashTable t;
  std::wstring deep_object;
  for (int i = 0; i < 600; ++i) deep_object += L"{\"a\":";
  EXPECT_THROW(t.FromString(deep_object, nullptr), HashTableBadStringException);
}

// Error reports carry the position and a short excerpt, never the whole text.
TEST(ValueTextTest, ReportsDoNotEchoTheWholeText) {
  const std::wstring secret = L"{\"Url\":\"127.0.0.1\",\"Password\":\"correct-horse-battery\",\"Port\":x}";
  std::wstring report;
  HashTable t;
  EXPECT_EQ(t.FromString(secret, [&](const std::wstring& m) { report = m; }), HashTable::NPOS);
  const size_t pos = secret.find(L'x');
  EXPECT_EQ(report, L"Строка \"…,\"Port\":x}\" в позиции " + std::to_wstring(pos) +
                        L" не соответствует JSON-формату:\nОжидался числовой литерал");
  EXPECT_EQ(report.find(L"correct-horse"), std::wstring::npos);
}

TEST(ValueTextTest, EightBitReadDecodesFirst) {
  AnyValue v;
  EXPECT_EQ(v.FromString(std::string("\"\xC6\""), Encoding::CP1251, nullptr), 2u);
  EXPECT_EQ(v.AsText(), L"Ж");
  EXPECT_THROW(v.FromString(std::string("\"\xFF\""), Encoding::UTF8, [](const std::wstring&) { FAIL(); }),
               Exception);
  EXPECT_EQ(v.AsText(), L"Ж");
}

TEST(ValueTextTest, StreamsReadOneWord) {
  std::istringstream two("{\"a\":1} {\"b\":2}");
  HashTable t;
  two >> t;
  EXPECT_EQ(t.ToString(), L"{\"a\":1}");
  std::istringstream spaced("{\"a\": 1}");
  EXPECT_THROW(spaced >> t, HashTableBadStringException);
  std::istringstream arrays("[1,2] [3]");
  MixedArray a;
  arrays >> a;
  EXPECT_EQ(a.ToString(), L"[1,2]");
  EXPECT_EQ(arrays.get(), ' ');
  std::wistringstream wide(L"  [true] rest");
  AnyValue v;
  wide >> v;
  EXPECT_EQ(v.ToString(), L"[true]");
  std::wostringstream wout;
  wout << v << L' ' << t;
  EXPECT_EQ(wout.str(), L"[true] {\"a\":1}");
}

}  // namespace
}  // namespace vuri
