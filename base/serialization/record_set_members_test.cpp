// The metadata members of record-set objects: "n" (navigation result), "p"
// (path), "r" (outcome record) and "m" (other metadata items).

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/utf8_basic.h"
#include "base/config/config.h"
#include "base/fields/field_values.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/recordsets/navigation_result.h"
#include "base/serialization/fake_json_object.h"
#include "base/serialization/fake_recording_writer.h"
#include "base/serialization/navigation_form.h"
#include "base/serialization/nested_items_testing.h"
#include "base/serialization/record_form.h"

namespace vuri {
namespace {

using dbi::NavigationResult;
using testing::Item;
using testing::ItemFormat;
using testing::Items;
using testing::JsonObjectReader;
using testing::RecordingWriter;
using testing::Utf8;
using testing::WriteJson;

// Ид (integer key) and Имя, one row (7, Анна).
RecordSet People() {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"Ид", ftInt64, foPRIMARY_KEY);
  format->Add(L"Имя", ftString, 0);
  RecordSet set(std::shared_ptr<const RecordFormat>(format), L"");
  Record& row = set.AddRow();
  row[size_t{0}].Assign(7ll);
  row[size_t{1}].Assign(StringView(L"Анна"));
  return set;
}

// An item "Итог" = 5 for the other metadata.
Record Total() {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"Итог", ftInt64, 0);
  Record total{std::shared_ptr<const RecordFormat>(format)};
  total[size_t{0}].Assign(5ll);
  return total;
}

RecordSet WithAllMembers(const NavigationResult& navigation) {
  RecordSet set = People();
  set.SetNavResult(navigation);
  set.SetPath(Items(1, 2)->Cursor());
  set.SetOutcome(Item(3));
  set.SetMetadata(Total()[size_t{0}]);
  return set;
}

std::vector<long long> Codes(const std::shared_ptr<ICursor>& cursor) {
  std::vector<long long> codes;
  if (!cursor) return codes;
  while (cursor->MoveNext()) codes.push_back(cursor->GetCurrent()[size_t{0}].GetInt64());
  return codes;
}

RecordSet ReadSet(const std::string& json, int version) {
  JsonObjectReader reader(json, version);
  RecordSet set;
  Serialization<RecordSet>::Read(reader, set);
  return set;
}

class ScopedMemberOrder {
 public:
  explicit ScopedMemberOrder(bool data_first) { Config::Instance().Set(kRecordMemberOrderKey, data_first ? L"true" : L"false"); }
  ~ScopedMemberOrder() { Config::Instance().Set(kRecordMemberOrderKey, L"true"); }
};

const char kPeopleFormat[] = R"([{"n":"Ид","t":"Число целое"},{"n":"Имя","t":"Строка"}])";
const char kItemFormat[] = R"([{"n":"Код","t":"Число целое"},{"n":"Имя","t":"Строка"}])";

// After the rows and the format come "n", "p", "r" and "m", then "_type";
// the path, outcome and other metadata each number their formats from 0 and
// describe them, whatever the enclosing object described already.
TEST(RecordSetMembersTest, MembersFollowTheRowsInOrder) {
  const RecordSet set = WithAllMembers(NavigationResult(true));
  const std::string people = kPeopleFormat;
  const std::string item = kItemFormat;
  const std::string path = R"({"f":0,"d":[[1,"имя 1"],[2,"имя 2"]],"s":)" + item + R"(,"_type":"recordset"})";
  const std::string outcome = R"({"f":0,"d":[3,null],"s":)" + item + R"(,"_type":"record"})";
  const std::string other = R"({"f":0,"d":[5],"s":[{"n":"Итог","t":"Число целое"}],"_type":"record"})";
  const std::string members = R"("n":true,"p":)" + path + R"(,"r":)" + outcome + R"(,"m":)" + other;
  EXPECT_EQ(R"({"f":0,"d":[[7,"Анна"]],"k":"Ид","s":)" + people + "," + members + R"(,"_type":"recordset"})",
            WriteJson(set, 6));

  ScopedMemberOrder order(false);
  const std::string path5 = R"({"s":)" + item + R"(,"f":0,"d":[[1,"имя 1"],[2,"имя 2"]],"_type":"recordset"})";
  const std::string outcome5 = R"({"s":)" + item + R"(,"f":0,"d":[3,null],"_type":"record"})";
  const std::string other5 = R"({"s":[{"n":"Итог","t":"Число целое"}],"f":0,"d":[5],"_type":"record"})";
  EXPECT_EQ(R"({"s":)" + people + R"(,"f":0,"d":[[7,"Анна"]],"k":"Ид","n":true,"p":)" + path5 + R"(,"r":)" + outcome5 +
                R"(,"m":)" + other5 + R"(,"_type":"recordset"})",
            WriteJson(set, 5));
}

