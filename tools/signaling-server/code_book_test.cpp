#include "tools/signaling-server/code_book.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace signaling_server {
namespace {

// A draw that replays `values` in order and then keeps giving the last one.
CodeBook::Draw Scripted(std::vector<std::uint32_t> values) {
  auto next = std::make_shared<std::size_t>(0);
  return [values, next] { return values[std::min(values.size() - 1, (*next)++)]; };
}

TEST(CodeBookTest, TakesDrawnCodesAndRetriesOnCollisionAndUnfairDraws) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> draws;
    int takes;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {"lowest and highest draw", {0, 899999999}, 2, {"100000000", "999999999"}},
      {"draws wrap into the nine-digit range", {900000005}, 1, {"100000005"}},
      {"a held code is drawn again", {5, 900000005, 6}, 2, {"100000005", "100000006"}},
      {"draws that would favour low codes are refused", {3600000000u, 4294967295u, 7}, 1, {"100000007"}},
  };
  for (const auto& c : cases) {
    CodeBook book(Scripted(c.draws));
    std::vector<std::string> got;
    for (int i = 0; i < c.takes; ++i) got.push_back(book.Take());
    EXPECT_EQ(got, c.codes) << c.name;
    for (const auto& code : got) EXPECT_TRUE(book.Held(code)) << c.name << " " << code;
  }
}

TEST(CodeBookTest, AReleasedCodeCanBeHandedOutAgain) {
  CodeBook book(Scripted({42, 42, 42}));
  const std::string code = book.Take();
  EXPECT_THROW(book.Take(), std::runtime_error);  // only 42 ever comes: no free code
  book.Release(code);
  EXPECT_FALSE(book.Held(code));
  EXPECT_EQ(book.Take(), code);
  book.Release("not a code");  // ignored
  EXPECT_TRUE(book.Held(code));
}

TEST(CodeBookTest, RandomCodesAreNineDigitsAndDistinct) {
  CodeBook book;
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string code = book.Take();
    EXPECT_TRUE(IsCode(code)) << code;
    EXPECT_TRUE(seen.insert(code).second) << code;
  }
}

TEST(CodeBookTest, IsCode) {
  const struct {
    const char* text;
    bool code;
  } cases[] = {{"123456789", true},   {"100000000", true},  {"012345678", false}, {"12345678", false},
               {"1234567890", false}, {"12345678a", false}, {"12 34 56 78 9", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsCode(c.text), c.code) << c.text;
}

TEST(CodeBookTest, AsCodeRemovesSpacesOnly) {
  const struct {
    const char* text;
    std::optional<std::string> code;
  } cases[] = {{"123456789", "123456789"},          {"12 34 56 78 9", "123456789"},
               {" 123 456 789 ", "123456789"},      {"1  2 3 4 5 6 7 8 9", "123456789"},
               {"123\t456\t789", std::nullopt},     {"123-456-789", std::nullopt},
               {"012 345 678", std::nullopt},       {"12 34 56 78", std::nullopt},
               {"   ", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(AsCode(c.text), c.code) << "\"" << c.text << "\"";
}

// Two connections hold codes (100000005 for the client, 100000006 for the
// other one); the other one joins a name, then someone asks for a target.
TEST(CodeBookTest, AJoinedNameNeverStandsForACode) {
  const std::string kClient = "100000005", kOther = "100000006";
  struct Case {
    const char* name;
    std::string join;  // by the other connection; empty: no join
    bool joined;
    std::string target;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"the client's code as a name is refused", kClient, false, kClient, kClient},
      {"the client's code with spaces as a name is refused", "10 00 00 00 5", false, kClient, kClient},
      {"a code not yet drawn as a name is refused", "100000007", false, "100000007", std::nullopt},
      {"a name, then a request by that name", "fedcba98-7654-3210", true, "fedcba98-7654-3210", kOther},
      {"a name with spaces is kept as given", "my laptop", true, "my laptop", kOther},
      {"a name with spaces is not found without them", "my laptop", true, "mylaptop", std::nullopt},
      {"a digit name that is not a code", "12345678", true, "12345678", kOther},
      {"the client's code with spaces", "", false, "100 000 005", kClient},
      {"the client's code in groups of two", "", false, "10 00 00 00 5", kClient},
      {"a code no one holds", "", false, "100000007", std::nullopt},
      {"separators other than spaces", "", false, "100-000-005", std::nullopt},
      {"a name with a line break is refused", "lap\ntop", false, "lap\ntop", std::nullopt},
      {"a name longer than the limit is refused", std::string(CodeBook::kMaxNameBytes + 1, 'x'), false,
       std::string(CodeBook::kMaxNameBytes + 1, 'x'), std::nullopt},
      {"a name as long as the limit", std::string(CodeBook::kMaxNameBytes, 'x'), true,
       std::string(CodeBook::kMaxNameBytes, 'x'), kOther},
  };
  for (const auto& c : cases) {
    CodeBook book(Scripted({5, 6, 7}));
    ASSERT_EQ(book.Take(), kClient);
    ASSERT_EQ(book.Take(), kOther);
    if (!c.join.empty()) {
      EXPECT_EQ(book.Join(c.join, kOther), c.joined) << c.name;
    }
    EXPECT_EQ(book.Find(c.target), c.found) << c.name;
  }
}

TEST(CodeBookTest, ACodeDrawnAfterARefusedJoinLeadsToItsHolder) {
  CodeBook book(Scripted({6, 5}));
  const std::string other = book.Take();
  EXPECT_FALSE(book.Join("100000005", other));
  EXPECT_FALSE(book.Join("1 0000000 5", other));
  const std::string code = book.Take();
  EXPECT_EQ(code, "100000005");
  EXPECT_EQ(book.Joined(code), std::nullopt);
  EXPECT_EQ(book.Find(code), code);
  EXPECT_EQ(book.Find("1 0000000 5"), code);
}

TEST(CodeBookTest, JoinedNamesFollowTheirLastHolderAndGoWithIt) {
  CodeBook book(Scripted({1, 2, 3}));
  const std::string a = book.Take(), b = book.Take();
  EXPECT_FALSE(book.Join("desk", "100000003")) << "a code no one holds joins nothing";
  EXPECT_TRUE(book.Join("desk", a));
  EXPECT_TRUE(book.Join("desk", b));
  EXPECT_EQ(book.Find("desk"), b);
  // `a` no longer counts "desk" among its names: it can join its full share.
  for (std::size_t i = 0; i < CodeBook::kMaxNamesPerHolder; ++i) {
    EXPECT_TRUE(book.Join("a" + std::to_string(i), a)) << i;
  }
  EXPECT_FALSE(book.Join("one too many", a));
  EXPECT_TRUE(book.Join("a0", a)) << "joining a name it holds again";
  book.Release(b);
  EXPECT_EQ(book.Find("desk"), std::nullopt);
  EXPECT_EQ(book.Find("a3"), a);
  book.Release(a);
  EXPECT_EQ(book.Find("a3"), std::nullopt);
}

}  // namespace
}  // namespace signaling_server
