#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/strings/email.h"
#include "base/strings/stream_read.h"
#include "base/strings/transliteration.h"

namespace vuri {
namespace {

TEST(EmailValidateTest, Cases) {
  struct Case {
    const char* name;
    std::wstring text;
    bool valid;
  } cases[] = {
      {"cyrillic local", L"\u0438\u0432\u0430\u043D@example.com", true},
      {"plain", L"a.b_c-d@x.ru", true},
      {"plus", L"a+b@x.ru", false},
      {"trailing at", L"abc@", true},
      {"two ats", L"a@b@c", false},
      {"leading at", L"@x.ru", false},
      {"no at", L"abc", false},
      {"empty", L"", false},
      {"yo refused", L"\u0451@x.ru", false},
      {"space", L"a b@x.ru", false},
      {"local 255", std::wstring(255, L'a') + L"@x", true},
      {"local 256", std::wstring(256, L'a') + L"@x", false},
      {"domain 256", L"a@" + std::wstring(256, L'b'), false},
      {"stops at nul", std::wstring(L"ab\0+", 4) + L"@x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(email_validate(c.text), c.valid) << c.name;
}

TEST(TransliterationTest, Tables) {
  struct Case {
    std::wstring in;
    int algorithm;
    std::wstring out;
  } cases[] = {
      {L"\u0429\u0438", 0, L"SHi"},
      {L"\u0429\u0438", 1, L"SHCHi"},
      {L"\u0429\u0438", 2, L"SCHi"},
      {L"\u0429\u0438", 7, L"SHCHi"},
      {L"\u042A\u044C\u0430", 1, L"a"},
      {L"a b", 0, L"a b"},
      {L"a b", 1, L"a b"},
      {L"a b", 2, L"a_b"},
      {L"'\"", 0, L"__"},
      {L"\u0401\u0451\u0416\u0436\u0425\u0446\u042B", 0, L"EeJjHczI"},
      {L"\u0401\u0451\u0416\u0436\u0425\u0446\u042B", 1, L"EeZHzhKHtsY"},
      {L"\u0416\u0419\u0425\u0426\u044B", 2, L"JJHTSy"},
      {L"\u042E\u044F\u0454x1", 1, L"YUya\u0454x1"},
      {L"", 1, L""},
      // Output longer than twice the input forces a retry with more room.
      {L"\u0429\u0429\u0429", 1, L"SHCHSHCHSHCH"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Transliteration(c.in, static_cast<TransliterationAlgorithm>(c.algorithm)), c.out)
        << std::string(c.out.begin(), c.out.end()) << " algorithm " << c.algorithm;
  EXPECT_EQ(TransliterationWSCompatible(std::wstring(L"\u0429 x")), L"SCH_x");

  std::wstring target = L"pre:";
  StlContainerAllocator<std::wstring> a(target);
  Transliteration(StringView(L"\u0429\u0429"), a, kTransliterationPassport);
  EXPECT_EQ(target, L"pre:SHCHSHCH");
}

TEST(ReadAllFromStreamTest, ReadsEverythingAndClearsState) {
  std::istringstream empty;
  std::string out = "old";
  EXPECT_TRUE(ReadAllFromStreamIntoString(empty, out).good());
  EXPECT_EQ(out, "");

  std::string big(10000, 'x');
  big[4096] = 'y';
  std::istringstream s(big);
  EXPECT_TRUE(ReadAllFromStreamIntoString(s, out).good());
  EXPECT_EQ(out, big);
}

}  // namespace
}  // namespace vuri
