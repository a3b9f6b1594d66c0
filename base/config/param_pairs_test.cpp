#include "base/config/param_pairs.h"

#include <gtest/gtest.h>

namespace vuri {
namespace {

TEST(ParamPairs, SplitsNamesAndValues) {
  struct Case {
    const char* name;
    std::wstring text;
    std::vector<std::wstring> pairs;
  } cases[] = {
      {"mixed", L"a=1 b='x y' c= d", {L"a", L"1", L"b", L"x y", L"c", L""}},
      {"blank before equals", L"a =1", {L"a", L"1"}},
      {"blank after equals", L"a= 1", {L"a", L""}},
      {"escaped quote kept whole", L"p='ab\\'cd'", {L"p", L"ab'cd"}},
      {"escaped backslash", L"p='a\\\\b' q=2", {L"p", L"a\\b", L"q", L"2"}},
      {"several escapes", L"p='\\'x\\' y'", {L"p", L"'x' y"}},
      {"empty quotes", L"p='' q=1", {L"p", L"", L"q", L"1"}},
      {"cyrillic", L"Сервер=узел\tПорт=80", {L"Сервер", L"узел", L"Порт", L"80"}},
      {"no pair", L"just words", {}},
      {"empty", L"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> out{L"kept"};
    SplitParamStr(out, c.text);
    std::vector<std::wstring> expected{L"kept"};
    expected.insert(expected.end(), c.pairs.begin(), c.pairs.end());
    EXPECT_EQ(expected, out) << c.name;
  }
}

}  // namespace
}  // namespace vuri
