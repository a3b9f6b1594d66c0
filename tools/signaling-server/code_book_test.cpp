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
#include <utf8.h>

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
               {"123\t456\t789", "123456789"},      {"123-456-789", std::nullopt},
               {"012 345 678", std::nullopt},       {"12 34 56 78", std::nullopt},
               {"   ", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(AsCode(c.text), c.code) << "\"" << c.text << "\"";
}

// The ways a copy of a code may write it: the code "100 000 005" with each
// separator between its groups, and (where the row says so) before and after,
// in the digits of the script whose zero the row gives (ASCII by default).
struct Spelling {
  const char* name;
  std::string separator;
  bool aroundToo;
  bool code;             // whether it reads as the code
  std::uint32_t zero = '0';  // the digits are zero, zero + 1, ... zero + 9
};
const Spelling kSpellings[] = {
    {"space", " ", true, true},
    {"two spaces", "  ", false, true},
    {"tab", "\t", true, true},
    {"line feed", "\n", true, true},
    {"carriage return and line feed", "\r\n", false, true},
    {"vertical tab", "\v", false, true},
    {"form feed", "\f", false, true},
    {"U+0085 next line", "\xC2\x85", false, true},
    {"U+00A0 no-break space", "\xC2\xA0", true, true},
    {"U+1680 ogham space mark", "\xE1\x9A\x80", false, true},
    {"U+2000 en quad", "\xE2\x80\x80", false, true},
    {"U+2001 em quad", "\xE2\x80\x81", false, true},
    {"U+2002 en space", "\xE2\x80\x82", false, true},
    {"U+2003 em space", "\xE2\x80\x83", false, true},
    {"U+2004 three-per-em space", "\xE2\x80\x84", false, true},
    {"U+2005 four-per-em space", "\xE2\x80\x85", false, true},
    {"U+2006 six-per-em space", "\xE2\x80\x86", false, true},
    {"U+2007 figure space", "\xE2\x80\x87", false, true},
    {"U+2008 punctuation space", "\xE2\x80\x88", false, true},
    {"U+2009 thin space", "\xE2\x80\x89", true, true},
    {"U+200A hair space", "\xE2\x80\x8A", false, true},
    {"U+2028 line separator", "\xE2\x80\xA8", false, true},
    {"U+2029 paragraph separator", "\xE2\x80\xA9", false, true},
    {"U+202F narrow no-break space", "\xE2\x80\xAF", true, true},
    {"U+205F medium mathematical space", "\xE2\x81\x9F", false, true},
    {"U+3000 ideographic space", "\xE3\x80\x80", true, true},
    {"U+200B zero width space", "\xE2\x80\x8B", true, true},
    {"U+FEFF zero width no-break space", "\xEF\xBB\xBF", true, true},
    {"U+2060 word joiner", "\xE2\x81\xA0", false, true},
    {"U+200C zero width non-joiner", "\xE2\x80\x8C", false, true},
    {"U+200D zero width joiner", "\xE2\x80\x8D", false, true},
    {"U+200E left-to-right mark", "\xE2\x80\x8E", true, true},
    {"U+202A left-to-right embedding", "\xE2\x80\xAA", false, true},
    {"U+00AD soft hyphen", "\xC2\xAD", false, true},
    {"U+180E mongolian vowel separator", "\xE1\xA0\x8E", false, true},
    {"U+3164 hangul filler", "\xE3\x85\xA4", false, true},
    {"U+E0020 tag space", "\xF3\xA0\x80\xA0", false, true},
    {"no-break space, space and tab mixed", "\xC2\xA0 \t", true, true},
    {"zero width space beside a no-break space", "\xE2\x80\x8B\xC2\xA0", true, true},
    {"hyphen", "-", false, false},
    {"full stop", ".", false, false},
    {"U+2010 hyphen", "\xE2\x80\x90", false, false},
    {"U+2014 em dash", "\xE2\x80\x94", false, false},
    {"U+2800 braille pattern blank", "\xE2\xA0\x80", false, false},
    {"U+FFFD replacement character", "\xEF\xBF\xBD", false, false},
    {"a lone lead byte of a no-break space", "\xC2", false, false},
    {"a lone continuation byte of a no-break space", "\xA0", false, false},
    {"an overlong space", "\xC0\xA0", false, false},
    {"an encoded surrogate", "\xED\xA0\x80", false, false},
    {"a digit", "0", false, false},
    {"full-width digits with ideographic spaces", "\xE3\x80\x80", true, true, 0xFF10},
    {"full-width digits without spaces", "", false, true, 0xFF10},
    {"full-width digits with spaces", " ", true, true, 0xFF10},
    {"Arabic-Indic digits with spaces", " ", true, true, 0x0660},
    {"Arabic-Indic digits with a right-to-left mark", "\xE2\x80\x8F", true, true, 0x0660},
    {"extended Arabic-Indic digits with spaces", " ", false, true, 0x06F0},
    {"Devanagari digits with no-break spaces", "\xC2\xA0", true, true, 0x0966},
    {"Devanagari digits with spaces", " ", false, true, 0x0966},
    {"mathematical bold digits with thin spaces", "\xE2\x80\x89", true, true, 0x1D7CE},
    {"mathematical bold digits with spaces", " ", false, true, 0x1D7CE},
    {"mathematical monospace digits with tabs", "\t", false, true, 0x1D7F6},
    {"subscript digits with spaces", " ", false, true, 0x2080},
    {"full-width digits with a hyphen", "-", false, false, 0xFF10},
    {"full-width digits with a full-width hyphen", "\xEF\xBC\x8D", false, false, 0xFF10},
    {"digits after Devanagari's, which read as nothing", " ", false, false, 0x0970},
};

