#include "base/serialization/record_form.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/utf8_basic.h"
#include "base/config/config.h"
#include "base/fields/field_values.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/serialization/fake_json_object.h"
#include "base/serialization/fake_recording_writer.h"

namespace vuri {
namespace {

using testing::JsonObjectReader;
using testing::JsonObjectWriter;
using testing::Utf8;
using testing::WriteJson;

// Ид (integer key), Имя (string).
std::shared_ptr<const RecordFormat> PersonFormat() {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"Ид", ftInt64, foPRIMARY_KEY);
  format->Add(L"Имя", ftString, 0);
  return format;
}

Record Person(const std::shared_ptr<const RecordFormat>& format, long long id, const std::wstring& name) {
  Record record(format);
  record[size_t{0}].Assign(id);
  record[size_t{1}].Assign(StringView(name));
  return record;
}

// Sets the member order parameter for one test.
class MemberOrder {
 public:
  explicit MemberOrder(bool data_first) { Config::Instance().Set(kRecordMemberOrderKey, data_first ? L"true" : L"false"); }
  ~MemberOrder() { Config::Instance().Set(kRecordMemberOrderKey, L"true"); }
};

TEST(RecordFormTest, RecordAndRecordSetDocumentsPerVersion) {
  const auto format = PersonFormat();
  const Record record = Person(format, 7, L"Анна");
  RecordSet set(format, L"");
  set.AddRow(record);
  const std::string s6 = Utf8(LR"("s":[{"n":"Ид","t":"Число целое"},{"n":"Имя","t":"Строка"}])");
  struct Case {
    const char* name;
    std::string actual;
    std::string expected;
  } cases[] = {
      {"record v6", WriteJson(record, 6),
       Utf8(LR"({"f":0,"d":[7,"Анна"],"k":"Ид",)") + s6 + R"(,"_type":"record"})"},
      {"record set v6", WriteJson(set, 6),
       Utf8(LR"({"f":0,"d":[[7,"Анна"]],"k":"Ид",)") + s6 + R"(,"_type":"recordset"})"},
      {"record v5", WriteJson(record, 5),
       Utf8(LR"({"d":[7,"Анна"],"k":"Ид",)") + s6 + R"(,"f":0,"_type":"record"})"},
      {"record v3", WriteJson(record, 3), Utf8(LR"({"d":[7,"Анна"],"k":"Ид",)") + s6 + R"(,"_type":"record"})"},
      {"record v2", WriteJson(record, 2),
       Utf8(LR"({"d":{"Ид":7,"Имя":"Анна"},"k":"Ид","s":{"Ид":"Число целое","Имя":"Строка"}})")},
      {"record set v1", WriteJson(set, 1), Utf8(LR"({"d":[[7,"Анна"]],"k":"Ид",)") + s6 + "}"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual) << c.name;
}

TEST(RecordFormTest, FormatFirstWhenTheOrderParameterIsFalse) {
  MemberOrder order(false);
  const Record record = Person(PersonFormat(), 7, L"Анна");
  EXPECT_EQ(Utf8(LR"({"s":[{"n":"Ид","t":"Число целое"},{"n":"Имя","t":"Строка"}],"f":0,"d":[7,"Анна"],"k":"Ид","_type":"record"})"),
            WriteJson(record, 5));
}

FieldDictionary Dictionary(std::initializer_list<std::pair<int, const wchar_t*>> items) {
  FieldDictionary d;
  for (const auto& item : items) d.Insert(item.first, std::wstring(item.second));
  return d;
}

// One column per value form, with a text for row 0 (row 1 stays null).
struct Column {
  const wchar_t* name;
  FieldType type;
  const wchar_t* text;
};

const Column kColumns[] = {
    {L"b", ftBool, L"true"},
    {L"i16", ftInt16, L"-12"},
    {L"i64", ftInt64, L"9007199254740993"},
    {L"f", ftFloat, L"1.5"},
    {L"d", ftDouble, L"-2.25"},
    {L"m", ftMoney, L"12.34"},
    {L"s", ftString, L"строка \"в кавычках\""},
    {L"fl", ftFlags, nullptr},
    {L"e", ftEnum, nullptr},
    {L"dt", ftDate, L"2024-02-29"},
    {L"tm", ftTime, L"13:45:10"},
    {L"ts", ftDateTime, nullptr},
    {L"bin", ftBinary, nullptr},
    {L"ln", ftLinkNTo1, L"42"},
    {L"u", ftUuid, L"0123abcd-4567-89ab-cdef-0123456789ab"},
    {L"ai", ftInt64Array, nullptr},
    {L"as", ftStringArray, nullptr},
    {L"ab", ftBoolArray, nullptr},
    {L"ad", ftDoubleArray, nullptr},
    {L"id", ftObjectId, nullptr},
    {L"any", ftAnyValue, nullptr},
    {L"iv", ftTimeInterval, nullptr},
};

std::shared_ptr<const RecordFormat> WideFormat() {
  auto format = std::make_shared<RecordFormat>();
  for (const auto& c : kColumns) {
    if (c.type == ftMoney) {
      format->Add(StringView(c.name), ftMoney, PrecisionSetter{2}, 0);
    } else if (c.type == ftFlags || c.type == ftEnum) {
      format->Add(StringView(c.name), c.type, Dictionary({{0, L"a"}, {1, L"b"}, {5, L"c"}}), 0);
    } else if (c.type == ftLinkNTo1) {
      format->Add(StringView(c.name), c.type, StringView(L"Таблица"), 0);
    } else {
      format->Add(StringView(c.name), c.type, 0);
    }
  }
  return format;
}

RecordSet WideSet() {
  const auto format = WideFormat();
  RecordSet set(format, L"");
  Record row(format);
  for (size_t i = 0; i < row.Count(); ++i) {
    IField& field = row[i];
    if (kColumns[i].text != nullptr) {
      field.Assign(StringView(kColumns[i].text));
      continue;
    }
    switch (kColumns[i].type) {
      case ftFlags: {
        TriFlags flags;
        flags.Set(0, true);
        flags.Set(5, false);
        field.Assign(flags);
        break;
      }
      case ftEnum: field.Assign(EnumInfo(5)); break;
      case ftDateTime: field.Assign(DateTime::FromString(StringView(L"2024-02-29 13:45:10"))); break;
      case ftBinary: field.Assign(Binary(std::vector<unsigned char>{0, 1, 2, 255})); break;
      case ftInt64Array: field.Assign(OptArray<long long>{1, boost::none, -3}); break;
      case ftStringArray: field.Assign(OptArray<std::wstring>{std::wstring(L"x"), boost::none}); break;
      case ftBoolArray: field.Assign(OptArray<bool>{true, boost::none, false}); break;
      case ftDoubleArray: field.Assign(OptArray<double>{0.5, boost::none}); break;
      case ftObjectId: field.Assign(ObjectId(L"имя", 77)); break;
      case ftAnyValue: {
        HashTable table;
        table.Append(StringView(L"k"), AnyValue(3LL));
        field.Assign(AnyValue(table));
        break;
      }
      case ftTimeInterval: field.Assign(TimeInterval::FromString(std::wstring(L"P1DT2H3M4S"))); break;
      default: break;
    }
  }
  set.AddRow(row);
  set.AddRow(Record(format));
  return set;
}

// The text a cell reads back as. Known departures: an identifier is a bare
// integer at protocol 1 and reads back without its name; a null flags field
// is written as one null per described flag and reads back as flags that
// are all without a value.
std::wstring ExpectedText(const IField& field, int version) {
  if (version == 1 && field.Type() == ftObjectId && field.ContainsValue()) return L"77";
  if (field.Type() == ftFlags && !field.ContainsValue()) return L"[null,null,null]";
  return ToString(field);
}

// Write -> read at every version gives the same cells.
TEST(RecordFormTest, RecordSetRoundTripsAtEveryVersion) {
  const RecordSet set = WideSet();
  for (int version = 1; version <= 6; ++version) {
    const std::string json = WriteJson(set, version);
    JsonObjectReader reader(json, version);
    RecordSet read(std::make_shared<RecordFormat>(), L"");
    ASSERT_NO_THROW(Serialization<RecordSet>::Read(reader, read)) << version << " " << json;
    ASSERT_EQ(set.Size(), read.Size()) << version;
    for (size_t r = 0; r < set.Size(); ++r) {
      ASSERT_EQ(set[r].Count(), read[r].Count()) << version;
      for (size_t c = 0; c < set[r].Count(); ++c) {
        const IField& expected = set[r][c];
        const IField& actual = read[r][c];
        EXPECT_EQ(expected.FieldName(), actual.FieldName());
        const std::wstring want = ExpectedText(expected, version);
        EXPECT_EQ(Utf8(want), Utf8(ToString(actual)))
            << "version " << version << " row " << r << " column " << Utf8(expected.FieldName()) << "\n" << json;
      }
    }
  }
}

TEST(RecordFormTest, RecordRoundTripsAtEveryVersion) {
  const RecordSet set = WideSet();
  for (int version = 1; version <= 6; ++version) {
    for (size_t r = 0; r < set.Size(); ++r) {
      const std::string json = WriteJson(set[r], version);
      JsonObjectReader reader(json, version);
      Record read;
      ASSERT_NO_THROW(Serialization<Record>::Read(reader, read)) << version << " " << json;
      ASSERT_EQ(set[r].Count(), read.Count()) << version << " " << json;
      for (size_t c = 0; c < read.Count(); ++c) {
        const std::wstring want = ExpectedText(set[r][c], version);
        EXPECT_EQ(Utf8(want), Utf8(ToString(read[c])))
            << "version " << version << " row " << r << " column " << Utf8(read.FieldName(c)) << "\n" << json;
      }
    }
  }
}

template <class F>
std::string Failure(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return Utf8(e.ErrorMessage());
  }
  return "no error";
}

bool Contains(const std::string& text, const std::wstring& part) { return text.find(Utf8(part)) != std::string::npos; }

// Row cells follow the rule of their own column, row after row: numbers
// reach double and money cells through their text (a money value keeps
// digits that a double would lose, then takes the column's precision of
// 2), an object in an integer cell leaves it as it was and the next element
// goes to the next column, null gives a null cell.
TEST(RecordFormTest, RowCellsFollowTheirColumn) {
  const char* json =
      R"({"s":[{"n":"i","t":"Число целое"},{"n":"d","t":"Число вещественное"},{"n":"m","t":"Деньги"},)"
      R"({"n":"s","t":"Строка"},{"n":"b","t":"Логическое"},{"n":"dt","t":"Дата"}],"d":[)"
      R"([1,1.50,"12.10","a",true,"2024-02-29"],)"
      R"([{},2e0,123456789012345.6789,5,false,null],)"
      R"([-3,-0.0,7,"ж",null,"2000-01-01"]]})";
  const char* expected[][6] = {
      {"1", "1.5", "12.10", "a", "true", "2024-02-29"},
      {"null", "2", "123456789012345.68", "5", "false", "null"},
      {"-3", "-0", "7.00", "ж", "null", "2000-01-01"},
  };
  JsonObjectReader reader(json, 6);
  std::shared_ptr<RecordSet> set;
  ASSERT_NO_THROW(ReadValue(reader, set));
  ASSERT_EQ(3u, set->Size());
  for (size_t r = 0; r < 3; ++r) {
    for (size_t c = 0; c < 6; ++c) {
      EXPECT_EQ(expected[r][c], Utf8(ToString((*set)[r][c]))) << "row " << r << " column " << c;
    }
  }
}

// An error in a cell is told under that cell's field name, whatever rule
// its column reads it by and in whichever row; an element past the last
// column is refused as such, under no field.
TEST(RecordFormTest, RowCellErrorsNameTheirField) {
  const std::string head =
      R"({"s":[{"n":"i","t":"Число целое"},{"n":"s","t":"Строка"},{"n":"d","t":"Число вещественное"},)"
      R"({"n":"b","t":"Логическое"},{"n":"dt","t":"Дата"}],"d":[[1,"a",1.5,true,null],)";
  const struct {
    const char* row;
    const wchar_t* field;  // null: the error of an element past the last field
  } cases[] = {
      {R"(["x","a",1.5,true,null])", L"i"},
      {R"([1,"a","x",true,null])", L"d"},
      {R"([1,"a",1.5,5,null])", L"b"},
      {R"([1,"a",1.5,true,"x"])", L"dt"},
      {R"([1,"a",1.5,true,null,7])", nullptr},
  };
  for (const auto& c : cases) {
    JsonObjectReader reader(head + c.row + "]}", 6);
    const std::string message = Failure([&] {
      std::shared_ptr<RecordSet> set;
      ReadValue(reader, set);
    });
    if (c.field == nullptr) {
      EXPECT_TRUE(Contains(message, L"Произошла попытка обратится к полю по индексу 5")) << c.row << ": " << message;
      EXPECT_FALSE(Contains(message, L"Unable to parse value of field")) << c.row << ": " << message;
    } else {
      EXPECT_EQ(0u, message.find(Utf8(L"Unable to parse value of field \"" + std::wstring(c.field) +
                                      L"\" due to the following error:\n>> ")))
          << c.row << ": " << message;
    }
  }
}

// Each row read starts as a new empty row of the set: a cell that a short
// row leaves out keeps that row's own initial value, so a column that
// makes a new UUID for every row gets a different one in each row.
TEST(RecordFormTest, RowsStartAsNewRowsOfTheSet) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"n", ftInt64, 0);
  format->Add(L"u", ftUuid, foNEW_UUID_BY_DEFAULT);
  const std::shared_ptr<const RecordFormat> given = format;
  const char* json = R"({"d":[[1],[2],[3]]})";
  for (int version : {2, 6}) {
    SCOPED_TRACE(version);
    JsonObjectReader reader(json, version);
    std::shared_ptr<RecordSet> set;
    ASSERT_NO_THROW(ReadValue(reader, set, given));
    ASSERT_EQ(3u, set->Size());
    std::vector<std::wstring> ids;
    for (size_t r = 0; r < set->Size(); ++r) {
      EXPECT_EQ(static_cast<long long>(r) + 1, (*set)[r][size_t{0}].To<long long>());
      ASSERT_FALSE((*set)[r][size_t{1}].IsNull()) << "row " << r;
      ids.push_back((*set)[r][size_t{1}].To<std::wstring>());
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
  }
}

