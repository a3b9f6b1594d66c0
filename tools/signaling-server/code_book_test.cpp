#include "tools/signaling-server/code_book.h"

#include <algorithm>
#include <cstdint>
#include <memory>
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

}  // namespace
}  // namespace signaling_server