// Members without content are left out: a "none" navigation result (even
// when stored), no path, no outcome, metadata of the reserved items only.
TEST(RecordSetMembersTest, MembersWithoutContentAreLeftOut) {
  const struct {
    const char* name;
    void (*setup)(RecordSet&);
    std::vector<const char*> present;
  } cases[] = {
      {"no metadata", [](RecordSet&) {}, {}},
      {"none stored", [](RecordSet& s) { s.SetNavResult(NavigationResult()); }, {}},
      {"count", [](RecordSet& s) { s.SetNavResult(NavigationResult(12ul)); }, {",\"n\":12"}},
      {"path", [](RecordSet& s) { s.SetPath(Items(1, 1)->Cursor()); }, {",\"p\":{"}},
      {"empty path", [](RecordSet& s) { s.SetPath(Items(1, 0)->Cursor()); }, {",\"p\":{\"f\":0,\"d\":[],"}},
      {"path removed",
       [](RecordSet& s) {
         s.SetPath(Items(1, 1)->Cursor());
         s.SetPath(nullptr);
       },
       {}},
      {"outcome", [](RecordSet& s) { s.SetOutcome(Item(1)); }, {",\"r\":{"}},
      {"other item", [](RecordSet& s) { s.SetMetadata(Total()[size_t{0}]); }, {",\"m\":{"}},
  };
  for (const auto& c : cases) {
    RecordSet set = People();
    c.setup(set);
    const std::string json = WriteJson(set, 6);
    // Member keys follow a comma; the descriptions' "n" follows a brace.
    for (const char* key : {",\"n\":", ",\"p\":", ",\"r\":", ",\"m\":"}) {
      bool expected = false;
      for (const char* present : c.present) expected = expected || std::string(present).rfind(key, 0) == 0;
      EXPECT_EQ(expected, json.find(key) != std::string::npos) << c.name << " " << key << " " << json;
    }
    for (const char* present : c.present) EXPECT_NE(std::string::npos, json.find(present)) << c.name << " " << json;
  }
}

