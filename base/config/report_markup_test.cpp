#include "base/config/report_markup.h"

#include <gtest/gtest.h>

#include "base/codecs/exception.h"

namespace vuri {
namespace report_markup {
namespace {

struct EscapeCase {
  const char* name;
  std::wstring text;
  std::wstring xml_text;
  std::wstring xml_attribute;
  std::wstring html;
};

TEST(ReportMarkupTest, EscapesEveryForm) {
  const EscapeCase cases[] = {
      {"plain", L"Ядро 3", L"Ядро 3", L"Ядро 3", L"Ядро 3"},
      {"markup", L"<a href=\"x\">&'", L"&lt;a href=\"x\"&gt;&amp;'",
       L"&lt;a href=&quot;x&quot;&gt;&amp;'", L"&lt;a href=&quot;x&quot;&gt;&amp;&#39;"},
      {"script", L"<script>alert(1)</script>", L"&lt;script&gt;alert(1)&lt;/script&gt;",
       L"&lt;script&gt;alert(1)&lt;/script&gt;", L"&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"line ends and tab", L"a\r\nb\tc", L"a&#13;\nb\tc", L"a&#13;&#10;b&#9;c", L"a\r\nb\tc"},
      {"end of a section", L"]]>", L"]]&gt;", L"]]&gt;", L"]]&gt;"},
      {"empty", L"", L"", L"", L""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.xml_text, EscapeXmlText(c.text));
    EXPECT_EQ(c.xml_attribute, EscapeXmlAttribute(c.text));
    EXPECT_EQ(c.html, EscapeHtmlText(c.text));
  }
}

TEST(ReportMarkupTest, CharactersXmlCannotCarryAreRefused) {
  for (const std::wstring& text : {std::wstring(L"a\x01"), std::wstring(1, L'\0'), std::wstring(L"\xFFFE")}) {
    try {
      EscapeXmlText(text);
      ADD_FAILURE() << "no error for code " << static_cast<unsigned>(text.back());
    } catch (const Exception& e) {
      EXPECT_EQ(-1, e.ErrorCode());
      EXPECT_NE(std::wstring::npos, e.ErrorMessage().find(L"U+")) << e.what();
    }
    EXPECT_THROW(EscapeXmlAttribute(text), Exception);
  }
  // HTML has no such limit.
  EXPECT_EQ(L"a\x01", EscapeHtmlText(L"a\x01"));
}

TEST(ReportMarkupTest, PlainXmlNames) {
  const struct {
    const wchar_t* name;
    bool plain;
  } cases[] = {
      {L"Ядро.Логирование.Уровень", true},
      {L"_a-b.c9", true},
      {L"Ключ·ё", true},
      {L"", false},
      {L"Управление облаком.Параметризация", false},
      {L"9key", false},
      {L".key", false},
      {L"-key", false},
      {L"a:b", false},
      {L"a\"b", false},
      {L"a<b", false},
      {L"a&b", false},
      {L"xmlKey", false},
      {L"XmLkey", false},
      {L"xm", true},
      {L"a\tb", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.plain, IsPlainXmlName(c.name)) << "name: " << ::testing::PrintToString(std::wstring(c.name));
  }
}

}  // namespace
}  // namespace report_markup
}  // namespace vuri