TEST(RecordFormTest, ReadingErrors) {
  const struct {
    const char* name;
    int version;
    bool record_set;
    const char* json;
    const wchar_t* message;
  } cases[] = {
      {"record in an array", 6, false, "[]",
       L"Во время разбора записи из JSON произошла ошибка: запись должна содержаться внутри объекта JSON"},
      {"record data null", 3, false, R"({"d":null})", L"Блок данных записи (секция \"d\") должен быть массивом"},
      {"record set scalar", 6, true, "5", L"Выборка должна содержаться внутри объекта JSON"},
      {"record set data scalar", 6, true, R"({"d":5})", L"Блок данных должен быть массивом"},
      {"row not an array", 6, true, R"({"s":[{"n":"a","t":"Строка"}],"d":[5]})", L"Запись выборки должна быть массивом"},
      {"string as object type", 6, true, R"({"s":[{"n":"a","t":{"n":"Строка"}}],"d":[]})",
       L"Неожиданный тип формата поля Строка"},
      {"array without element type", 6, true, R"({"s":[{"n":"a","t":{"n":"Массив"}}],"d":[]})",
       L"Не указан тип массива (в формате отсутствует тэг \"t\")"},
      {"array of records", 6, true, R"({"s":[{"n":"a","t":{"n":"Массив","t":"Запись"}}],"d":[]})",
       L"Неподдерживаемый тип сложного формата"},
      {"type as array", 6, true, R"({"s":[{"n":"a","t":[]}],"d":[]})", L"Неправильное описание формата поля a"},
      {"enumeration key not a number", 6, true, R"({"s":[{"n":"a","t":{"n":"Перечисляемое","s":{"x":"A"}}}]})",
       L"Ошибка при разборе описания перечисляемого типа либо типа \"флаги\""},
      {"enumeration names repeated", 6, true,
       R"({"s":[{"n":"a","t":{"n":"Перечисляемое","s":{"1":"A","2":"A"}}}]})",
       L"Описание поля флагов или перечисляемого поля не может содержать одноименные элементы ( A )"},
      {"flag number 32", 6, true, R"({"s":[{"n":"a","t":{"n":"Флаги","s":{"32":"A"}}}]})",
       L"Недопустимый номер флага 32"},
      {"flag number -1", 2, false, R"({"d":{"a":null},"s":{"a":{"Флаги":{"-1":"A"}}}})",
       L"Недопустимый номер флага -1"},
      {"unknown type name", 6, true, R"({"s":[{"n":"a","t":"Нечто"}]})",
       L"Неизвестная строковая константа типа поля Нечто"},
      {"array for a string cell", 6, true, R"({"s":[{"n":"a","t":"Строка"}],"d":[[[1]]]})",
       L"Unable to parse value of field \"a\" due to the following error:\n>> Значение поля a не может быть массивом"},
      {"more flags than described", 6, true,
       R"({"s":[{"n":"a","t":{"n":"Флаги","s":{"0":"A","1":"B","2":"C"}}}],"d":[[[true,true,true,true]]]})",
       L"Число флагов в формате поля \"3\" не совпадает с числом полученных флагов \"4\""},
      {"old form data scalar", 2, false, R"({"d":5,"s":5})",
       L"Блок данных должен быть объектом. Убедитесь, что Вы используете стандартный сериализатор VURI"},
      {"old form object for a string", 2, false, R"({"d":{"a":{}},"s":{"a":"Строка"}})",
       L"Значение поля \"a\" не может объектом"},
      {"old form fewer flags", 2, false, R"({"d":{"a":[true,false]},"s":{"a":{"Флаги":{"0":"A","1":"B","2":"C"}}}})",
       L"Несоответствие количества флагов формату поля a"},
      {"old form bad flag", 2, false, R"({"d":{"a":[true,null,"x"]},"s":{"a":{"Флаги":{"0":"A","1":"B","2":"C"}}}})",
       L"Недопустимое значение x флага C в поле a"},
      {"old form description", 2, false, R"({"d":{"a":1},"s":{"a":[]}})", L"Ошибка в описании формата записи"},
  };
  for (const auto& c : cases) {
    JsonObjectReader reader(c.json, c.version);
    const std::string message = Failure([&] {
      if (c.record_set) {
        std::shared_ptr<RecordSet> set;
        ReadValue(reader, set);
      } else {
        std::shared_ptr<Record> record;
        ReadValue(reader, record);
      }
    });
    EXPECT_TRUE(Contains(message, c.message)) << c.name << ": " << message;
  }
  JsonObjectReader null_reader("null", 6);
  RecordSet set(PersonFormat(), L"");
  EXPECT_EQ(Utf8(L"Неверный тип аргумента (передан NULL, ожидался набор записей)"),
            Failure([&] { ReadValue(null_reader, set); }));
}

