#include "libs/devices-generic/wrapper.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/codecs/encoding.h"
#include "libs/devices-generic/test_log_capture.h"

namespace vuri {
namespace devices {
namespace generic {
namespace {

using callable::Wrapper;

class WrapperTest : public ::testing::Test {
 protected:
  testing::LogCapture log_;
};

TEST_F(WrapperTest, LibraryFileName) { EXPECT_EQ(L"libfoo.so", Wrapper::GetLibraryFileName(L"foo")); }

TEST_F(WrapperTest, MissingAndUnloadableLibraries) {
  const std::string folder = "/tmp/devices_generic_wrapper_" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  const boost::filesystem::path missing = folder + "/libabsent.so";
  const boost::filesystem::path text = folder + "/libtext.so";
  std::ofstream(text.string()) << "not a library";

  EXPECT_FALSE(Wrapper::GetDynamicLibrary(missing));
  EXPECT_FALSE(Wrapper::GetDynamicLibrary(text));
  const auto lines = log_.Lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(0u, lines[0].text.find(L"WARNING <Wrapper::GetDynamicLibrary> Dynamic lib \"" + missing.wstring() +
                                   L"\" FILE NOT FOUND: (0) \""))
      << lines[0].text;
  EXPECT_EQ(1, lines[0].type);
  EXPECT_EQ(0u, lines[1].text.find(L"ERROR   <Wrapper::GetDynamicLibrary> Dynamic lib \"" + text.wstring() +
                                   L"\" LOAD FAIL: "));
  EXPECT_EQ(2, lines[1].type);
  std::filesystem::remove_all(folder);
}

TEST_F(WrapperTest, LocationOfLoadedLibraries) {
  EXPECT_FALSE(Wrapper::FindLibraryLocation({}));
  const auto location = Wrapper::FindLibraryLocation({L"libnot-loaded-anywhere.so", L"libkovu-viz300.so"});
  ASSERT_TRUE(location);
  EXPECT_EQ("libkovu-viz300.so", location->filename().string());
}

TEST_F(WrapperTest, ResolverHandlerJudgesNegativeCodes) {
  os_support::ApiWrapper::ErrorHandler<os_support::ApiType::Resolver, int> handler;
  EXPECT_FALSE(handler.IsError(0));
  EXPECT_TRUE(handler.IsError(-1));
  EXPECT_TRUE(handler.IsError(EAI_NONAME));
  const types::ErrorDetailed error = handler.GetError();
  EXPECT_EQ(EAI_NONAME, error.mCode);
  ASSERT_TRUE(error.mDescription);
  EXPECT_FALSE(error.mDescription->empty());
  EXPECT_TRUE(handler.IsError(EAI_SYSTEM));
  EXPECT_EQ(DecodeString(std::strerror(11), Encoding::UTF8), *handler.GetError().mDescription);
  try {
    handler.ThrowError(types::ExceptionStack(String(L"Resolve")), error);
    FAIL();
  } catch (const types::SystemException& e) {
    EXPECT_EQ(EAI_NONAME, e.Code());
    EXPECT_EQ(*error.mDescription, e.DescriptionText());
  }
}

TEST_F(WrapperTest, ApiWrapperPassesErrorsUnchanged) {
  const os_support::ApiWrapper api([] { return 0; });
  const auto same = api.ConvertNativeError(types::ErrorDetailed(-3, String(L"again")), L"M");
  ASSERT_TRUE(same);
  EXPECT_EQ(-3, same->mCode);
  EXPECT_TRUE(log_.Lines().empty());
}

}  // namespace
}  // namespace generic
}  // namespace devices
}  // namespace vuri
