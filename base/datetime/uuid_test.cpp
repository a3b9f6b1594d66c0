#include "base/datetime/uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "base/codecs/exception.h"
#include "base/strings/destringify.h"

namespace vuri {
namespace {

boost::uuids::uuid Sample() {
  boost::uuids::uuid u{};
  const std::uint8_t bytes[16] = {0xAB, 0x01, 0x23, 0x45, 0x67, 0x89, 0xCD, 0xEF,
                                  0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  std::copy(bytes, bytes + 16, u.data);
  return u;
}

TEST(UuidTest, TextForms) {
  const boost::uuids::uuid nil{};
  EXPECT_EQ(UUIDToStringWithHyphen(nil), L"00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(UUIDToStringWithoutHyphen(nil), std::wstring(32, L'0'));
  EXPECT_EQ(UUIDToStringWithHyphen(Sample()), L"ab012345-6789-cdef-1032-547698badcfe");
  wchar_t wide[40];
  std::fill(wide, wide + 40, L'#');
  EXPECT_EQ(UUIDToStringWithHyphen(Sample(), wide).size(), 36u);
  EXPECT_EQ(wide[36], L'#');
  char narrow[40];
  std::fill(narrow, narrow + 40, '#');
  EXPECT_EQ(UUIDToStringWithoutHyphen(Sample(), narrow).to_string(), "ab0123456789cdef1032547698badcfe");
  EXPECT_EQ(narrow[32], '#');
}

TEST(UuidTest, AcceptedAndRefusedTexts) {
  const std::wstring accepted[] = {
      L"ab012345-6789-cdef-1032-547698badcfe", L"ab0123456789cdef1032547698badcfe",
      L"{ab012345-6789-cdef-1032-547698badcfe}", L"{ab0123456789cdef1032547698badcfe}",
      L"AB012345-6789-CDEF-1032-547698BADCFE"};
  for (const std::wstring& text : accepted) {
    const auto u = TryUUIDFromString(StringView(text));
    ASSERT_TRUE(u) << text;
    EXPECT_EQ(*u, Sample()) << text;
  }
  const std::wstring refused[] = {
      L"ab012345-6789cdef1032547698badcfe",   // only the first hyphen
      L"ab-0123456789cdef1032547698badcfe",   // a hyphen after 2 digits
      L"ab012345--6789-cdef-1032-547698badcfe", L"ab0123456789cdef1032547698badcf",
      L"ab0123456789cdef1032547698badcfe0",   L" ab0123456789cdef1032547698badcfe",
      L"{ab0123456789cdef1032547698badcfe",   L"ab0123456789cdef1032547698badcfe}",
      L"ab0123456789cdef1032547698badcfg",    L"",
  };
  for (const std::wstring& text : refused) EXPECT_FALSE(TryUUIDFromString(StringView(text))) << text;
  EXPECT_TRUE(TryUUIDFromString(BinaryStringView("ab0123456789cdef1032547698badcfe")));
}

TEST(UuidTest, Failures) {
  try {
    UUIDFromString(L"xyz");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"invalid uuid string: xyz");
  }
  try {
    UUIDFromString(BinaryStringView("x\xFFz"));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorMessage(), L"invalid uuid string: x\uFFFDz");
  }
  try {
    UUIDFromString(static_cast<const char*>(nullptr));
    FAIL() << "no exception";
  } catch (const DeStringifyError& e) {
    EXPECT_EQ(e.ErrorMessage(), L"null uuid string");
    EXPECT_EQ(e.ErrorCode(), -1);
  }
}

TEST(UuidTest, GeneratedAreVersionFour) {
  std::set<std::wstring> seen;
  for (int i = 0; i < 200; ++i) {
    for (const auto& u : {GenerateUUIDRandomDevice(), GenerateUUIDMt19937()}) {
      const std::wstring text = UUIDToStringWithHyphen(u);
      EXPECT_EQ(text[14], L'4') << text;
      EXPECT_NE(std::wstring(L"89ab").find(text[19]), std::wstring::npos) << text;
      EXPECT_TRUE(seen.insert(text).second) << text;
    }
  }
}

TEST(UuidTest, ConcurrentGeneration) {
  std::vector<std::thread> threads;
  std::vector<std::set<std::wstring>> results(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&results, t] {
      for (int i = 0; i < 100; ++i) results[t].insert(UUIDToStringWithHyphen(GenerateUUIDMt19937()));
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::wstring> all;
  for (const auto& r : results) all.insert(r.begin(), r.end());
  EXPECT_EQ(all.size(), 400u);
}

}  // namespace
}  // namespace vuri
