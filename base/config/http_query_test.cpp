#include "base/config/http_query.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace vuri {
namespace {

using Params = std::map<std::wstring, std::wstring>;

TEST(ParseHttpGetQueryTest, SplitsNamesAndValues) {
  const struct {
    const char* name;
    std::wstring query;
    Params expected;
  } cases[] = {
      {"last occurrence wins", L"a=1&b=2&a=3", {{L"a", L"3"}, {L"b", L"2"}}},
      {"adjacent separators", L"a=1&&b", {{L"a", L"1"}, {L"", L""}, {L"b", L""}}},
      {"final separator", L"a=1&", {{L"a", L"1"}}},
      {"leading separator", L"&a=1", {{L"", L""}, {L"a", L"1"}}},
      {"further equals signs", L"x==y", {{L"x", L"=y"}}},
      {"empty name", L"=5", {{L"", L"5"}}},
      {"nothing decoded", L"q=a%20b+c", {{L"q", L"a%20b+c"}}},
      {"blanks kept", L" a = b ", {{L" a ", L" b "}}},
      {"empty text", L"", {}},
      {"lone separator", L"&", {{L"", L""}}},
      {"Cyrillic", L"имя=значение", {{L"имя", L"значение"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Params wide;
    ParseHttpGetQuery(c.query, wide);
    EXPECT_EQ(c.expected, wide);
    Params viewed;
    ParseHttpGetQuery(StringView(c.query), viewed);
    EXPECT_EQ(c.expected, viewed);
  }
}

TEST(ParseHttpGetQueryTest, KeepsEntriesTheQueryDoesNotName) {
  Params params{{L"kept", L"1"}, {L"a", L"old"}};
  ParseHttpGetQuery(std::wstring(L"a=new"), params);
  EXPECT_EQ((Params{{L"kept", L"1"}, {L"a", L"new"}}), params);
}

}  // namespace
}  // namespace vuri
