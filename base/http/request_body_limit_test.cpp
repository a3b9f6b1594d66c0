// The in-memory limit of request bodies comes from the configuration and is
// read once; this program sets it before the first body is made.
#include "base/config/config.h"
#include "base/http/request_body.h"

#include <string>

#include <gtest/gtest.h>

namespace vuri {
namespace {

TEST(RequestBodyLimitTest, LimitIsReadOnceInKiB) {
  const std::wstring key = L"Ядро.Сервер приложений.МаксимальныйРазмерТелаЗапросаВПамяти";
  ASSERT_TRUE(Config::Instance().Set(key, L"2"));
  EXPECT_EQ(detail::RequestBodyMemoryLimit(), 2048u);

  auto in_file = [](const BodyData& body) {
    return dynamic_cast<const TmpFileDataChunk*>(&body.Body()->Chunk()) != nullptr;
  };
  EXPECT_FALSE(in_file(MakeRequestBody(std::string(2047, 'a'))));
  EXPECT_TRUE(in_file(MakeRequestBody(std::string(2048, 'a'))));

  ASSERT_TRUE(Config::Instance().Set(key, L"1"));
  EXPECT_EQ(detail::RequestBodyMemoryLimit(), 2048u) << "the limit is read once per process";
  EXPECT_FALSE(in_file(MakeRequestBody(std::string(2047, 'a'))));
}

}  // namespace
}  // namespace vuri