TEST(RecordFormTest, NullAndEmptyForms) {
  JsonObjectReader null_reader("null", 6);
  std::shared_ptr<Record> record = std::make_shared<Record>();
  ReadValue(null_reader, record);
  EXPECT_FALSE(record);
  boost::optional<RecordSet> set = RecordSet(PersonFormat(), L"");
  ReadValue(null_reader, set);
  EXPECT_FALSE(set);
  // The old form's empty data array gives an empty record, not an error.
  JsonObjectReader empty_old(R"({"d":[],"s":5})", 2);
  Record read = Person(PersonFormat(), 1, L"x");
  ReadValue(empty_old, read);
  EXPECT_EQ(0u, read.Count());
}

// Formats that write no value into a row, or have no description, are
// refused before any row is written short.
TEST(RecordFormTest, WritingErrors) {
  auto format_of = [](std::initializer_list<std::pair<const wchar_t*, FieldType>> fields, int key_flags = 0) {
    auto format = std::make_shared<RecordFormat>();
    for (const auto& f : fields) format->Add(StringView(f.first), f.second, key_flags);
    return std::shared_ptr<const RecordFormat>(format);
  };
  const struct {
    const char* name;
    std::shared_ptr<const RecordFormat> format;
    int version;
    bool record_set;
    const wchar_t* message;
  } cases[] = {
      {"two keys", format_of({{L"a", ftInt64}, {L"b", ftInt32}}, foPRIMARY_KEY), 6, true,
       L"Формат не может содержать второй первичный ключ (b)"},
      {"string key", format_of({{L"a", ftString}}, foPRIMARY_KEY), 6, false, L"Поле \"a\" не может быть первичным ключом"},
      {"sort list column", format_of({{L"a", ftSortingList}}), 6, true, L"Неподдерживаемый формат поля"},
      {"sort list in an old record", format_of({{L"a", ftSortingList}}), 2, false,
       L"Неподдерживаемый формат поля записи"},
      {"hierarchy at v0", format_of({{L"a", ftObjectId}, {L"a$", ftBool}}), 0, false,
       L"Тип 'Иерархия' поддерживается только на версии протокола <= 2 "},
  };
  for (const auto& c : cases) {
    // Record sets without rows: this build's fields hold no value of some
    // of these types.
    const std::string message = Failure([&] {
      if (c.record_set) {
        WriteJson(RecordSet(c.format, L""), c.version);
      } else {
        WriteJson(Record(c.format), c.version);
      }
    });
    EXPECT_EQ(Utf8(c.message), message) << c.name;
  }
  // The row types refused in record sets are written in a record.
  auto sorted = format_of({{L"a", ftSortingList}});
  Record record(sorted);
  record[size_t{0}].Assign(std::vector<dbi::ColumnSortParameters>{{L"x", 1, 0}});
  EXPECT_EQ(Utf8(LR"({"f":0,"d":[{"f":1,"d":[["x",true,false]],"s":[{"n":"n","t":"Строка"},{"n":"o","t":"Логическое"},{"n":"l","t":"Логическое"}],"_type":"recordset"}],"s":[{"n":"a","t":"Выборка"}],"_type":"record"})"),
            WriteJson(record, 6));
}

