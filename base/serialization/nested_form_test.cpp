// Records, record sets and files inside record fields and record-set cells.

#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/codecs/utf8_basic.h"
#include "base/fields/field_values.h"
#include "base/http/rpc_file.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/serialization/fake_json_object.h"
#include "base/serialization/nested_items_testing.h"
#include "base/serialization/record_form.h"

namespace vuri {
namespace {

using testing::Item;
using testing::ItemFormat;
using testing::Items;
using testing::JsonObjectReader;
using testing::JsonObjectWriter;
using testing::Utf8;
using testing::WriteJson;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Ид, a nested set of items, a nested item record and a file, per row.
RecordSet Orders(size_t rows) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"Ид", ftInt64, 0);
  format->Add(L"Строки", ftRecordSet, 0);
  format->Add(L"Главная", ftRecord, 0);
  format->Add(L"Файл", ftRpcFile, 0);
  RecordSet set(format, L"");
  for (size_t i = 0; i < rows; ++i) {
    Record& row = set.AddRow();
    row[size_t{0}].Assign(static_cast<long long>(i));
    row[size_t{1}].Assign(Items(static_cast<long long>(10 * i), i + 1));
    if (i == 1) {
      row[size_t{2}].SetNull();
    } else {
      row[size_t{2}].Assign(Item(static_cast<long long>(100 + i)));
    }
    RpcFile file;
    file.FromBytes(std::string("file\0") + std::to_string(i));
    row[size_t{3}].Assign(file);
  }
  return set;
}

void ExpectSameItems(const RecordSet& expected, const RecordSet& actual, const std::string& where) {
  ASSERT_EQ(expected.Size(), actual.Size()) << where;
  for (size_t r = 0; r < expected.Size(); ++r) {
    for (size_t c = 0; c < expected[r].Count(); ++c) {
      EXPECT_EQ(Utf8(ToString(expected[r][c])), Utf8(ToString(actual[r][c]))) << where << " row " << r;
    }
  }
}

void ExpectSameOrders(const RecordSet& expected, const RecordSet& actual, const std::string& where) {
  ASSERT_EQ(expected.Size(), actual.Size()) << where;
  for (size_t r = 0; r < expected.Size(); ++r) {
    const Record& want = expected[r];
    const Record& got = actual[r];
    EXPECT_EQ(want[size_t{0}].GetInt64(), got[size_t{0}].GetInt64()) << where;
    ExpectSameItems(*want[size_t{1}].Ref<std::shared_ptr<RecordSet>>(), *got[size_t{1}].Ref<std::shared_ptr<RecordSet>>(),
                    where);
    ASSERT_EQ(want[size_t{2}].IsNull(), got[size_t{2}].IsNull()) << where << " row " << r;
    if (!want[size_t{2}].IsNull()) {
      const Record& a = *want[size_t{2}].Ref<std::shared_ptr<Record>>();
      const Record& b = *got[size_t{2}].Ref<std::shared_ptr<Record>>();
      EXPECT_EQ(a[size_t{0}].GetInt64(), b[size_t{0}].GetInt64()) << where;
      EXPECT_TRUE(b[size_t{1}].IsNull()) << where;
    }
    EXPECT_EQ(want[size_t{3}].Ref<RpcFile>().ToBytes(), got[size_t{3}].Ref<RpcFile>().ToBytes()) << where;
  }
}

TEST(NestedFormTest, RecordSetCellsRoundTripAtEveryVersion) {
  const RecordSet set = Orders(3);
  for (int version = 1; version <= 6; ++version) {
    const std::string json = WriteJson(set, version);
    JsonObjectReader reader(json, version);
    RecordSet read;
    ASSERT_NO_THROW(Serialization<RecordSet>::Read(reader, read)) << version << " " << json;
    ExpectSameOrders(set, read, "version " + std::to_string(version) + " " + json);
  }
}

TEST(NestedFormTest, RecordFieldsRoundTripAtEveryVersion) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"Строки", ftRecordSet, 0);
  format->Add(L"Главная", ftRecord, 0);
  format->Add(L"Пусто", ftRecordSet, 0);
  Record record{std::shared_ptr<const RecordFormat>(format)};
  record[size_t{0}].Assign(Items(5, 2));
  record[size_t{1}].Assign(Item(7));
  record[size_t{2}].SetNull();
  for (int version = 1; version <= 6; ++version) {
    const std::string json = WriteJson(record, version);
    JsonObjectReader reader(json, version);
    Record read;
    ASSERT_NO_THROW(Serialization<Record>::Read(reader, read)) << version << " " << json;
    const std::string where = "version " + std::to_string(version) + " " + json;
    ExpectSameItems(*Items(5, 2), *read[size_t{0}].Ref<std::shared_ptr<RecordSet>>(), where);
    EXPECT_EQ(7, (*read[size_t{1}].Ref<std::shared_ptr<Record>>())[size_t{0}].GetInt64()) << where;
    EXPECT_TRUE(read[size_t{2}].IsNull()) << where;
  }
}

