#include "libs/devices-generic/wrapper.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <type_traits>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/codecs/encoding.h"
#include "libs/devices-generic/fake_log_capture.h"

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

TEST_F(WrapperTest, HandlersFormOneChainFromTheInterface) {
  using Posix = os_support::ApiWrapper::ErrorHandler<os_support::ApiType::Posix, int>;
  using Resolver = os_support::ApiWrapper::ErrorHandler<os_support::ApiType::Resolver, int>;
  static_assert(std::is_base_of<os_support::ApiWrapper::PosixApiErrorHandlerBase<int>, Posix>::value, "");
  static_assert(std::is_base_of<os_support::ApiWrapper::ErrorHandlerBase<int>, Posix>::value, "");
  static_assert(std::is_base_of<callable::IErrorHandler<int>, Posix>::value, "");
  static_assert(std::is_base_of<Posix, Resolver>::value, "");

  // Each handler judges through the interface with its own rules.
  Posix posix;
  Resolver resolver;
  callable::IErrorHandler<int>* handlers[] = {&posix, &resolver};
  for (callable::IErrorHandler<int>* handler : handlers) {
    EXPECT_FALSE(handler->IsError(0));
    EXPECT_TRUE(handler->IsError(-1));
  }
  EXPECT_TRUE(resolver.IsError(EAI_NONAME));
  EXPECT_EQ(EAI_NONAME, static_cast<callable::IErrorHandler<int>&>(resolver).GetError().mCode);
}

TEST_F(WrapperTest, PosixHandlerDescribesTheCallsErrno) {
  os_support::ApiWrapper::ErrorHandler<os_support::ApiType::Posix, int> handler;
  struct Case {
    const char* name;
    std::function<int()> call;
    bool failed;
    int code;
  } cases[] = {
      {"close of a bad descriptor", [] { return ::close(-1); }, true, EBADF},
      {"open of a missing file", [] { return ::open("/nonexistent-folder-of-the-test/f", O_RDONLY); }, true, ENOENT},
      {"a successful call", [] { return ::getpid() > 0 ? 0 : -1; }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = c.call();
    EXPECT_EQ(c.failed, handler.IsError(result));
    errno = 0;  // the error was taken when it was judged
    const types::ErrorDetailed error = handler.GetError();
    EXPECT_EQ(c.code, error.mCode);
    if (!c.failed) continue;
    ASSERT_TRUE(error.mDescription);
    EXPECT_EQ(DecodeString(std::strerror(c.code), Encoding::UTF8), *error.mDescription);
    try {
      handler.ThrowError(types::ExceptionStack(String(L"Call")), error);
      FAIL();
    } catch (const types::SystemException& e) {
      EXPECT_EQ(c.code, e.Code());
      EXPECT_EQ(*error.mDescription, e.DescriptionText());
    }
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