// Identifier Раздел with node-kind (@) and has-children ($) companions.
std::shared_ptr<const RecordFormat> HierarchyFormat(bool with_has_children) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"Раздел", ftObjectId, 0);
  format->Add(L"Раздел@", ftBool, 0);
  if (with_has_children) format->Add(L"Раздел$", ftBool, 0);
  return format;
}

TEST(RecordFormTest, HierarchyColumnsPerVersion) {
  for (bool with_has_children : {true, false}) {
    const auto format = HierarchyFormat(with_has_children);
    RecordSet set(format, L"");
    Record row(format);
    row[size_t{0}].Assign(ObjectId(L"т", 5));
    row[size_t{1}].Assign(true);
    if (with_has_children) row[size_t{2}].Assign(false);
    set.AddRow(row);
    const std::string v1 = WriteJson(set, 1);
    const std::string v2 = WriteJson(set, 2);
    const std::string v3 = WriteJson(set, 3);
    EXPECT_TRUE(Contains(v1, LR"("d":[[[true,5]]])")) << v1;
    EXPECT_TRUE(Contains(v1, LR"("s":[{"n":"Раздел","t":{"n":"Иерархия","b":true,"f":null}}])")) << v1;
    EXPECT_TRUE(Contains(v2, with_has_children ? LR"("d":[[[[5,"т"],true,false]]])" : LR"("d":[[[[5,"т"],true,null]]])"))
        << v2;
    // From protocol 3 the columns stay separate; a lone "@" companion gets
    // an extra "$" entry and an extra null in each row.
    EXPECT_TRUE(Contains(v3, with_has_children ? LR"("d":[[[5,"т"],true,false]])" : LR"("d":[[[5,"т"],true,null]])"))
        << v3;
    EXPECT_TRUE(Contains(v3, LR"({"n":"Раздел$","t":"Логическое","s":"Иерархия"})")) << v3;
    // Protocol 2 reads the merged column back into the three fields.
    JsonObjectReader reader(v2, 2);
    std::shared_ptr<RecordSet> read;
    ReadValue(reader, read);
    ASSERT_EQ(3u, read->Format()->Count());

    EXPECT_EQ(5, *(*read)[0][size_t{0}].Ref<ObjectId>().Id());
    EXPECT_TRUE((*read)[0][size_t{1}].GetBool());
    if (with_has_children) {
      EXPECT_FALSE((*read)[0][size_t{2}].GetBool());
    } else {
      EXPECT_TRUE((*read)[0][size_t{2}].IsNull());
    }
  }
}

