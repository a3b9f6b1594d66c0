#include "base/methods/type_index.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include <gtest/gtest.h>

namespace vuri {
namespace {

struct Tag1 {};
struct Tag2 {};

TEST(TypeIndexTest, SameTypeIsEqualOthersDiffer) {
  TypeIndex a = typeid(Tag1);
  TypeIndex b = TypeIndex::Of<Tag1>();
  TypeIndex c = TypeIndex::Of<Tag2>();
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a <= b && a >= b);
  EXPECT_TRUE(a != c);
  EXPECT_TRUE((a < c) != (c < a)) << "exactly one of two different types comes first";
  EXPECT_EQ(a.hash_code(), b.hash_code());
  EXPECT_EQ(&a.TypeInfo(), &typeid(Tag1));
  EXPECT_STREQ(a.name(), typeid(Tag1).name());
  // cv-qualifiers are not part of the identity, as with typeid.
  EXPECT_EQ(TypeIndex::Of<const Tag1>(), a);
}

TEST(TypeIndexTest, KeysOrderedAndHashedContainers) {
  std::set<TypeIndex> ordered{typeid(int), typeid(Tag1), typeid(Tag2), typeid(std::string),
                              typeid(int), typeid(Tag2)};
  EXPECT_EQ(ordered.size(), 4u);
  for (auto it = ordered.begin(); std::next(it) != ordered.end(); ++it) {
    EXPECT_TRUE(*it < *std::next(it));
  }

  std::map<TypeIndex, int> by_order;
  std::unordered_map<TypeIndex, int> by_hash;
  by_order[typeid(Tag1)] = 1;
  by_order[typeid(Tag2)] = 2;
  by_hash[typeid(Tag1)] = 1;
  by_hash[typeid(Tag2)] = 2;
  EXPECT_EQ(by_order.at(TypeIndex::Of<Tag2>()), 2);
  EXPECT_EQ(by_hash.at(TypeIndex::Of<Tag1>()), 1);
  EXPECT_EQ(by_hash.count(typeid(int)), 0u);
}

}  // namespace
}  // namespace vuri
