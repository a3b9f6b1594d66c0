#include "base/codecs/html_quotes.h"

#include <gtest/gtest.h>

namespace vuri {
namespace {

TEST(EscapeHtml, ReplacesQuotesAndAngleBracketsOnly) {
  EXPECT_EQ(EscapeHtml(L"<a & \"b\" 'c'>"), L"&lt;a & &quot;b&quot; 'c'&gt;");
  EXPECT_EQ(EscapeHtml(L""), L"");
  EXPECT_EQ(EscapeHtml(L"&quot;"), L"&quot;");
}

TEST(Quotes, RemoveAndEnsure) {
  struct Case {
    std::wstring text;
    std::wstring removed;
    std::wstring ensured;
  } cases[] = {
      {L"\"", L"\"", L"\""},
      {L"\"\"", L"", L"\"\""},
      {L"\"abc", L"\"abc", L"\"abc\""},
      {L"abc\"", L"abc\"", L"\"abc\""},
      {L"abc", L"abc", L"\"abc\""},
      {L"\"abc\"", L"abc", L"\"abc\""},
      {L"\"\"\"\"", L"\"\"", L"\"\"\"\""},
      {L"", L"", L"\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemoveQuotes(c.text), c.removed) << c.text;
    EXPECT_EQ(RemoveQuotes(StringView(c.text)).to_string(), c.removed) << c.text;
    EXPECT_EQ(EnsureQuotes(c.text), c.ensured) << c.text;
    EXPECT_EQ(EnsureQuotes(StringView(c.text)), c.ensured) << c.text;
  }
}

}  // namespace
}  // namespace vuri