// Nested sets of equal formats (distinct objects) share one number at
// protocol 6: only the first carries "s", and the reader finds the later
// ones' format through the number.
TEST(NestedFormTest, EqualNestedFormatsShareOneNumber) {
  const RecordSet set = Orders(4);
  const std::string json = WriteJson(set, 6);
  const std::string items_s = Utf8(LR"("s":[{"n":"Код","t":"Число целое"},{"n":"Имя","t":"Строка"}])");
  EXPECT_EQ(1u, Count(json, items_s)) << json;
  EXPECT_EQ(1u, Count(json, R"("f":0)")) << json;
  // 4 nested sets and 3 nested records, all of format 1.
  EXPECT_EQ(7u, Count(json, R"({"f":1,)")) << json;
  EXPECT_EQ(0u, Count(json, R"("f":2)")) << json;
  // At protocol 5 every nested object is described.
  EXPECT_EQ(7u, Count(WriteJson(set, 5), items_s));
  // A second top-level call numbers afresh; the reader's cache is per call.
  JsonObjectReader reader(json, 6);
  RecordSet read;
  Serialization<RecordSet>::Read(reader, read);
  ExpectSameOrders(set, read, json);
}

// Formats that differ only in what a money column's precision or a
// dictionary holds get numbers of their own; equal ones, the same object or
// not, share the first one's number, in order of first appearance.
TEST(NestedFormTest, FormatNumbersFollowEqualityNotLayout) {
  const auto money = [](int precision) {
    auto format = std::make_shared<RecordFormat>();
    format->Add(StringView(L"Сумма"), ftMoney, PrecisionSetter{precision}, 0);
    return std::shared_ptr<const RecordFormat>(format);
  };
  const auto choice = [](const wchar_t* name) {
    FieldDictionary dictionary;
    dictionary.Insert(1, std::wstring(name));
    auto format = std::make_shared<RecordFormat>();
    format->Add(StringView(L"Сумма"), ftEnum, dictionary, 0);
    return std::shared_ptr<const RecordFormat>(format);
  };
  const std::shared_ptr<const RecordFormat> two = money(2);
  const struct {
    std::shared_ptr<const RecordFormat> format;
    long long number;
    bool described;
  } cells[] = {
      {two, 1, true},          {two, 1, false},          {money(4), 2, true},      {money(2), 1, false},
      {money(4), 2, false},    {choice(L"a"), 3, true},  {choice(L"b"), 4, true},  {choice(L"b"), 4, false},
      {choice(L"a"), 3, false}, {two, 1, false},
  };
  auto outer_format = std::make_shared<RecordFormat>();
  outer_format->Add(L"Строки", ftRecordSet, 0);
  RecordSet outer(std::shared_ptr<const RecordFormat>(outer_format), L"");
  for (const auto& cell : cells) outer.AddRow()[size_t{0}].Assign(std::make_shared<RecordSet>(cell.format, L""));
  const std::string json = WriteJson(outer, 6);
  JsonObjectReader reader(json, 6);
  size_t row = 0;
  reader.DoApplyTo(StringView(L"d"), [&](const IObjectReader& d) {
    d.DoIterateArray([&](const IObjectReader& values) {
      ASSERT_LT(row, std::size(cells));
      values.DoApplyTo(0ul, [&](const IObjectReader& nested) {
        long long number = -1;
        (*nested[StringView(L"f")]).Read(number);
        EXPECT_EQ(cells[row].number, number) << row << " " << json;
        EXPECT_EQ(cells[row].described, nested.HasMember(StringView(L"s"))) << row << " " << json;
      });
      ++row;
    });
  });
  EXPECT_EQ(std::size(cells), row);
}

