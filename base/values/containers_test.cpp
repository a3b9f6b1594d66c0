#include <gtest/gtest.h>

#include "base/values/hash_table.h"
#include "base/values/mixed_array.h"

namespace vuri {
namespace {

TEST(HashTableTest, EntriesAreOrderedByKeyAndFirstWins) {
  HashTable t(HashKey(L"b") = 1, HashKey(L"a") = 2, HashKey(L"b") = 3);
  ASSERT_EQ(t.Size(), 2u);
  EXPECT_EQ(t.begin()->first, L"a");
  EXPECT_EQ(t[L"b"].AsInt(), 1);
  HashTable cased(HashKey(L"Port") = 1, HashKey(L"port") = 2);
  EXPECT_EQ(cased.Size(), 2u);
}

TEST(HashTableTest, MissingKeys) {
  HashTable t(HashKey(L"a") = 1);
  const HashTable& ct = t;
  try {
    t[L"x"];
    FAIL();
  } catch (const HashKeyNotFoundException& e) {
    EXPECT_EQ(e.ErrorMessage(), L"Ключ x не найден в ассоциативном массиве!");
  }
  EXPECT_THROW(ct[L"x"], HashKeyNotFoundException);
  EXPECT_EQ(t.Size(), 1u);
  EXPECT_TRUE(t.TryFind(L"x") == t.End());
  EXPECT_EQ(t.TryGetItem(L"x"), nullptr);
  try {
    ct.GetItem(L"x");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"GetItem: key 'x' does not exist");
  }
  EXPECT_TRUE(t.Delete(L"x") == t.End());
  EXPECT_TRUE(t.Delete(L"a") == t.End());
  EXPECT_EQ(t.Size(), 0u);
}

TEST(HashTableTest, AppendKeepsPutReplaces) {
  HashTable t;
  t.Append(L"k", AnyValue(1));
  auto it = t.Append(L"k", AnyValue(2));
  EXPECT_EQ(it->second.AsInt(), 1);
  t.Emplace(L"k", 3ll);
  EXPECT_EQ(t[L"k"].AsInt(), 1);
  t.Put(L"k", AnyValue(4));
  EXPECT_EQ(t[L"k"].AsInt(), 4);
  t += HashKey(L"j") = L"v";
  EXPECT_EQ(t[L"j"].AsText(), L"v");
}

TEST(HashTableTest, CopyOnWrite) {
  HashTable a(HashKey(L"k") = 1);
  HashTable b = a;
  EXPECT_TRUE(a == b);
  b[L"k"] = 2;
  EXPECT_EQ(a[L"k"].AsInt(), 1);
  EXPECT_FALSE(a == b);
  // Different insertion orders, same table.
  HashTable x, y;
  x.Append(L"b", AnyValue(1));
  x.Append(L"a", AnyValue(2));
  y.Append(L"a", AnyValue(2));
  y.Append(L"b", AnyValue(1));
  EXPECT_TRUE(x == y);
  EXPECT_EQ(x.ToString(), L"{\"a\":2,\"b\":1}");
  HashTable moved = std::move(x);
  EXPECT_EQ(x.Size(), 0u);  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(x == HashTable());
}

TEST(MixedArrayTest, ConstructionAndIndexing) {
  MixedArray a(AnyValue(1), AnyValue(L"a"), AnyValue(true));
  EXPECT_EQ(a.Size(), 3u);
  EXPECT_EQ(a.ToString(), L"[1,\"a\",true]");
  MixedArray twenty(AnyValue(1), 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20);
  EXPECT_EQ(twenty.Size(), 20u);
  try {
    a[3];
    FAIL();
  } catch (const MixedArrayIndexOutOfRangeException& e) {
    EXPECT_EQ(e.ErrorCode(), -1);
    EXPECT_EQ(e.ErrorMessage(), L"Индекс массива находится за пределами допустимых значений: 3. Максимум: 3");
  }
  try {
    static_cast<const MixedArray&>(a).GetItem(3);
    FAIL();
  } catch (const MixedArrayIndexOutOfRangeException&) {
    FAIL() << "GetItem throws the plain exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"GetItem: out of range");
  }
}

TEST(MixedArrayTest, InsertDeleteAndCopyOnWrite) {
  MixedArray a(AnyValue(1), AnyValue(2));
  MixedArray b = a;
  EXPECT_TRUE(a == b);
  b.Insert(0, AnyValue(0));
  b.Insert(3, AnyValue(3));
  EXPECT_EQ(b.ToString(), L"[0,1,2,3]");
  b.Delete(0);
  EXPECT_EQ(b.ToString(), L"[1,2,3]");
  EXPECT_EQ(a.ToString(), L"[1,2]");
  MixedArray c = a;
  c[0] = AnyValue(L"z");
  EXPECT_EQ(a.ToString(), L"[1,2]");
  a.Append(a[0]);
  EXPECT_EQ(a.ToString(), L"[1,2,1]");
  MixedArray moved = std::move(a);
  EXPECT_EQ(a.Size(), 0u);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(a.ToString(), L"[]");
  EXPECT_TRUE(a == MixedArray());
}

TEST(MixedArrayTest, NestedCopiesStayShallowUntilChanged) {
  MixedArray inner(AnyValue(1));
  MixedArray outer(AnyValue(inner), AnyValue(HashTable(HashKey(L"k") = inner)));
  MixedArray copy = outer;
  copy[0].ArrayRef().Append(AnyValue(2));
  copy[1].ObjectRef()[L"k"].ArrayRef().Append(AnyValue(3));
  EXPECT_EQ(outer.ToString(), L"[[1],{\"k\":[1]}]");
  EXPECT_EQ(copy.ToString(), L"[[1,2],{\"k\":[1,3]}]");
  EXPECT_EQ(inner.ToString(), L"[1]");
}

}  // namespace
}  // namespace vuri