// Every member reads back into the set's metadata at every protocol
// version, for every kind of navigation result.
TEST(RecordSetMembersTest, MembersRoundTripAtEveryVersion) {
  auto roots_format = std::make_shared<RecordFormat>();
  roots_format->Add(L"id", ftInt64, 0);
  roots_format->Add(L"nav_result", ftNavigationResult, 0);
  RecordSet roots(std::shared_ptr<const RecordFormat>(roots_format), L"");
  const NavigationResult per_root[] = {NavigationResult(), NavigationResult(true), NavigationResult(4ul),
                                       NavigationResult(true, false)};
  long long id = 0;
  for (const auto& nested : per_root) {
    Record& root = roots.AddRow();
    root[size_t{0}].Assign(id++);
    root[size_t{1}].As<NavigationResult>().Set(nested);
  }
  const struct {
    const char* name;
    NavigationResult navigation;
  } cases[] = {
      {"none", NavigationResult()},
      {"is next", NavigationResult(false)},
      {"count", NavigationResult(18446744073709551615ul)},
      {"have data", NavigationResult(true, true)},
      {"roots", NavigationResult(roots)},
  };
  for (int version = 1; version <= 6; ++version) {
    for (const auto& c : cases) {
      const RecordSet set = WithAllMembers(c.navigation);
      const std::string json = WriteJson(set, version);
      const std::string where = std::string(c.name) + " v" + std::to_string(version) + " " + json;
      const RecordSet read = ReadSet(json, version);
      EXPECT_TRUE(read == set) << where;
      EXPECT_TRUE(read.NavResult() == c.navigation) << where;
      EXPECT_EQ((std::vector<long long>{1, 2}), Codes(read.Path())) << where;
      ASSERT_TRUE(read.Outcome()) << where;
      EXPECT_EQ(3, (*read.Outcome())[size_t{0}].GetInt64()) << where;
      EXPECT_TRUE((*read.Outcome())[size_t{1}].IsNotContainValue()) << where;
      EXPECT_EQ(5, read.MetadataItem(L"Итог").GetInt64()) << where;
      // The reserved items and "Итог", nothing twice.
      EXPECT_EQ(c.navigation.GetType() == dbi::nrNONE ? 3u : 4u, read.Metadata().Count()) << where;
    }
  }
}

// Null members leave the item out ("n" reads as none); a member of the wrong
// kind fails with its value's error and leaves the target as it was.
TEST(RecordSetMembersTest, NullAndMalformedMembers) {
  const struct {
    const char* name;
    const char* member;
    const wchar_t* message;  // null: read without error
  } cases[] = {
      {"null n", R"("n":null)", nullptr},
      {"null p", R"("p":null)", nullptr},
      {"null r", R"("r":null)", nullptr},
      {"null m", R"("m":null)", nullptr},
      {"array n", R"("n":[])", L"Неожиданный тип объекта сериализации при чтении результата навигации"},
      {"scalar p", R"("p":5)", L"Выборка должна содержаться внутри объекта JSON"},
      {"scalar r", R"("r":"x")",
       L"Во время разбора записи из JSON произошла ошибка: запись должна содержаться внутри объекта JSON"},
  };
  for (const auto& c : cases) {
    const std::string json = std::string(R"({"f":0,"d":[[1,"a"]],"s":)") + kItemFormat + "," + c.member + "}";
    RecordSet target = WithAllMembers(NavigationResult(true));
    JsonObjectReader reader(json, 6);
    try {
      Serialization<RecordSet>::Read(reader, target);
      EXPECT_EQ(nullptr, c.message) << c.name;
      EXPECT_EQ(dbi::nrNONE, target.NavResult().GetType()) << c.name;
      EXPECT_FALSE(target.Path()) << c.name;
      EXPECT_FALSE(target.Outcome()) << c.name;
      EXPECT_EQ(std::string(c.name) == "null n" ? 1u : 0u, target.Metadata().Count()) << c.name;
    } catch (const Exception& e) {
      ASSERT_NE(nullptr, c.message) << c.name << ": " << Utf8(e.ErrorMessage());
      EXPECT_EQ(c.message, e.ErrorMessage()) << c.name;
      EXPECT_TRUE(target.NavResult() == NavigationResult(true)) << c.name;
      EXPECT_EQ(3, target.Outcome() ? (*target.Outcome())[size_t{0}].GetInt64() : 0) << c.name;
    }
  }
}