// At protocol 6 a format is described once per call; an equal format that
// is another object shares its number.
TEST(RecordFormTest, FormatNumbersWithinOneCall) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"a", ftSortingList, 0);
  format->Add(L"b", ftSortingList, 0);
  Record record{std::shared_ptr<const RecordFormat>(format)};
  record[size_t{0}].Assign(std::vector<dbi::ColumnSortParameters>{{L"x", 1, 0}});
  record[size_t{1}].Assign(std::vector<dbi::ColumnSortParameters>{{L"y", 0, 1}});
  const std::string json = WriteJson(record, 6);
  const std::string nested_first = Utf8(LR"({"f":1,"d":[["x",true,false]],"s":[)");
  const std::string nested_second = Utf8(LR"({"f":1,"d":[["y",false,true]],"_type":"recordset"})");
  EXPECT_NE(std::string::npos, json.find(nested_first)) << json;
  EXPECT_NE(std::string::npos, json.find(nested_second)) << json;
  // At protocol 5 every object is described.
  const std::string v5 = WriteJson(record, 5);
  EXPECT_NE(std::string::npos, v5.find(Utf8(LR"({"d":[["y",false,true]],"s":[)"))) << v5;
}

// Rows of one record set share its format; a second top-level call does not
// know the first call's numbers.
TEST(RecordFormTest, FormatCacheIsPerCall) {
  JsonObjectReader with_s(Utf8(LR"({"f":7,"s":[{"n":"a","t":"Строка"}],"d":["x"]})"), 6);
  Record first;
  ReadValue(with_s, first);
  ASSERT_EQ(1u, first.Count());
  JsonObjectReader without_s(R"({"f":7,"d":[]})", 6);
  Record second = first;
  ReadValue(without_s, second);
  EXPECT_EQ(0u, second.Count());
  // Protocol 5 does not read "f" at all.
  JsonObjectReader v5(Utf8(LR"({"f":"not a number","s":[{"n":"a","t":"Строка"}],"d":["x"]})"), 5);
  Record third;
  ReadValue(v5, third);
  EXPECT_EQ(L"x", third[size_t{0}].GetString());
}