std::string Spelled(const Spelling& s) {
  auto group = [&s](const char* digits) {
    std::string text;
    for (const char* d = digits; *d; ++d) utf8::append(static_cast<char32_t>(s.zero + (*d - '0')), text);
    return text;
  };
  const std::string around = s.aroundToo ? s.separator : "";
  return around + group("100") + s.separator + group("000") + s.separator + group("005") + around;
}

TEST(CodeBookTest, ACodeReadsTheSameWhateverSpacesACopyPutsInIt) {
  for (const Spelling& s : kSpellings) {
    EXPECT_EQ(AsCode(Spelled(s)), s.code ? std::optional<std::string>("100000005") : std::nullopt) << s.name;
  }
}

// A stranger holds a code and joins each spelling of the client's code as a
// name; an operator then asks for that spelling. Every spelling that reads as
// the code is refused as a name and reaches the client; none reaches the
// stranger.
TEST(CodeBookTest, NoSpellingOfACodeLetsAStrangerStandForIt) {
  for (const Spelling& s : kSpellings) {
    CodeBook book(Scripted({5, 6}));
    const std::string client = book.Take(), stranger = book.Take();
    ASSERT_EQ(client, "100000005");
    const std::string name = Spelled(s);
    if (s.code) {
      EXPECT_FALSE(book.Join(name, stranger)) << s.name;
      EXPECT_EQ(book.Find(name), client) << s.name;
      EXPECT_EQ(book.Joined(name), std::nullopt) << s.name;
    } else {
      EXPECT_NE(book.Find(name), client) << s.name;
    }
  }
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

TEST(CodeBookTest, ANameThatMovedOnStaysWhenItsFormerHolderGoes) {
  CodeBook book(Scripted({1, 2}));
  const std::string a = book.Take(), b = book.Take();
  EXPECT_TRUE(book.Join("desk", a));
  EXPECT_TRUE(book.Join("desk", b));
  book.Release(a);
  EXPECT_EQ(book.Find("desk"), b);
  for (std::size_t i = 1; i < CodeBook::kMaxNamesPerHolder; ++i) {
    EXPECT_TRUE(book.Join("b" + std::to_string(i), b)) << i;
  }
  EXPECT_FALSE(book.Join("one too many", b)) << "the moved name counts for its new holder";
  book.Release(b);
  EXPECT_EQ(book.Find("desk"), std::nullopt);
}

}  // namespace
}  // namespace signaling_server