// The record sets of one format number read in one call hold one format
// object; each still changes its columns on its own, and records of that
// number own copies of their own.
TEST(NestedFormTest, NestedSetsOfOneNumberShareTheirFormat) {
  const RecordSet source = Orders(4);
  const std::string json = WriteJson(source, 6);
  JsonObjectReader reader(json, 6);
  RecordSet read;
  Serialization<RecordSet>::Read(reader, read);
  ASSERT_EQ(4u, read.Size());
  const auto nested = [&read](size_t row) { return read[row][size_t{1}].Ref<std::shared_ptr<RecordSet>>(); };
  // Written back, the sets of one format object give the bytes read.
  EXPECT_EQ(json, WriteJson(read, 6));
  const std::shared_ptr<const RecordFormat> shared = nested(0)->Format();
  for (size_t row = 0; row < read.Size(); ++row) {
    EXPECT_EQ(shared.get(), nested(row)->Format().get()) << row << " " << json;
    if (row != 1) {
      EXPECT_NE(shared.get(), read[row][size_t{2}].Ref<std::shared_ptr<Record>>()->Format().get()) << row;
    }
  }

  nested(0)->AddCol<long long>(L"Новая", 0);
  nested(1)->DelCol(std::wstring(L"Имя"));
  RecordFormat renamed;
  renamed.Add(L"Название", ftString, 0);
  nested(2)->ChangeColumnFormat(L"Имя", renamed[size_t{0}]);
  read[size_t{0}][size_t{2}].Ref<std::shared_ptr<Record>>()->AppendField(L"Своё", ftInt64);
  Record total{[] {
    auto format = std::make_shared<RecordFormat>();
    format->Add(L"Итог", ftInt64, 0);
    return std::shared_ptr<const RecordFormat>(format);
  }()};
  total[size_t{0}].Assign(5ll);
  nested(0)->SetMetadata(total[size_t{0}]);
  nested(1)->AddRow()[size_t{0}].Assign(99ll);
  EXPECT_EQ(3u, nested(0)->Format()->Count());
  EXPECT_EQ(1u, nested(1)->Format()->Count());
  EXPECT_EQ(5, nested(0)->MetadataItem(L"Итог").GetInt64());
  EXPECT_EQ(3u, nested(1)->Size());
  for (size_t row : {1, 2, 3}) EXPECT_EQ(0u, nested(row)->Metadata().Count()) << row;
  EXPECT_EQ(L"Название", nested(2)->Format()->FieldName(1));
  // The untouched set and the shared format itself are as read.
  EXPECT_EQ(shared.get(), nested(3)->Format().get());
  EXPECT_TRUE(*shared == *testing::ItemFormat()) << json;
  ExpectSameItems(*source[3][size_t{1}].Ref<std::shared_ptr<RecordSet>>(), *nested(3), json);
  EXPECT_EQ(2u, read[size_t{2}][size_t{2}].Ref<std::shared_ptr<Record>>()->Count());
}

// A key member marks its field in the set's own format only: sets of the
// number without one, or with another key, keep theirs; sets with the same
// key share the keyed format.
TEST(NestedFormTest, KeyMemberOfASharedFormat) {
  const std::string json = Utf8(LR"({"f":0,"s":[{"n":"Строки","t":"Выборка"}],"d":[)"
                                LR"([{"f":1,"k":"a","s":[{"n":"a","t":"Число целое"},{"n":"b","t":"Число целое"}],"d":[[1,2]]}],)"
                                LR"([{"f":1,"d":[[3,4]]}],)"
                                LR"([{"f":1,"k":"b","d":[[5,6]]}],)"
                                LR"([{"f":1,"k":"a","d":[[7,8]]}],)"
                                LR"([{"f":1,"k":"нет","d":[[9,10]]}],)"
                                LR"([{"f":1,"k":"b","d":[[11,12]]}]]})");
  const struct {
    unsigned long long a_flags, b_flags;
    size_t same_as;  // the first row whose set has the same format object
  } rows[] = {
      {foPRIMARY_KEY, 0, 0}, {0, 0, 1}, {0, foPRIMARY_KEY, 2}, {foPRIMARY_KEY, 0, 0}, {0, 0, 1}, {0, foPRIMARY_KEY, 2},
  };
  JsonObjectReader reader(json, 6);
  RecordSet read;
  Serialization<RecordSet>::Read(reader, read);
  ASSERT_EQ(std::size(rows), read.Size());
  for (size_t row = 0; row < read.Size(); ++row) {
    const RecordSet& set = *read[row][size_t{0}].Ref<std::shared_ptr<RecordSet>>();
    const RecordFormat& format = *set.Format();
    EXPECT_EQ(rows[row].a_flags, format[size_t{0}].Flags()) << "row " << row;
    EXPECT_EQ(rows[row].b_flags, format[size_t{1}].Flags()) << "row " << row;
    EXPECT_EQ(read[rows[row].same_as][size_t{0}].Ref<std::shared_ptr<RecordSet>>()->Format().get(), &format)
        << "row " << row;
    EXPECT_EQ(static_cast<long long>(2 * row + 1), set[size_t{0}][size_t{0}].GetInt64()) << "row " << row;
  }
}