// Enumerations: "null" first for a nullable one from protocol 2; with the
// localisation parameter a localised copy follows (names repeated when no
// translator is installed).
TEST(RecordFormTest, EnumerationDictionaries) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(StringView(L"e"), ftEnum, Dictionary({{0, L"Нет"}, {1, L"Да"}}), 0);
  const Record record{std::shared_ptr<const RecordFormat>(format)};
  const std::string s = Utf8(LR"({"0":"Нет","1":"Да"})");
  const std::string with_null = Utf8(LR"({"null":null,"0":"Нет","1":"Да"})");
  EXPECT_NE(std::string::npos, WriteJson(record, 2).find(Utf8(LR"("s":{"e":{"Перечисляемое":)") + with_null))
      << WriteJson(record, 2);
  EXPECT_NE(std::string::npos, WriteJson(record, 1).find(Utf8(LR"("s":{"e":{"Перечисляемое":)") + s + "}}"))
      << WriteJson(record, 1);
  Config::Instance().Set(kSerializationLocalizationKey, L"true");
  const std::string v6 = WriteJson(record, 6);
  const std::string v2 = WriteJson(record, 2);
  Config::Instance().Set(kSerializationLocalizationKey, L"false");
  EXPECT_NE(std::string::npos,
            v6.find(Utf8(LR"({"n":"Перечисляемое","s":)") + with_null + R"(,"sl":)" + with_null + "}"))
      << v6;
  EXPECT_NE(std::string::npos, v2.find(Utf8(LR"(,"Перечисляемое Локализованное":)") + with_null)) << v2;
  // Either way it reads back as one enumeration field with both entries.
  JsonObjectReader reader(v6, 6);
  Record read;
  ReadValue(reader, read);
  ASSERT_EQ(1u, read.Count());
  EXPECT_EQ(ftEnum, read.TypeOf(size_t{0}));
  EXPECT_EQ(2u, read.Format()->FormatOf(0).DictionarySize());
}

