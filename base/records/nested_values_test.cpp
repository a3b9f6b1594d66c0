// Fields holding nested records, record sets and files: the factory's
// values, sharing and copying on assignment, text and stream forms, typed
// reading, nested access, and the independence of nested values in record
// copies.

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/fields/field_factory.h"
#include "base/http/rpc_file.h"
#include "base/records/field.h"
#include "base/records/record.h"
#include "base/records/record_set.h"
#include "base/records/test_support.h"

namespace vuri {
namespace {

using testing::Outcome;

std::shared_ptr<Record> SmallRecord(long long x) {
  auto r = std::make_shared<Record>();
  r->AddInt64(L"x", x);
  r->AddString(L"s", L"a");
  return r;
}

TEST(NestedValues, FactoryBuildsNullOrUndefinedValues) {
  for (FieldType type : {ftRecord, ftRecordSet}) {
    auto nullable = CreateField(type, false);
    EXPECT_TRUE(nullable->IsNull()) << type;
    EXPECT_FALSE(nullable->IsUndefined()) << type;
    auto not_nullable = CreateField(type, true);
    EXPECT_TRUE(not_nullable->IsUndefined()) << type;
    EXPECT_TRUE(not_nullable->IsNotNullable()) << type;
  }
  auto file = CreateField(ftRpcFile, true);
  EXPECT_TRUE(file->ContainsValue());
  EXPECT_EQ(file->ToString(), L"Файл размером 0 байт");
}

TEST(NestedValues, RecordPointersAreSharedAndRecordsCopied) {
  auto field = CreateField(ftRecord, false);
  auto shared = SmallRecord(1);
  field->Assign(shared);
  EXPECT_EQ(&field->Ref<Record>(), shared.get());
  shared->operator[](L"x").Assign(2LL);
  EXPECT_EQ(field->At(L"x").To<long long>(), 2);

  // The very record again: nothing changes, also not the changed mark.
  field->SetChanged(false);
  field->Assign(static_cast<const Record&>(*shared));
  EXPECT_FALSE(field->IsChanged());
  EXPECT_EQ(&field->Ref<Record>(), shared.get());

  // Another record by reference: a copy of the field's own.
  Record other = *SmallRecord(5);
  field->Assign(other);
  EXPECT_NE(&field->Ref<Record>(), &other);
  other[L"x"].Assign(6LL);
  EXPECT_EQ((*field)[L"x"].To<long long>(), 5);
  EXPECT_TRUE(field->IsChanged());

  // An empty pointer assigns NULL, refused for a not-nullable field.
  field->Assign(std::shared_ptr<Record>());
  EXPECT_TRUE(field->IsNull());
  Record holder;
  holder.AppendField(L"n", ftRecord, foVALUE_ONLY);
  EXPECT_EQ(Outcome([&] { holder[L"n"].Assign(std::shared_ptr<Record>()); }),
            L"FieldNotNullable: Ошибка! Произошла попытка присвоить NULL-значение полю \"n\"! Данному полю "
            L"запрещено присваивать NULL!");
  EXPECT_EQ(Outcome([&] { CreateField(ftInt64)->Assign(*SmallRecord(1)); }).substr(0, 17), L"FieldTypeMismatch");
}

TEST(NestedValues, EqualityTextStreamsAndRefusals) {
  auto a = CreateField(ftRecord, false);
  auto b = CreateField(ftRecord, false);
  a->Assign(SmallRecord(1));
  b->Assign(SmallRecord(1));
  // Distinct but equal records: equal fields, not the same value.
  EXPECT_TRUE(a->Data()->IsEqual(*b->Data()));
  EXPECT_FALSE(a->Data()->IsEqualValue(*b->Data()));
  EXPECT_TRUE(*a == *b);
  b->At(L"x").Assign(3LL);
  EXPECT_FALSE(a->Data()->IsEqual(*b->Data()));

  EXPECT_EQ(a->ToString(), L"{x: 1, s: \"a\"}");
  std::ostringstream bytes;
  a->WriteTo(bytes);
  EXPECT_EQ(bytes.str(), "{x: 1, s: \"a\"}");
  EXPECT_EQ(ToString(a->Ref<std::shared_ptr<Record>>()), a->Ref<Record>().ToString());
  std::ostringstream empty;
  empty << std::shared_ptr<Record>();
  EXPECT_EQ(empty.str(), "null");
  // Text in CP1251: "я" is one byte there.
  a->At(L"s").Assign(StringView(L"я"));
  std::ostringstream cp1251;
  a->WriteTo(cp1251);
  EXPECT_EQ(cp1251.str(), "{x: 1, s: \"\xFF\"}");
  a->At(L"s").Assign(StringView(L"a"));

  const struct {
    const char* name;
    std::function<void()> call;
    std::wstring outcome;
  } refusals[] = {
      {"text", [&] { a->Data()->FromString(StringView(L"null")); },
       L"Exception: Метод FieldValue<Record>::FromString запрещен."},
      {"order", [&] { a->Data()->IsLess(*b->Data()); }, L"Exception: No comparison supported for this field type"},
      {"pointer by value", [&] { a->To<std::shared_ptr<Record>>(); },
       L"Exception: Нельзя брать указатель на Record по значению!"},
      {"pointer of a null field", [&] { CreateField(ftRecord)->To<std::shared_ptr<Record>>(); },
       L"Exception: Нельзя брать указатель на Record по значению!"},
      {"set text", [&] { CreateField(ftRecordSet)->Data()->FromString(StringView(L"x")); },
       L"Exception: Метод FieldValue<RecordSet>::FromString запрещен."},
      {"file text", [&] { CreateField(ftRpcFile)->Data()->FromString(StringView(L"null")); },
       L"Exception: Метод FieldValue<RpcFile>::FromString запрещен."},
  };
  for (const auto& r : refusals) EXPECT_EQ(Outcome(r.call), r.outcome) << r.name;
  EXPECT_EQ(Outcome([&] { CreateField(ftRecord)->At(size_t{0}); }).substr(0, 15), L"FieldReadNull: ");
  EXPECT_FALSE(CreateField(ftRecord)->Optional<std::shared_ptr<Record>>());

  // The byte stream reads nothing and leaves an empty pointer, readable and
  // changed.
  std::istringstream in("ignored");
  a->SetChanged(false);
  a->ReadFrom(in);
  EXPECT_TRUE(a->ContainsValue());
  EXPECT_TRUE(a->IsChanged());
  EXPECT_EQ(a->ToString(), L"null");
  EXPECT_EQ(Outcome([&] { a->Ref<Record>(); }), L"FieldReadNull: Чтение значения из пустого поля!");
  EXPECT_EQ(in.tellg(), 0);
}

TEST(NestedValues, RecordCopiesKeepTheirNestedValuesApart) {
  Record outer;
  outer.AddInt64(L"id", 1);
  outer.AppendField(L"inner", ftRecord).Assign(*SmallRecord(10));
  // A record holding a nested record is copied at once: even through a
  // const reader, the copy's nested record is another object.
  Record copy(outer);
  EXPECT_FALSE(copy.SharesStorageWith(outer));
  const Record& const_copy = copy;
  const Record& const_outer = outer;
  EXPECT_NE(const_copy[L"inner"].Ref<std::shared_ptr<Record>>(), const_outer[L"inner"].Ref<std::shared_ptr<Record>>());
  const_copy[L"inner"].Ref<std::shared_ptr<Record>>()->operator[](L"x").Assign(12LL);
  EXPECT_EQ(outer[L"inner"][L"x"].To<long long>(), 10);
  copy[L"inner"][L"x"].Assign(11LL);
  EXPECT_EQ(outer[L"inner"][L"x"].To<long long>(), 10);
  EXPECT_EQ(copy[L"inner"][L"x"].To<long long>(), 11);

  Record deep(outer, true, nullptr, true, nullptr);
  deep[L"inner"][L"s"].Assign(StringView(L"b"));
  EXPECT_EQ(ToString(outer), L"{id: 1, inner: {x: 10, s: \"a\"}}");
  EXPECT_EQ(ToString(deep), L"{id: 1, inner: {x: 10, s: \"b\"}}");
  EXPECT_FALSE(outer == deep);

  // To<Record> gives a copy; changing it leaves the field alone.
  Record read = outer[L"inner"].To<Record>();
  read[L"x"].Assign(99LL);
  EXPECT_EQ(outer[L"inner"][L"x"].To<long long>(), 10);
}

// A record two levels deep: {id, inner: {x, deeper: {y}}, rows: [{r: {z}}]}.
Record TwoLevels() {
  Record deeper;
  deeper.AddInt64(L"y", 1);
  Record inner;
  inner.AddInt64(L"x", 1);
  inner.AppendField(L"deeper", ftRecord).Assign(deeper);
  Record row;
  row.AppendField(L"r", ftRecord).Assign(*SmallRecord(1));
  RecordSet rows(row.Format(), L"");
  rows.AddRow(row);
  Record outer;
  outer.AddInt64(L"id", 1);
  outer.AppendField(L"inner", ftRecord).Assign(inner);
  outer.AppendField(L"rows", ftRecordSet).Assign(rows);
  return outer;
}

// Every way of copying values out of a record gives the copy nested records
// and record sets of its own, two levels down.
TEST(NestedValues, ValueCopiesGetNestedObjectsOfTheirOwn) {
  struct Copied {
    std::shared_ptr<RecordSet> holder;  // keeps `source` alive
    std::shared_ptr<Record> source;
    Record copy;
  };
  struct Case {
    const char* name;
    std::function<void(Copied&)> copy;
  };
  const Case cases[] = {
      {"CopyFrom, same format", [](Copied& c) {
         c.copy = Record(c.source->Format());
         c.copy.CopyFrom(*c.source);
       }},
      {"CopyFrom, by name", [](Copied& c) {
         c.copy.AppendField(L"rows", ftRecordSet);
         c.copy.AppendField(L"inner", ftRecord);
         c.copy.CopyFrom(*c.source);
       }},
      {"From", [](Copied& c) {
         c.copy = Record(c.source->Format(), nullptr, true);
         c.copy.From(*c.source);
       }},
      {"RecordSet::Row(i, out)", [](Copied& c) {
         c.holder = std::make_shared<RecordSet>(c.source->Format(), L"");
         c.holder->AddRow(*c.source);
         c.source = std::shared_ptr<Record>(c.holder, &c.holder->Row(0));
         c.copy = Record(c.source->Format());
         c.holder->Row(0, c.copy);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Copied copied;
    copied.source = std::make_shared<Record>(TwoLevels());
    c.copy(copied);
    const Record& source = *copied.source;
    const Record& copy = copied.copy;
    const auto& inner = copy[L"inner"].Ref<std::shared_ptr<Record>>();
    const auto& source_inner = source[L"inner"].Ref<std::shared_ptr<Record>>();
    ASSERT_TRUE(inner);
    EXPECT_NE(inner, source_inner);
    EXPECT_NE((*inner)[L"deeper"].Ref<std::shared_ptr<Record>>(),
              (*source_inner)[L"deeper"].Ref<std::shared_ptr<Record>>());
    const auto& rows = copy[L"rows"].Ref<std::shared_ptr<RecordSet>>();
    const auto& source_rows = source[L"rows"].Ref<std::shared_ptr<RecordSet>>();
    ASSERT_TRUE(rows);
    EXPECT_NE(rows, source_rows);

    // Changes through the copy, at every level, stay in the copy.
    (*inner)[L"x"].Assign(2LL);
    (*inner)[L"deeper"][L"y"].Assign(2LL);
    rows->Row(0)[L"r"][L"x"].Assign(2LL);
    rows->AddRow(rows->Row(0));
    EXPECT_EQ(ToString(source), L"{id: 1, inner: {x: 1, deeper: {y: 1}}, rows: [{r: {x: 1, s: \"a\"}}]}");
    EXPECT_EQ(ToString(copy[L"inner"].To<Record>()), L"{x: 2, deeper: {y: 2}}");
    EXPECT_EQ(rows->Size(), 2u);
    EXPECT_EQ(source_rows->Size(), 1u);
    EXPECT_EQ(source_rows->Row(0)[L"r"][L"x"].To<long long>(), 1);
  }
}

// Every copy of a record, however it is made, reaches nested records and
// record sets that are objects of its own, even through a const reader;
// so no record needs a separate map of its nested values.
TEST(NestedValues, EveryRecordCopyHoldsNestedObjectsOfItsOwn) {
  struct Case {
    const char* name;
    std::function<Record(const Record&)> copy;
  };
  const Case cases[] = {
      {"copy constructor", [](const Record& r) { return Record(r); }},
      {"library copy", [](const Record& r) { return Record(r, false, nullptr, true, nullptr); }},
      {"deep over the shared format", [](const Record& r) { return Record(r, true, nullptr, false, nullptr); }},
      {"record and format", [](const Record& r) { return Record(r, r.Format()); }},
      {"assignment", [](const Record& r) {
         Record out;
         out = r;
         return out;
       }},
      {"Reset", [](const Record& r) {
         Record out;
         out.Reset(r, false, nullptr, true, nullptr);
         return out;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Record source = TwoLevels();
    const Record copy = c.copy(source);
    EXPECT_EQ(copy.CloneCopyable(true), nullptr);
    const auto& inner = copy[L"inner"].Ref<std::shared_ptr<Record>>();
    EXPECT_NE(inner, source[L"inner"].Ref<std::shared_ptr<Record>>());
    EXPECT_NE((*inner)[L"deeper"].Ref<std::shared_ptr<Record>>(),
              source[L"inner"].Ref<std::shared_ptr<Record>>()->operator[](L"deeper").Ref<std::shared_ptr<Record>>());
    const auto& rows = copy[L"rows"].Ref<std::shared_ptr<RecordSet>>();
    EXPECT_NE(rows, source[L"rows"].Ref<std::shared_ptr<RecordSet>>());
    (*inner)[L"deeper"][L"y"].Assign(5LL);
    rows->AddRow();
    EXPECT_EQ(ToString(source), L"{id: 1, inner: {x: 1, deeper: {y: 1}}, rows: [{r: {x: 1, s: \"a\"}}]}");
  }
}

TEST(NestedValues, RecordSetFields) {
  auto format = CreateRecordFormat();
  format->Add(L"v", ftInt64);
  RecordSet set(format, L"");
  Record row{std::shared_ptr<const RecordFormat>(format)};
  for (long long v : {1, 2}) {
    row[L"v"].Assign(v);
    set.AddRow(row);
  }
  auto field = CreateField(ftRecordSet, false);
  field->Assign(set);
  EXPECT_NE(&field->Ref<RecordSet>(), &set);
  EXPECT_EQ(field->ToString(), L"[{v: 1}, {v: 2}]");
  EXPECT_EQ(field->To<RecordSet>().Size(), 2u);

  auto other = CreateField(ftRecordSet, false);
  other->Assign(std::make_shared<RecordSet>(set));
  EXPECT_TRUE(field->Data()->IsEqual(*other->Data()));
  EXPECT_FALSE(field->Data()->IsEqualValue(*other->Data()));
  other->Assign(std::shared_ptr<RecordSet>());
  EXPECT_TRUE(other->IsNull());
  EXPECT_EQ(Outcome([&] { field->To<std::shared_ptr<RecordSet>>(); }),
            L"Exception: Нельзя брать указатель на RecordSet по значению!");
}

TEST(NestedValues, FileFields) {
  RpcFile file;
  file.FromBytes(std::string(1024, 'z'));
  auto field = CreateField(ftRpcFile, false);
  field->Assign(file);
  EXPECT_EQ(field->ToString(), L"Файл размером 1024 байт");
  std::ostringstream bytes;
  EXPECT_EQ(field->WriteTo(bytes), 1024);
  EXPECT_EQ(bytes.str(), std::string(1024, 'z'));

  // Another field reads its value from the content, from its position.
  RpcFile number;
  number.FromBytes("xx42");
  number.GetStream()->seekg(2);
  auto integer = CreateField(ftInt32, false);
  integer->Assign(number);
  EXPECT_EQ(integer->To<int>(), 42);

  std::istringstream in("abc");
  field->ReadFrom(in);
  EXPECT_EQ(field->Ref<RpcFile>().ToBytes(), "abc");
  std::wistringstream wide(L"ё");
  field->ReadFrom(wide);
  EXPECT_EQ(field->ToString(), L"Файл размером 2 байт");  // the two bytes of "ё"
  EXPECT_EQ(Outcome([&] { field->Data()->IsLess(*field->Data()); }),
            L"Exception: No comparison supported for this field type");
}

}  // namespace
}  // namespace vuri
