// Hierarchy descriptions: finding the fields in a format, node kinds, and
// children and parents over a record set.

#include <memory>
#include <string>
#include <vector>

#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "base/records/hierarchy_info.h"
#include "base/records/record.h"
#include "base/records/record_format.h"
#include "base/records/record_set.h"
#include "base/records/test_support.h"

namespace vuri {
namespace {

using testing::Outcome;

struct FieldEntry {
  const wchar_t* name;
  int flags;
};

std::shared_ptr<RecordFormat> FormatOf(const std::vector<FieldEntry>& fields, FieldType type = ftInt64) {
  auto format = CreateRecordFormat();
  for (const FieldEntry& f : fields) format->Add(f.name, type, f.flags);
  return format;
}

TEST(HierarchyInfo, FindsItsFieldsInAFormat) {
  const struct {
    const char* name;
    std::vector<FieldEntry> fields;
    std::wstring outcome;  // "id/parent/node/has" or the failure
  } cases[] = {
      {"at-name and hierarchy flag", {{L"@id", 0}, {L"p", foHIERARCHY}}, L"@id/p/p@/p$"},
      {"brief flag", {{L"@id", 0}, {L"p", foBRIEF}}, L"@id/p/p@/p$"},
      {"primary key after an at-name wins", {{L"@id", 0}, {L"p", foHIERARCHY}, {L"key", foPRIMARY_KEY}},
       L"key/p/p@/p$"},
      {"first at-name counts", {{L"@a", 0}, {L"@b", 0}, {L"p", foHIERARCHY}}, L"@a/p/p@/p$"},
      {"key and hierarchy on one field is the key", {{L"k", foPRIMARY_KEY | foHIERARCHY}, {L"p", foBRIEF}},
       L"k/p/p@/p$"},
      {"two keys", {{L"a", foPRIMARY_KEY}, {L"b", foPRIMARY_KEY}},
       L"Exception: В формате найдено более одного первичного ключа (a, b)"},
      {"two hierarchy fields", {{L"a", foHIERARCHY}, {L"b", foBRIEF}},
       L"Exception: В формате найдено более одного поля иерархии (a, b)"},
      {"no key", {{L"p", foHIERARCHY}}, L"Exception: В формате не найдено поле первичного ключа"},
      {"no hierarchy", {{L"@id", 0}}, L"Exception: В формате не найдено поле иерархии"},
  };
  for (const auto& c : cases) {
    std::wstring got;
    const std::wstring outcome = Outcome([&] {
      const HierarchyInfo info(*FormatOf(c.fields));
      got = info.IdName() + L"/" + info.ParentName() + L"/" + info.NodeName() + L"/" + info.HasChildrenName();
    });
    EXPECT_EQ(outcome == L"ok" ? got : outcome, c.outcome) << c.name;
  }
}

TEST(HierarchyInfo, NamesGivenDirectly) {
  const HierarchyInfo by_parent(L"up");
  EXPECT_EQ(by_parent.NodeName(), L"up@");
  EXPECT_EQ(by_parent.HasChildrenName(), L"up$");
  EXPECT_EQ(Outcome([&] { by_parent.IdName(); }), L"Exception: Не задано имя поля первичного ключа");
  const HierarchyInfo all(L"id", L"up", L"kind", L"more");
  EXPECT_EQ(all.IdName() + all.NodeName() + all.HasChildrenName(), L"idkindmore");
  const HierarchyInfo copy = all;
  EXPECT_EQ(&copy.ParentName(), &all.ParentName());  // copies share one description
  EXPECT_EQ(HierarchyInfo::BranchValue(), boost::optional<bool>(true));
  EXPECT_EQ(HierarchyInfo::HiddenBranchValue(), boost::optional<bool>(false));
  EXPECT_FALSE(HierarchyInfo::LeafValue().has_value());
}

TEST(HierarchyInfo, NodeKindsAndChildrenMarks) {
  const HierarchyInfo info(L"id", L"up");
  Record r;
  r.AppendField(L"up@", ftBool);
  r.AppendField(L"up$", ftBool);
  r.AppendField(L"up", ftInt64);
  const struct {
    boost::optional<bool> node;
    bool branch, hidden, leaf;
  } kinds[] = {{true, true, false, false}, {false, false, true, false}, {boost::none, false, false, true}};
  for (const auto& k : kinds) {
    if (k.node) {
      r[L"up@"].Assign(*k.node);
    } else {
      r[L"up@"].AssignNull(false);
    }
    EXPECT_EQ(info.IsBranch(r), k.branch);
    EXPECT_EQ(info.IsHiddenBranch(r), k.hidden);
    EXPECT_EQ(info.IsLeaf(r), k.leaf);
  }
  // A has-children field without a value is refused, a leaf is not.
  EXPECT_NE(Outcome([&] { info.HasChildren(r); }), L"ok");
  r[L"up$"].Assign(true);
  EXPECT_TRUE(info.HasChildren(r));
  EXPECT_FALSE(info.ParentId(r));
  EXPECT_EQ(info.ParentName(r), L"");

  Record wrong;
  wrong.AppendField(L"up@", ftInt64);
  wrong.AppendField(L"up$", ftInt32);
  EXPECT_EQ(Outcome([&] { info.IsLeaf(wrong); }), L"Exception: Поле узла 'up@' должно быть логического типа");
  EXPECT_EQ(Outcome([&] { info.HasChildren(wrong); }),
            L"Exception: Поле наличия детей 'up$' должно быть логического типа");
  EXPECT_EQ(Outcome([&] { info.IsBranch(Record()); }).substr(0, 18), L"FieldNameNotFound:");
}

// A tree: 1 (root) -> 2, 3; 3 -> 4. With identifier columns of type 48,
// names differ but numbers match.
RecordSet Tree(FieldType type) {
  auto format = CreateRecordFormat();
  format->Add(L"id", type, foPRIMARY_KEY);
  format->Add(L"up", type, foHIERARCHY);
  format->Add(L"name", ftString);
  RecordSet set(format, L"");
  Record row{std::shared_ptr<const RecordFormat>(format)};
  const struct {
    long long id;
    boost::optional<long long> up;
  } rows[] = {{1, boost::none}, {2, 1}, {3, 1}, {4, 3}};
  for (const auto& r : rows) {
    if (type == ftObjectId) {
      row[L"id"].Assign(ObjectId(L"row", r.id));
      if (r.up) {
        row[L"up"].Assign(ObjectId(L"other name", *r.up));
      } else {
        row[L"up"].AssignNull(false);
      }
    } else {
      row[L"id"].Assign(r.id);
      if (r.up) {
        row[L"up"].Assign(*r.up);
      } else {
        row[L"up"].AssignNull(false);
      }
    }
    row[L"name"].Assign(StringView(L"n" + std::to_wstring(r.id)));
    set.AddRow(row);
  }
  return set;
}

std::wstring Names(const RecordSet& set) {
  std::wstring out;
  for (size_t i = 0; i < set.Size(); ++i) out += set[i][L"name"].To<std::wstring>() + L" ";
  return out;
}

TEST(HierarchyInfo, ChildrenAndParentsOverARecordSet) {
  for (FieldType type : {ftInt64, ftObjectId}) {
    const RecordSet set = Tree(type);
    const HierarchyInfo info(*set.Format());
    EXPECT_EQ(Names(info.GetChildren(set, set[0])), L"n2 n3 ") << type;
    EXPECT_EQ(Names(info.GetChildren(set, 3)), L"n4 ") << type;
    const RecordSet none = info.GetChildren(set, 4);
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.Format(), set.Format());

    const boost::optional<Record> parent = info.GetParent(set, set[3]);
    ASSERT_TRUE(parent) << type;
    EXPECT_EQ((*parent)[L"name"].To<std::wstring>(), L"n3");
    EXPECT_FALSE(info.GetParent(set, set[0])) << type;  // the root
    EXPECT_EQ((*info.GetParent(set, 2))[L"name"].To<std::wstring>(), L"n1");
    EXPECT_EQ(Outcome([&] { info.GetParent(set, 9); }), L"Exception: Не найдена запись с идентификатором '9' ");
    EXPECT_EQ(info.ParentId(set[3]), boost::optional<long long>(3));
  }
  const RecordSet set = Tree(ftObjectId);
  const HierarchyInfo info(*set.Format());
  EXPECT_EQ(info.ParentName(set[1]), L"other name");

  // A record whose identifier holds no value has no children; one whose
  // parent is missing from the set has no parent.
  Record orphan(set[3], true, nullptr, true, nullptr);
  orphan[L"id"].AssignNull(false);
  orphan[L"up"].Assign(ObjectId(L"x", 77));
  EXPECT_EQ(info.GetChildren(set, orphan).Size(), 0u);
  EXPECT_FALSE(info.GetParent(set, orphan));
  // A root record needs no identifier name to have no parent.
  EXPECT_FALSE(HierarchyInfo(L"up").GetParent(set, set[0]));
}

}  // namespace
}  // namespace vuri