TEST(RecordFormTest, CursorValues) {
  RecordSet set(PersonFormat(), L"");
  set.AddRow(Person(set.Format(), 1, L"а"));
  set.AddRow(Person(set.Format(), 2, L"б"));
  const std::shared_ptr<ICursor> cursor = set.Cursor();
  const std::string json = WriteJson(cursor, 6);
  EXPECT_EQ(WriteJson(set, 6), json);
  EXPECT_EQ("null", WriteJson(std::shared_ptr<ICursor>(), 6));
  std::shared_ptr<ICursor> read;
  JsonObjectReader reader(json, 6);
  Serialization<std::shared_ptr<ICursor>>::Read(reader, read);
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->Next());
  EXPECT_EQ(L"а", read->Data()[size_t{1}].GetString());
  ASSERT_TRUE(read->Next());
  EXPECT_FALSE(read->Next());
  // Null leaves the target as it was.
  JsonObjectReader null_reader("null", 6);
  Serialization<std::shared_ptr<ICursor>>::Read(null_reader, read);
  EXPECT_TRUE(read);
}

// Sets held in the cells of a set's rows, of every shape the writer reads
// ahead (none, empty, with null texts, wider and longer than what is read
// ahead, with metadata, one set in two rows), are written as through a
// cursor over the rows, which reads nothing ahead: for row counts below, at
// and past the read-ahead's depth.
TEST(RecordFormTest, NestedSetsWriteAsThroughACursor) {
  const auto lines = [](size_t fields, size_t rows) {
    auto format = std::make_shared<RecordFormat>();
    for (size_t c = 0; c < fields; ++c) format->Add(L"п" + std::to_wstring(c), c % 2 ? ftInt64 : ftString, 0);
    auto set = std::make_shared<RecordSet>(format, L"");
    for (size_t r = 0; r < rows; ++r) {
      Record& row = set->AddRow();
      for (size_t c = 0; c < fields; ++c) {
        if (c % 2) {
          row[c].Assign(static_cast<long long>(r + c));
        } else if (r % 3 != 1) {
          row[c].Assign(StringView(L"строка " + std::to_wstring(r)));
        }
      }
    }
    return set;
  };
  auto outer = std::make_shared<RecordFormat>();
  outer->Add(L"Ид", ftInt64, 0);
  outer->Add(L"Строки", ftRecordSet, 0);
  outer->Add(L"Ещё", ftRecordSet, 0);
  for (size_t count : {1, 2, 7, 8, 9, 30}) {
    RecordSet set(std::shared_ptr<const RecordFormat>(outer), L"");
    std::shared_ptr<RecordSet> previous = lines(2, 2);
    for (size_t i = 0; i < count; ++i) {
      Record& row = set.AddRow();
      row[size_t{0}].Assign(static_cast<long long>(i));
      std::shared_ptr<RecordSet> nested;
      switch (i % 6) {
        case 0: break;  // the cell stays null
        case 1: nested = lines(0, 0); break;
        case 2: nested = lines(2, 4); break;
        case 3: nested = lines(20, 7); break;
        case 4: {
          nested = lines(2, 1);
          Record metadata(std::make_shared<RecordFormat>());
          metadata.AppendField(StringView(L"Примечание"), ftString, 0).Assign(StringView(L"к набору"));
          nested->SetMetadata(metadata);
          break;
        }
        default: nested = previous; break;
      }
      if (nested) {
        row[size_t{1}].Assign(nested);
        previous = nested;
      }
      row[size_t{2}].Assign(lines(2, i % 3));
    }
    for (int version : {3, 6}) {
      EXPECT_EQ(WriteJson(set.Cursor(), version), WriteJson(set, version)) << count << " rows, version " << version;
    }
  }
}

