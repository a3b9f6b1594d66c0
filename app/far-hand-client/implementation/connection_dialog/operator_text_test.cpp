// Texts that another party chooses, as the dialog draws them and as the log
// keeps them.

#include "app/far-hand-client/implementation/connection_dialog/operator_text.h"

#include <string>

#include "app/far-hand-client/implementation/views/text_lines.h"

#include <gtest/gtest.h>

namespace vuri {
namespace farhand {
namespace {

const std::string kCut = "\xE2\x80\xA6";      // U+2026
const std::string kUnshown = "\xEF\xBF\xBD";  // U+FFFD

TEST(OperatorTextTest, BoundedLineIsOneShortLineOfReadableCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t maxChars;
    std::string expected;
  } cases[] = {
      {"plain text stays", "Анна Смирнова", 40, "Анна Смирнова"},
      {"exactly the limit stays", "abcde", 5, "abcde"},
      {"one more is cut", "abcdef", 5, "abcd" + kCut},
      {"cut between Cyrillic letters", "Александра", 4, "Але" + kCut},
      {"line breaks become spaces", "Иван\nПетров\r\nи\tко", 40, "Иван Петров  и ко"},
      {"NUL and other controls are marked", std::string("a\0b\x1b[2Jc\x7f", 9), 40,
       "a" + kUnshown + "b" + kUnshown + "[2Jc" + kUnshown},
      {"C1 controls are marked", "x\xC2\x85y", 40, "x" + kUnshown + "y"},
      {"invalid UTF-8 is marked", "ok\xFF\xFE!", 40, "ok" + kUnshown + kUnshown + "!"},
      {"direction overrides are marked", "abc\xE2\x80\xAE" "def", 40, "abc" + kUnshown + "def"},
      {"line separator is marked", "a\xE2\x80\xA8" "b", 40, "a" + kUnshown + "b"},
      {"right-to-left letters stay", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 40, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
      {"empty stays empty", "", 40, ""},
      {"a limit of zero gives nothing", "abc", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoundedLine(c.text, c.maxChars), c.expected) << c.name;
  }
}

TEST(OperatorTextTest, BoundedLineOfAHugeTextReadsOnlyItsStart) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"100 kB of one letter", std::string(100 * 1024, 'W')},
      {"10,000 Cyrillic letters", [] {
         std::string s;
         for (int i = 0; i < 10000; ++i) s += "Ш";
         return s;
       }()},
      {"100 kB of invalid bytes", std::string(100 * 1024, '\xFF')},
      {"100 kB of line breaks", std::string(100 * 1024, '\n')},
      {"byte-order marks, which decode to nothing", [] {
         std::string s;
         for (int i = 0; i < 1000; ++i) s += "\xEF\xBB\xBF";
         return s + "x";
       }()},
  };
  for (const Case& c : cases) {
    const std::string line = BoundedLine(c.text, 40);
    EXPECT_LE(line.size(), 40u * 4) << c.name;
    ASSERT_GE(line.size(), kCut.size()) << c.name;
    EXPECT_EQ(line.substr(line.size() - kCut.size()), kCut) << c.name;
    EXPECT_EQ(line.find('\n'), std::string::npos) << c.name;
  }
}

TEST(OperatorTextTest, LoggedTextKeepsTheWholeTextOnOneLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"plain", "Анна", "Анна"},
      {"line breaks and tabs", "a\nb\r\tc", "a\\nb\\r\\tc"},
      {"backslash", "a\\n", "a\\\\n"},
      {"NUL and escape", std::string("a\0\x1b", 3), "a\\u{0000}\\u{001B}"},
      {"direction override", "x\xE2\x80\xAEy", "x\\u{202E}y"},
      {"invalid UTF-8", "a\xC3", "a" + kUnshown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoggedText(c.text), c.expected) << c.name;
  }
  const std::string huge(100 * 1024, 'n');
  EXPECT_EQ(LoggedText(huge), huge);
}

TEST(OperatorTextTest, FitToWidthCutsWithAMarkAtTheEdge) {
  // Every character 10 wide, the mark too.
  auto measure = [](const std::string& s) {
    float width = 0;
    for (unsigned char c : s) width += (c & 0xC0) != 0x80 ? 10.0f : 0.0f;
    return width;
  };
  struct Case {
    const char* name;
    std::string line;
    float width;
    std::string expected;
  } cases[] = {
      {"fits", "Анна", 40, "Анна"},
      {"one too many", "Анна!", 40, "Анн" + kCut},
      {"much too long", std::string(500, 'x'), 55, "xxxx" + kCut},
      {"no room at all", "abc", 5, kCut},
      {"empty", "", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitToWidth(c.line, c.width, measure), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
