#include "base/codecs/masking.h"

#include <gtest/gtest.h>

#include "base/codecs/md5.h"

namespace vuri {
namespace {

// Client 0000abcd, user 00001234, secret part 0123456789abcdef.
const std::wstring kSid = L"0000abcd-00001234-xxxx-0123456789abcdef";

std::wstring ExpectedMasked(const std::wstring& sid) {
  const std::string digest = md5(std::string(sid.begin() + 23, sid.end()));
  return sid.substr(0, 23) + std::wstring(digest.begin() + 16, digest.end());
}

TEST(SessionIdMasking, OneIdentifier) {
  ASSERT_EQ(kSid.size(), 39u);
  const std::wstring masked = HashSidSecretPart(kSid);
  EXPECT_EQ(masked, ExpectedMasked(kSid));
  EXPECT_EQ(masked.size(), 39u);
  EXPECT_EQ(HashSidSecretPart(StringView(kSid)), masked);
  for (const std::wstring& other : {kSid.substr(0, 38), kSid + L"z", std::wstring()}) {
    EXPECT_EQ(HashSidSecretPart(other), other);
  }
  wchar_t buffer[41];
  std::fill(buffer, buffer + 41, L'#');
  EXPECT_EQ(HashSidSecretPart(StringView(kSid), buffer).to_string(), masked);
  EXPECT_EQ(buffer[39], L'\0');
  EXPECT_EQ(buffer[40], L'#');
  EXPECT_TRUE(HashSidSecretPart(StringView(L"short"), buffer).empty());
  EXPECT_EQ(buffer[0], L'\0');
}

TEST(SessionIdMasking, EveryOccurrence) {
  const std::wstring text = L"sid=" + kSid + L"; again " + kSid + L".";
  const std::wstring masked = ExpectedMasked(kSid);
  const std::wstring expected = L"sid=" + masked + L"; again " + masked + L".";
  EXPECT_EQ(HashAllSidsSecretParts(text, kSid), expected);
  std::wstring in_place = text;
  InPlaceHashAllSidsSecretParts(in_place, StringView(kSid));
  EXPECT_EQ(in_place, expected);
  EXPECT_EQ(in_place.size(), text.size());
  EXPECT_EQ(HashAllSidsSecretParts(text, kSid.substr(1)), text);
}

TEST(SessionIdMasking, Identifiers) {
  EXPECT_EQ(ClientIdBySessionId(StringView(kSid)), L"0000abcd");
  EXPECT_EQ(UserIdBySessionId(StringView(kSid)), L"00001234");
  EXPECT_EQ(ClientNumberBySessionId(StringView(kSid)), 0xabcdu);
  EXPECT_EQ(UserNumberBySessionId(StringView(kSid)), 0x1234u);
  const std::wstring short_sid = kSid.substr(0, 38);
  EXPECT_TRUE(ClientIdBySessionId(StringView(short_sid)).empty());
  EXPECT_EQ(ClientNumberBySessionId(StringView(short_sid)), 0u);
  std::wstring bad = kSid;
  bad[3] = L'g';
  EXPECT_EQ(ClientNumberBySessionId(StringView(bad)), 0u);
  std::wstring prefixed = kSid;
  prefixed.replace(0, 8, L"0x00abcd");
  EXPECT_EQ(ClientNumberBySessionId(StringView(prefixed)), 0xabcdu);
}

TEST(HideEmail, Forms) {
  struct Case {
    std::wstring text;
    std::wstring expected;
  } cases[] = {{L"", L""},
               {L"no at sign", L"no at sign"},
               {L"abcde@mail.ru", L"***cde@mail.ru"},
               {L"ab@mail.ru", L"***ab@mail.ru"},
               {L"abc@x", L"***abc@x"},
               {L"user1@a@b", L"***er1@a@b"}};
  for (const Case& c : cases) EXPECT_EQ(HideEmail(c.text), c.expected) << c.text;
}

TEST(HidePhone, Forms) {
  struct Case {
    std::wstring text;
    std::wstring expected;
  } cases[] = {{L"", L""},
               {L"8 (912) 345-67-89", L"8(912)***-**-89"},
               {L"7 912 345 67 89", L"+7(912)***-**-89"},
               {L"+7 912 345-67-89", L"+7(912)***-**-89"},
               {L"12345", L"12-**-**"},
               {L"5", L"5-**-**"},
               {L"no digits", L"-**-**"},
               {L"79", L"+79-**-**"}};
  for (const Case& c : cases) EXPECT_EQ(HidePhone(c.text), c.expected) << c.text;
}

TEST(ConfidentialScope, NestingAndMoving) {
  EXPECT_FALSE(ConfidentialScope::IsActive());
  {
    ConfidentialScope outer;
    EXPECT_TRUE(ConfidentialScope::IsActive());
    {
      ConfidentialScope inner;
      EXPECT_TRUE(ConfidentialScope::IsActive());
    }
    EXPECT_TRUE(ConfidentialScope::IsActive());
    ConfidentialScope moved(std::move(outer));
    EXPECT_TRUE(ConfidentialScope::IsActive());
  }
  EXPECT_FALSE(ConfidentialScope::IsActive());
}

}  // namespace
}  // namespace vuri
