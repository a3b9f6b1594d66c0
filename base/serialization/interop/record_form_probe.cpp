// A probe for the Python checks of the record forms.
//   record_form_probe matrix     prints "<version>\t<name>\t<json>" lines: a
//                                record set with one column per value form,
//                                its first row as a record, a hierarchy set,
//                                nested sets and a set with every metadata
//                                member, at versions 1 to 6
//   record_form_probe echo <v>   reads one record-set document per input
//                                line at protocol <v> and writes it back
#include <iostream>
#include <string>

#include "base/codecs/utf8_basic.h"
#include "base/fields/field_values.h"
#include "base/http/rpc_file.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/recordsets/navigation_result.h"
#include "base/serialization/fake_json_object.h"
#include "base/serialization/navigation_form.h"
#include "base/serialization/record_form.h"

namespace vuri {
namespace {

FieldDictionary Dictionary() {
  FieldDictionary d;
  d.Insert(0, std::wstring(L"a"));
  d.Insert(3, std::wstring(L"b"));
  return d;
}

RecordSet MatrixSet() {
  auto format = std::make_shared<RecordFormat>();
  const FieldType simple[] = {ftBool,       ftInt16,       ftInt64,        ftFloat,        ftDouble,     ftString,
                              ftDate,       ftTime,        ftDateTime,     ftBinary,       ftUuid,       ftXml,
                              ftInt64Array, ftInt16Array,  ftStringArray,  ftBoolArray,    ftUuidArray,  ftDateArray,
                              ftTimeArray,  ftDateTimeArray, ftFloatArray, ftDoubleArray,  ftObjectId,   ftAnyValue,
                              ftTimeInterval, ftTimeIntervalArray, ftFlagsMask};
  int n = 0;
  for (FieldType type : simple) format->Add(StringView(L"c" + std::to_wstring(n++)), type, 0);
  format->Add(StringView(L"money"), ftMoney, PrecisionSetter{4}, 0);
  format->Add(StringView(L"money_text"), ftMoney, PrecisionSetter{2}, foMONEY_AS_STRING);
  format->Add(StringView(L"moneys"), ftMoneyArray, PrecisionSetter{2}, 0);
  format->Add(StringView(L"local"), ftDateTime, foNO_TIME_ZONE);
  format->Add(StringView(L"text"), ftString, foWRITE_AS_TEXT);
  format->Add(StringView(L"flags"), ftFlags, Dictionary(), 0);
  format->Add(StringView(L"enum"), ftEnum, Dictionary(), 0);
  format->Add(StringView(L"link"), ftLinkNTo1, StringView(L"T"), 0);
  format->Add(StringView(L"key"), ftInt32, foPRIMARY_KEY);
  const std::shared_ptr<const RecordFormat> shared = format;
  RecordSet set(shared, L"");
  Record row(shared);
  row[StringView(L"c1")].Assign(7LL);
  row[StringView(L"c5")].Assign(StringView(L"\"quoted\" \\ text"));
  row[StringView(L"money")].Assign(StringView(L"1.2345"));
  row[StringView(L"money_text")].Assign(StringView(L"3.50"));
  row[StringView(L"key")].Assign(1LL);
  set.AddRow(row);
  set.AddRow(Record(shared));
  return set;
}

RecordSet HierarchySet() {
  auto format = std::make_shared<RecordFormat>();
  format->Add(L"Раздел", ftObjectId, 0);
  format->Add(L"Раздел@", ftBool, 0);
  format->Add(L"x", ftInt64, 0);
  const std::shared_ptr<const RecordFormat> shared = format;
  RecordSet set(shared, L"");
  Record row(shared);
  row[size_t{0}].Assign(ObjectId(L"n", 2));
  set.AddRow(row);
  return set;
}

// Rows holding nested record sets and records of one format (each its own
// object) and a file.
RecordSet NestedSet() {
  auto outer = std::make_shared<RecordFormat>();
  outer->Add(L"id", ftInt64, 0);
  outer->Add(L"lines", ftRecordSet, 0);
  outer->Add(L"head", ftRecord, 0);
  outer->Add(L"file", ftRpcFile, 0);
  RecordSet set(std::shared_ptr<const RecordFormat>(outer), L"");
  for (long long i = 0; i < 3; ++i) {
    auto inner = [] {
      auto format = std::make_shared<RecordFormat>();
      format->Add(L"code", ftInt64, 0);
      format->Add(L"name", ftString, 0);
      return std::shared_ptr<const RecordFormat>(format);
    };
    auto lines = std::make_shared<RecordSet>(inner(), L"");
    for (long long j = 0; j <= i; ++j) {
      Record& line = lines->AddRow();
      line[size_t{0}].Assign(j);
      line[size_t{1}].Assign(StringView(L"строка"));
    }
    auto head = std::make_shared<Record>(inner());
    (*head)[size_t{0}].Assign(i);
    Record& row = set.AddRow();
    row[size_t{0}].Assign(i);
    row[size_t{1}].Assign(lines);
    row[size_t{2}].Assign(head);
    RpcFile file;
    file.FromBytes("x");
    row[size_t{3}].Assign(file);
  }
  return set;
}

// A record set with every metadata member: a navigation result per root
// (none, more follow, data around), a path, an outcome and one other item.
RecordSet MembersSet() {
  auto item_format = [] {
    auto format = std::make_shared<RecordFormat>();
    format->Add(L"code", ftInt64, 0);
    format->Add(L"name", ftString, 0);
    return std::shared_ptr<const RecordFormat>(format);
  };
  RecordSet set(item_format(), L"");
  set.AddRow()[size_t{0}].Assign(1ll);
  // The roots as a reader gives them: the field layer's own values.
  testing::JsonObjectReader roots(
      R"({"d":[["a",null],["b",true],["c",{"before":false,"after":true}]],)"
      R"("s":[{"n":"id","t":"Строка"},{"n":"nav_result","t":"JSON-объект"}]})",
      6);
  dbi::NavigationResult navigation;
  Serialization<dbi::NavigationResult>::Read(roots, navigation);
  set.SetNavResult(navigation);
  RecordSet path(item_format(), L"");
  path.AddRow()[size_t{0}].Assign(2ll);
  path.AddRow()[size_t{1}].Assign(StringView(L"путь"));
  set.SetPath(path.Cursor());
  auto outcome = std::make_shared<Record>(item_format());
  (*outcome)[size_t{0}].Assign(3ll);
  set.SetOutcome(outcome);
  auto total_format = std::make_shared<RecordFormat>();
  total_format->Add(L"total", ftDouble, 0);
  Record total{std::shared_ptr<const RecordFormat>(total_format)};
  total[size_t{0}].Assign(2.5);
  set.SetMetadata(total[size_t{0}]);
  return set;
}

void Print(int version, const char* name, const std::string& json) {
  std::cout << version << '\t' << name << '\t' << json << '\n';
}

int Matrix() {
  const RecordSet matrix = MatrixSet();
  const RecordSet hierarchy = HierarchySet();
  const RecordSet nested = NestedSet();
  const RecordSet members = MembersSet();
  for (int v = 1; v <= 6; ++v) {
    testing::JsonObjectWriter set_writer(v);
    Serialization<RecordSet>::Write(set_writer, matrix);
    Print(v, "matrix", set_writer.Text());
    testing::JsonObjectWriter record_writer(v);
    Serialization<Record>::Write(record_writer, matrix[0]);
    Print(v, "record", record_writer.Text());
    testing::JsonObjectWriter hierarchy_writer(v);
    Serialization<RecordSet>::Write(hierarchy_writer, hierarchy);
    Print(v, "hierarchy", hierarchy_writer.Text());
    testing::JsonObjectWriter nested_writer(v);
    Serialization<RecordSet>::Write(nested_writer, nested);
    Print(v, "nested", nested_writer.Text());
    testing::JsonObjectWriter members_writer(v);
    Serialization<RecordSet>::Write(members_writer, members);
    Print(v, "members", members_writer.Text());
  }
  return 0;
}

int Echo(int version) {
  std::string line;
  while (std::getline(std::cin, line)) {
    try {
      testing::JsonObjectReader reader(line, version);
      RecordSet set(std::make_shared<RecordFormat>(), L"");
      Serialization<RecordSet>::Read(reader, set);
      testing::JsonObjectWriter writer(version);
      Serialization<RecordSet>::Write(writer, set);
      std::cout << writer.Text() << '\n';
    } catch (const Exception& e) {
      std::string message;
      detail::AppendUtf8Replacing(StringView(e.ErrorMessage()), message);
      std::cout << "error: " << message << '\n';
    }
  }
  return 0;
}

}  // namespace
}  // namespace vuri

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "matrix") return vuri::Matrix();
  if (mode == "echo" && argc > 2) return vuri::Echo(std::stoi(argv[2]));
  std::cerr << "usage: record_form_probe matrix | echo <version>\n";
  return 2;
}
