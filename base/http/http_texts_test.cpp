#include "base/http/http_texts.h"

#include <gtest/gtest.h>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

TEST(ContentDispositionTest, BuiltTexts) {
  const struct {
    const wchar_t* disposition;
    const wchar_t* name;
    const wchar_t* text;
  } cases[] = {
      {L"attachment", L"a.txt", L"attachment; filename=\"a.txt\"; filename*=UTF-8''a.txt"},
      {L"inline", L"отчёт 1.pdf",
       L"inline; filename=\"_____ 1.pdf\"; filename*=UTF-8''%D0%BE%D1%82%D1%87%D1%91%D1%82%201.pdf"},
      {L"attachment", L"a\"b\\c.txt", L"attachment; filename=\"a\\\"b\\\\c.txt\"; filename*=UTF-8''a%22b%5Cc.txt"},
      // A line break in a name would end the header and start another.
      {L"attachment\r\nX-Evil: 1", L"x\r\nSet-Cookie: a=b",
       L"attachmentX-Evil1; filename=\"xSet-Cookie: a=b\"; filename*=UTF-8''xSet-Cookie%3A%20a%3Db"},
  };
  for (const auto& c : cases) {
    const std::wstring text = ContentDispositionText(c.disposition, c.name);
    EXPECT_EQ(c.text, text) << c.name;
    EXPECT_EQ(std::wstring::npos, text.find_first_of(L"\r\n"));
  }
}

TEST(ContentDispositionTest, FileNamesReadFromHeadersAreBareNames) {
  const struct {
    const wchar_t* value;
    const wchar_t* name;
  } cases[] = {
      {L"attachment; filename=\"a.txt\"", L"a.txt"},
      {L"attachment; filename=plain.bin", L"plain.bin"},
      {L"attachment; FILENAME=\"q\\\"x.txt\"", L"q\"x.txt"},
      {L"attachment; filename=\"fallback.txt\"; filename*=UTF-8''%D0%B0.txt", L"а.txt"},
      {L"attachment; filename*=utf-8''x%20y; filename=\"z\"", L"x y"},
      {L"attachment; filename*=ISO-8859-1''bad; filename=\"good\"", L"good"},
      {L"attachment; filename*=UTF-8''%FF; filename=\"good\"", L"good"},
      {L"attachment; filename=\"../../etc/passwd\"", L"passwd"},
      {L"attachment; filename=\"..\\\\..\\\\boot.ini\"", L"boot.ini"},
      {L"attachment; filename*=UTF-8''..%2F..%2Fx", L"x"},
      {L"attachment; filename=\"..\"", L""},
      {L"attachment; filename=\"a\tb\"", L"ab"},
      {L"attachment", L""},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, FileNameOfContentDisposition(c.value)) << c.value;
  // What the builder writes reads back as the name.
  for (const wchar_t* name : {L"a.txt", L"отчёт 1.pdf", L"a\"b.txt", L"x;y=z"}) {
    EXPECT_EQ(name, FileNameOfContentDisposition(ContentDispositionText(L"attachment", name))) << name;
  }
}

TEST(CookieTextTest, ParsingAndBuilding) {
  using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;
  EXPECT_EQ((Pairs{{L"a", L"1"}, {L"b", L"two"}, {L"c", L"q"}}), ParseCookies(L" a=1;b=two ; c=\"q\"; noeq; =x"));
  EXPECT_EQ(Pairs{}, ParseCookies(L""));

  EXPECT_EQ(L"sid=abc; Path=/; HttpOnly", SetCookieText(L"sid", L"abc"));
  CookieAttributes attributes;
  attributes.path = L"/api";
  attributes.max_age = 60;
  attributes.secure = true;
  attributes.http_only = false;
  EXPECT_EQ(L"k=v; Path=/api; Max-Age=60; Secure", SetCookieText(L"k", L"v", attributes));

  const std::pair<const wchar_t*, const wchar_t*> bad[] = {
      {L"", L"v"}, {L"a b", L"v"}, {L"a;b", L"v"}, {L"a", L"v;Path=/x"}, {L"a", L"v\r\nX: y"},
      {L"a", L"\"q\""}, {L"a", L"ф"}, {L"a=", L"v"},
  };
  for (const auto& b : bad) {
    try {
      SetCookieText(b.first, b.second);
      ADD_FAILURE() << b.first << "=" << b.second;
    } catch (const Exception& e) {
      EXPECT_EQ(L"Недопустимое имя или значение cookie", e.ErrorMessage());
    }
  }
  attributes.path = L"/;Domain=evil";
  EXPECT_THROW(SetCookieText(L"a", L"b", attributes), Exception);
}

}  // namespace
}  // namespace vuri