// A tree whose nested sets have the format of the set holding them: every
// level is read with the top level's number, the rows of a nested level
// while those of the level holding it are still being read.
TEST(NestedFormTest, TreeOfOneFormatRoundTrips) {
  const auto level_format = [] {
    auto format = std::make_shared<RecordFormat>();
    format->Add(L"Имя", ftString, 0);
    format->Add(L"Дети", ftRecordSet, 0);
    format->Add(L"Путь", ftString, 0);
    return std::shared_ptr<const RecordFormat>(format);
  };
  std::function<std::shared_ptr<RecordSet>(const std::wstring&, int)> level = [&](const std::wstring& path,
                                                                                   int depth) {
    auto set = std::make_shared<RecordSet>(level_format(), L"");
    for (int i = 0; i < 2; ++i) {
      const std::wstring name = path + L"/" + std::to_wstring(i);
      Record& row = set->AddRow();
      row[size_t{0}].Assign(StringView(L"узел " + name));
      if (depth > 0) {
        row[size_t{1}].Assign(level(name, depth - 1));
      } else {
        row[size_t{1}].SetNull();
      }
      row[size_t{2}].Assign(StringView(name));
    }
    return set;
  };
  const std::shared_ptr<RecordSet> tree = level(L"", 3);
  const std::string json = WriteJson(*tree, 6);
  EXPECT_EQ(1u, Count(json, R"("s":)")) << json;
  JsonObjectReader reader(json, 6);
  RecordSet read;
  Serialization<RecordSet>::Read(reader, read);
  EXPECT_EQ(json, WriteJson(read, 6));
  // Down the last branch: names and paths of every level in place.
  const RecordSet* at = &read;
  std::wstring path;
  for (int depth = 3; depth >= 0; --depth) {
    ASSERT_EQ(2u, at->Size()) << depth;
    path += L"/1";
    EXPECT_EQ(L"узел " + path, (*at)[1][size_t{0}].Ref<std::wstring>());
    EXPECT_EQ(path, (*at)[1][size_t{2}].Ref<std::wstring>());
    EXPECT_EQ(read.Format().get(), at->Format().get()) << depth;
    if (depth > 0) at = (*at)[1][size_t{1}].Ref<std::shared_ptr<RecordSet>>().get();
  }
}

// A set of many rows whose cells hold sets of any size, empty ones and
// nulls among them, in two columns: written and read back unchanged.
TEST(NestedFormTest, ManyRowsOfNestedSetsRoundTrip) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"Строки", ftRecordSet, 0);
  format->Add(L"Имя", ftString, 0);
  format->Add(L"Ещё", ftRecordSet, 0);
  RecordSet set(std::shared_ptr<const RecordFormat>(format), L"");
  const size_t rows = 150;
  for (size_t i = 0; i < rows; ++i) {
    Record& row = set.AddRow();
    if (i % 7 == 3) {
      row[size_t{0}].SetNull();
    } else {
      row[size_t{0}].Assign(Items(static_cast<long long>(10 * i), i % 9));
    }
    row[size_t{1}].Assign(StringView(L"строка " + std::to_wstring(i)));
    row[size_t{2}].Assign(Items(static_cast<long long>(i), i % 2));
  }
  for (int version : {3, 5, 6}) {
    const std::string json = WriteJson(set, version);
    JsonObjectReader reader(json, version);
    RecordSet read;
    Serialization<RecordSet>::Read(reader, read);
    EXPECT_EQ(json, WriteJson(read, version)) << version;
    ASSERT_EQ(rows, read.Size()) << version;
    for (size_t i = 0; i < rows; ++i) {
      const std::string where = "version " + std::to_string(version) + " row " + std::to_string(i);
      ASSERT_EQ(i % 7 == 3, read[i][size_t{0}].IsNull()) << where;
      if (i % 7 != 3) {
        ExpectSameItems(*set[i][size_t{0}].Ref<std::shared_ptr<RecordSet>>(),
                        *read[i][size_t{0}].Ref<std::shared_ptr<RecordSet>>(), where);
      }
      EXPECT_EQ(L"строка " + std::to_wstring(i), read[i][size_t{1}].Ref<std::wstring>()) << where;
      ExpectSameItems(*set[i][size_t{2}].Ref<std::shared_ptr<RecordSet>>(),
                      *read[i][size_t{2}].Ref<std::shared_ptr<RecordSet>>(), where);
    }
  }
}