// A record set inside a cell carries its own members; the formats of its
// path are numbered afresh, so "p" describes them even at protocol 6.
TEST(RecordSetMembersTest, NestedSetsCarryTheirMembers) {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"Ид", ftInt64, 0);
  format->Add(L"Строки", ftRecordSet, 0);
  RecordSet outer(std::shared_ptr<const RecordFormat>(format), L"");
  for (long long i = 0; i < 2; ++i) {
    std::shared_ptr<RecordSet> lines = Items(10 * i, 1);
    lines->SetNavResult(NavigationResult(static_cast<unsigned long>(i + 1)));
    lines->SetPath(Items(20 * i, 1)->Cursor());
    lines->SetOutcome(Item(30 * i));
    Record& row = outer.AddRow();
    row[size_t{0}].Assign(i);
    row[size_t{1}].Assign(lines);
  }
  const std::string json = WriteJson(outer, 6);
  // The outer format (0) and the items (1) described once in the rows; the
  // paths and outcomes describe their own format as 0 each time.
  const std::string item = kItemFormat;
  EXPECT_NE(std::string::npos, json.find(R"("n":2,"p":{"f":0,"d":[[20,"имя 20"]],"s":)" + item)) << json;
  EXPECT_NE(std::string::npos, json.find(R"([1,{"f":1,"d":[[10,"имя 10"]],"n":2,)")) << json;
  const RecordSet read = ReadSet(json, 6);
  ASSERT_EQ(2u, read.Size());
  for (size_t i = 0; i < 2; ++i) {
    const auto& lines = read[i][size_t{1}].Ref<std::shared_ptr<RecordSet>>();
    const std::string where = std::to_string(i) + " " + json;
    EXPECT_EQ(i + 1, lines->NavResult().GetRecCount()) << where;
    EXPECT_EQ(std::vector<long long>{20 * static_cast<long long>(i)}, Codes(lines->Path())) << where;
    EXPECT_EQ(30 * static_cast<long long>(i), (*lines->Outcome())[size_t{0}].GetInt64()) << where;
  }
}

// The writer's own writers take the members over: navigation results,
// cursors, shared records (else records) and the other metadata's record.
TEST(RecordSetMembersTest, CustomWritersTakeTheMembersOver) {
  struct Navigations : ICustomWriter<NavigationResult> {
    void Write(const NavigationResult& value) override { types.push_back(value.GetType()); }
    std::vector<int> types;
  } navigations;
  struct Cursors : ICustomWriter<std::shared_ptr<ICursor>> {
    void Write(const std::shared_ptr<ICursor>& value) override { codes = Codes(value->Clone()); }
    std::vector<long long> codes;
  } cursors;
  struct SharedRecords : ICustomWriter<std::shared_ptr<Record>> {
    void Write(const std::shared_ptr<Record>& value) override { codes.push_back((*value)[size_t{0}].GetInt64()); }
    std::vector<long long> codes;
  } shared_records;
  struct Records : ICustomWriter<Record> {
    void Write(const Record& value) override { names.push_back(value.FieldName(0)); }
    std::vector<std::wstring> names;
  } records;

  const RecordSet set = WithAllMembers(NavigationResult(true, false));
  RecordingWriter writer(6);
  writer.custom[TypeIndex::Of<NavigationResult>()] = &navigations;
  writer.custom[TypeIndex::Of<std::shared_ptr<ICursor>>()] = &cursors;
  writer.custom[TypeIndex::Of<Record>()] = &records;
  Serialization<RecordSet>::Write(writer, set);
  EXPECT_EQ(std::vector<int>{dbi::nrHAVE_DATA}, navigations.types);
  EXPECT_EQ((std::vector<long long>{1, 2}), cursors.codes);
  // Without a writer of shared records, the outcome goes to the records'.
  EXPECT_EQ((std::vector<std::wstring>{L"Код", L"Итог"}), records.names);
  const std::wstring tail = L"key:n /key:n key:p /key:p key:r /key:r key:m /key:m key:_type str:recordset /key:_type }";
  const std::wstring joined = writer.Joined();
  EXPECT_EQ(tail, joined.substr(joined.size() - std::min(joined.size(), tail.size()))) << joined;

  writer.custom[TypeIndex::Of<std::shared_ptr<Record>>()] = &shared_records;
  records.names.clear();
  Serialization<RecordSet>::Write(writer, set);
  EXPECT_EQ(std::vector<long long>{3}, shared_records.codes);
  EXPECT_EQ(std::vector<std::wstring>{L"Итог"}, records.names);
}

}  // namespace
}  // namespace vuri