TEST(RecordFormTest, CursorRowLimits) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"n", ftInt64, 0);
  RecordSet set(std::shared_ptr<const RecordFormat>(format), L"");
  for (long long i = 0; i < 5; ++i) {
    Record row(set.Format());
    row[size_t{0}].Assign(i);
    set.AddRow(row);
  }
  const struct {
    unsigned long limit;
    bool from_end;
    const char* rows;
  } cases[] = {{2, false, "[[0],[1]]"}, {2, true, "[[3],[4]]"}, {10, false, "[[0],[1],[2],[3],[4]]"},
               {10, true, "[[0],[1],[2],[3],[4]]"}, {0, false, "[[0],[1],[2],[3],[4]]"}};
  for (const auto& c : cases) {
    for (bool inner : {true, false}) {
      JsonObjectWriter writer(3);
      writer.BeginObject();
      if (inner) {
        WriteCursor(writer, &set, c.limit, c.from_end);
      } else {
        // A cursor without an inner record set is read by stepping.
        std::shared_ptr<ICursor> cursor = set.Cursor();
        struct Outer : ICursor {
          std::shared_ptr<ICursor> inner;
          unsigned long CurrentAvailableRows() const override { return inner->CurrentAvailableRows(); }
          const RecordSet* InnerRecordSet() const override { return nullptr; }
          bool ImplIsEmpty() const override { return inner->IsEmpty(); }
          bool ImplNext() override { return inner->Next(); }
          const Record& ImplData() const override { return inner->Data(); }
          std::shared_ptr<const RecordFormat> ImplFormat() const override { return inner->Format(); }
          std::shared_ptr<ICursor> ImplClone() const override {
            auto copy = std::make_shared<Outer>();
            copy->inner = inner->Clone();
            return copy;
          }
        } outer;
        outer.inner = cursor;
        WriteCursor(writer, &outer, c.limit, c.from_end);
      }
      writer.EndObject();
      EXPECT_NE(std::string::npos, writer.Text().find(std::string("\"d\":") + c.rows))
          << c.limit << " " << c.from_end << " " << inner << " " << writer.Text();
    }
  }
}

}  // namespace
}  // namespace vuri