TEST(NestedFormTest, FileForms) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"Файл", ftRpcFile, 0);
  Record record{std::shared_ptr<const RecordFormat>(format)};
  RpcFile file;
  file.FromBytes("abc");
  record[size_t{0}].Assign(file);
  for (int version : {3, 5, 6}) {
    // The adapter renders both the file and the binary form as Base64 text.
    const std::string json = WriteJson(record, version);
    EXPECT_NE(std::string::npos, json.find(R"("d":["YWJj"])")) << json;
    EXPECT_NE(std::string::npos, json.find(Utf8(LR"({"n":"Файл","t":"Файл-rpc"})"))) << json;
    JsonObjectReader reader(R"("YWJj")", version);
    Record target{std::shared_ptr<const RecordFormat>(format)};
    Serialization<IField>::Read(reader, target[size_t{0}]);
    EXPECT_EQ("abc", target[size_t{0}].Ref<RpcFile>().ToBytes()) << version;
  }
}

TEST(NestedFormTest, NestedErrorsNameTheField) {
  const std::string text = Utf8(
      LR"({"s":[{"n":"Строки","t":"Выборка"}],"d":[[{"s":[{"n":"a","t":"Число целое"}],"d":[["x"]]}]]})");
  JsonObjectReader reader(text, 6);
  RecordSet read;
  try {
    Serialization<RecordSet>::Read(reader, read);
    ADD_FAILURE() << "a text was read into an integer";
  } catch (const Exception& e) {
    EXPECT_EQ(0u, e.ErrorMessage().rfind(L"Unable to parse value of field \"Строки\"", 0)) << Utf8(e.ErrorMessage());
  }
  // A scalar for a record-set cell.
  JsonObjectReader scalar(Utf8(LR"({"s":[{"n":"Строки","t":"Выборка"}],"d":[[5]]})"), 6);
  try {
    Serialization<RecordSet>::Read(scalar, read);
    ADD_FAILURE() << "a scalar was read as a record set";
  } catch (const Exception& e) {
    EXPECT_NE(std::wstring::npos, e.ErrorMessage().find(L"Поле \"Строки\" типа \"Выборка\" должно быть объектом."))
        << Utf8(e.ErrorMessage());
  }
}

// "m" carries the metadata without the reserved entries, numbered afresh,
// and reads back into the set's metadata.
TEST(NestedFormTest, MetadataMember) {
  auto reserved_format = std::make_shared<RecordFormat>();
  reserved_format->Add(StringView(RecordSet::PATH_KEY), ftRecordSet, 0);
  reserved_format->Add(StringView(RecordSet::OUTCOME_KEY), ftRecord, 0);
  Record reserved{std::shared_ptr<const RecordFormat>(reserved_format)};
  reserved[size_t{0}].Assign(Items(1, 1));
  reserved[size_t{1}].Assign(Item(2));
  auto total_format = std::make_shared<RecordFormat>();
  total_format->Add(L"Итог", ftInt64, 0);
  Record total{std::shared_ptr<const RecordFormat>(total_format)};
  total[size_t{0}].Assign(5ll);

  RecordSet only_reserved = *Items(0, 1);
  only_reserved.SetMetadata(reserved[size_t{0}]);
  only_reserved.SetMetadata(reserved[size_t{1}]);
  EXPECT_EQ(std::string::npos, WriteJson(only_reserved, 6).find(R"("m":)")) << WriteJson(only_reserved, 6);

  RecordSet set = only_reserved;
  set.SetMetadata(total[size_t{0}]);
  for (int version = 1; version <= 6; ++version) {
    const std::string json = WriteJson(set, version);
    if (version == 6) {
      EXPECT_NE(std::string::npos, json.find(Utf8(LR"("m":{"f":0,"d":[5],"s":[{"n":"Итог","t":"Число целое"}],"_type":"record"})")))
          << json;
    }
    EXPECT_EQ(std::string::npos, json.find("__PATH__")) << json;
    JsonObjectReader reader(json, version);
    RecordSet read;
    Serialization<RecordSet>::Read(reader, read);
    // The path and the outcome travel as "p" and "r".
    ASSERT_EQ(3u, read.Metadata().Count()) << json;
    EXPECT_EQ(5, read.MetadataItem(L"Итог").GetInt64()) << json;
  }
}

}  // namespace
}  // namespace vuri
