#include "base/http/http_headers.h"

#include <gtest/gtest.h>

#include "base/codecs/masking.h"
#include "base/http/session.h"
#include "base/log/fake_log_environment.h"
#include "base/log/logger.h"
#include "base/serialization/fake_json_object.h"
#include "tests/support/hex_dump.h"

namespace vuri {
namespace {

const wchar_t kSid[] = L"0000000a-0000000b-0000-0123456789abcdef";  // 39 characters

TEST(HttpHeadersTest, PrivateValuesAreMasked) {
  ASSERT_EQ(39u, std::wstring(kSid).size());
  const struct {
    const wchar_t* name;
    const wchar_t* value;
    std::wstring masked;
  } cases[] = {
      {L"Authorization", L"Bearer abc.def", L"Bearer ***"},
      {L"authorization", L"Basic dXNlcjpwYXNz", L"Basic ***"},
      {L"Proxy-Authorization", L"secret", L"***"},
      {L"Cookie", L"a=1; b=two", L"a=***; b=***"},
      {L"SET-COOKIE", L"sid=xyz; Path=/; HttpOnly", L"sid=***; Path=***; HttpOnly"},
      {L"Cookie", L"BAREsecret", L"***"},
      {L"Cookie", L"bare secret; other", L"***"},
      {L"Cookie", L"a=1; BAREsecret", L"a=***; ***"},
      {L"Set-Cookie", L"BAREsecret", L"***"},
      {L"Set-Cookie", L"BAREsecret; Path=/; Secure", L"***; Path=***; Secure"},
      {L"X-SessionID", kSid, HashSidSecretPart(StringView(kSid))},
      {L"x-sessionid", L"short", L"***"},
      {L"Content-Type", L"text/plain", L"text/plain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.masked, HttpHeaders::MaskedValue(c.name, c.value)) << c.name;
    EXPECT_EQ(c.masked != c.value, HttpHeaders::IsPrivate(c.name)) << c.name;
  }
  EXPECT_NE(std::wstring(kSid), HashSidSecretPart(StringView(kSid)));
}

TEST(HttpHeadersTest, LogLinesNeverCarryPrivateValues) {
  log::testing::LogTestEnvironment env;
  const HttpHeaders headers{{L"Authorization", L"Bearer TOPSECRET"},
                            {L"Cookie", L"session=COOKIESECRET"},
                            {L"Cookie", L"COOKIESECRET"},
                            {L"X-SessionID", kSid},
                            {L"Accept", L"*/*"}};
  log::LogConcat(logging::kLogMinimal, L"request headers: ", headers);
  log::LogFormat(logging::kLogMinimal, L"headers %1% sent", headers);
  const auto messages = env.log->Messages();
  ASSERT_EQ(2u, messages.size());
  for (const auto& m : messages) {
    EXPECT_EQ(std::wstring::npos, m.find(L"TOPSECRET")) << m;
    EXPECT_EQ(std::wstring::npos, m.find(L"COOKIESECRET")) << m;
    EXPECT_EQ(std::wstring::npos, m.find(L"0123456789abcdef")) << m;
    EXPECT_NE(std::wstring::npos, m.find(L"Accept: */*")) << m;
    EXPECT_NE(std::wstring::npos, m.find(L"Authorization: Bearer ***")) << m;
  }
}

TEST(HttpHeadersTest, ObjectAndBinaryFormsKeepOrderAndRepeats) {
  const HttpHeaders headers{{L"B", L"1"}, {L"a", L"Привет"}, {L"B", L""}, {L"", L"x"}};

  testing::JsonObjectWriter writer;
  Serialization<HttpHeaders>::Write(writer, headers);
  EXPECT_EQ("[[\"B\",\"1\"],[\"a\",\"Привет\"],[\"B\",\"\"],[\"\",\"x\"]]", writer.Text());
  HttpHeaders read{{L"keep", L"me"}};
  Serialization<HttpHeaders>::Read(testing::JsonObjectReader(writer.Text()), read);
  EXPECT_EQ(5u, read.Size());
  EXPECT_EQ(L"keep", read.Headers()[0].first);

  bs::MemoryStream stream;
  bs::BinarySerialization<HttpHeaders>::ImplSerialize(stream, headers);
  EXPECT_EQ("04 01 42 01 31 01 61 0C D0 9F D1 80 D0 B8 D0 B2 D0 B5 D1 82 01 42 00 00 01 78",
            vuri::testing::Hex(stream.Buffer()));
  HttpHeaders back{{L"old", L"1"}};
  bs::BinarySerialization<HttpHeaders>::ImplDeserialize(stream, back);
  EXPECT_TRUE(headers == back);

  for (const char* bad : {"{}", "[[\"a\"]]", "[[\"a\",1]]", "[\"a\"]", "[[\"a\",\"b\",\"c\"]]"}) {
    HttpHeaders ignored;
    EXPECT_THROW(Serialization<HttpHeaders>::Read(testing::JsonObjectReader(bad), ignored), RPCObjectParseException)
        << bad;
  }
  // A length that claims more than the stream holds fails without a huge allocation.
  bs::MemoryStream damaged(std::string("\x01\xFF\xFF\xFF\xFF\x0F" "ab", 8));
  HttpHeaders ignored;
  EXPECT_THROW(bs::BinarySerialization<HttpHeaders>::ImplDeserialize(damaged, ignored), Exception);
  bs::MemoryStream invalid(std::string("\x01\x01\xFF\x00", 4));
  EXPECT_THROW(bs::BinarySerialization<HttpHeaders>::ImplDeserialize(invalid, ignored), Exception);
}

TEST(HttpHeadersTest, ContextKeysTravelAsHeaders) {
  EXPECT_EQ(StringView(HttpHeaders::kSessionHeader), *HttpHeaders::HeaderOfContextKey(L"SessionId"));
  EXPECT_EQ(StringView(L"SessionId"), *HttpHeaders::ContextKeyOfHeader(L"x-sessionid"));
  EXPECT_FALSE(HttpHeaders::HeaderOfContextKey(L"sessionid"));
  EXPECT_FALSE(HttpHeaders::ContextKeyOfHeader(L"Accept"));

  Session::Set(L"SessionId", kSid);
  Session::Reset(L"Language");
  HttpHeaders headers;
  headers.AddContextHeaders();
  Session::Reset(L"SessionId");
  ASSERT_EQ(1u, headers.Size());
  EXPECT_EQ(StringView(kSid), *headers.TryGet(L"X-SESSIONID"));
}

}  // namespace
}  // namespace vuri
