#include "base/http/rpc_file.h"

#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

namespace vuri {
namespace {

TEST(RpcFileTest, CarriesNameAndStream) {
  RpcFile file;
  EXPECT_TRUE(file.GetName().empty());
  EXPECT_EQ(file.GetStream(), nullptr);

  auto stream = std::make_shared<std::istringstream>(std::string("header|content"));
  stream->seekg(7);
  file.SetName(L"отчёт.txt");
  file.SetStream(stream);

  RpcFile copy = file;  // copies share the stream
  EXPECT_EQ(copy.GetName(), L"отчёт.txt");
  ASSERT_EQ(copy.GetStream(), stream);
  std::string rest(std::istreambuf_iterator<char>(*copy.GetStream()), {});
  EXPECT_EQ(rest, "content") << "readers start at the stream's current position";
}

}  // namespace
}  // namespace vuri
