#include "base/http/session.h"

#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace vuri {
namespace {

TEST(SessionTest, GetSetReset) {
  EXPECT_EQ(Session::Get(L"OVERRIDE_LANGUAGE"), nullptr);
  EXPECT_EQ(Session::Get(nullptr), nullptr);
  Session::Reset(L"absent");  // nothing happens
  Session::Reset(nullptr);

  Session::Set(std::wstring(L"OVERRIDE_LANGUAGE"), std::wstring(L"en-US"));
  ASSERT_NE(Session::Get(L"OVERRIDE_LANGUAGE"), nullptr);
  EXPECT_STREQ(Session::Get(L"OVERRIDE_LANGUAGE"), L"en-US");

  Session::Set(L"OVERRIDE_LANGUAGE", L"ru-RU");  // replaces
  Session::Set(L"RPC_PERMISSION", L"yes");
  Session::Set(L"Ключ", L"");
  EXPECT_STREQ(Session::Get(L"OVERRIDE_LANGUAGE"), L"ru-RU");
  EXPECT_STREQ(Session::Get(L"RPC_PERMISSION"), L"yes");
  ASSERT_NE(Session::Get(L"Ключ"), nullptr) << "an empty value is a value";
  EXPECT_STREQ(Session::Get(L"Ключ"), L"");
  EXPECT_EQ(Session::Get(L"override_language"), nullptr) << "keys are case-sensitive";

  Session::Reset(L"OVERRIDE_LANGUAGE");
  EXPECT_EQ(Session::Get(L"OVERRIDE_LANGUAGE"), nullptr);
  EXPECT_STREQ(Session::Get(L"RPC_PERMISSION"), L"yes");
  Session::Reset(L"RPC_PERMISSION");
  Session::Reset(L"Ключ");
}

TEST(SessionTest, NullKeyOrValueIsRejected) {
  EXPECT_THROW(Session::Set(nullptr, L"x"), std::invalid_argument);
  EXPECT_THROW(Session::Set(L"x", nullptr), std::invalid_argument);
  EXPECT_EQ(Session::Get(L"x"), nullptr);
}

TEST(SessionTest, EachThreadHasItsOwnCallContext) {
  Session::Set(L"RPC_PERMISSION", L"main");
  std::wstring seen_before;
  std::wstring seen_after;
  bool absent_at_start = false;
  std::thread worker([&] {
    absent_at_start = Session::Get(L"RPC_PERMISSION") == nullptr;
    Session::Set(L"RPC_PERMISSION", L"yes");
    seen_after = Session::Get(L"RPC_PERMISSION");
  });
  worker.join();
  EXPECT_TRUE(absent_at_start);
  EXPECT_EQ(seen_after, L"yes");
  EXPECT_STREQ(Session::Get(L"RPC_PERMISSION"), L"main");
  Session::Reset(L"RPC_PERMISSION");
}

}  // namespace
}  // namespace vuri
