#include "base/strings/reserved_names.h"

#include <gtest/gtest.h>

namespace vuri {
namespace {

TEST(ReservedNamesTest, IsReservedWord) {
  struct Case {
    const wchar_t* text;
    bool reserved;
  } cases[] = {
      {L"con", true},   {L"Nul", true},   {L"com4", true},   {L"$Bitmap", true}, {L"CLOCK$", true},
      {L"$reparse", true}, {L"COM5", false}, {L"LPT9", false}, {L"CONX", false},  {L"", false},
      {L"con.txt", false}, {L"CON ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsReservedWord(c.text), c.reserved) << "text: '" << c.text << "'";
}

TEST(ReservedNamesTest, ReplaceReservedCharacters) {
  struct Case {
    const char* name;
    std::wstring text, replacement, expected;
  } cases[] = {
      {"underscore", L"a/b:c\td", L"_", L"a_b_c_d"},
      {"drop", L"a/b:c\td", L"", L"abcd"},
      {"all", L"<>:\"/\\|?*\t\n\r", L"-", L"------------"},
      {"untouched", L"plain name.txt\x01", L"_", L"plain name.txt\x01"},
      {"not reprocessed", L"a?b", L"<*>", L"a<*>b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReplaceReservedCharacters(c.text, c.replacement), c.expected) << c.name;
}

}  // namespace
}  // namespace vuri
