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
      {"backslash kept", L"u='DOMAIN\\user' q=2", {L"u", L"DOMAIN\\user", L"q", L"2"}},
      {"two backslashes kept", L"p='a\\\\b'", {L"p", L"a\\\\b"}},
      {"backslash before the closing quote", L"p='C:\\\\' q=1", {L"p", L"C:\\\\", L"q", L"1"}},
      {"several escaped quotes", L"p='\\'x\\' y'", {L"p", L"'x' y"}},
      {"escaped quote after a backslash", L"p='a\\\\\\'b'", {L"p", L"a\\\\'b"}},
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
