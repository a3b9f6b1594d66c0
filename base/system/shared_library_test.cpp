#include "base/system/shared_library.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"

namespace vuri {
namespace {

std::wstring MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.ErrorMessage();
  }
  return L"(no exception)";
}

TEST(SharedLibrary, AttachToTheBaseLibrary) {
  SharedLibrary self(L"libkovu-viz300.so", SharedLibrary::Mode::AttachLoaded);
  const std::string location = self.Location();
  const std::string tail = "/libkovu-viz300.so";
  ASSERT_GT(location.size(), tail.size());
  EXPECT_EQ(tail, location.substr(location.size() - tail.size())) << location;
  struct stat st;
  EXPECT_EQ(0, ::stat(location.c_str(), &st)) << location;
  EXPECT_EQ(L"libkovu-viz300.so", self.Name());

  EXPECT_NE(nullptr, self.Find(L"QuickExit")) << "a symbol the library defines";
  EXPECT_NE(nullptr, self.Find(StringView(L"QuickExit", StringView::npos))) << "length measured to the zero";
  EXPECT_EQ(nullptr, self.Find(L"kovu_no_such_symbol"));
  EXPECT_EQ(nullptr, self.Find(L"malloc")) << "a symbol of another image is not the library's";

  {
    SharedLibrary copy = self;  // both hold the library
  }
  EXPECT_NE(nullptr, self.Find(L"QuickExit"));
  self.Detach();  // no effect on an attached library
  self.SetSearchDirectory("/nowhere");
}

TEST(SharedLibrary, LoadFailures) {
  const std::wstring missing = MessageOf([] { SharedLibrary l(L"libkovu-not-there.so", SharedLibrary::Mode::Load); });
  EXPECT_EQ(0u, missing.find(L"Не удалось загрузить разделяемую библиотеку \"libkovu-not-there.so\", сообщение "
                             L"системы: "))
      << std::string(missing.begin(), missing.end());
  const std::wstring attach = MessageOf([] { SharedLibrary l(L"libanl.so.1", SharedLibrary::Mode::AttachLoaded); });
  // The loader gives no text for a library that RTLD_NOLOAD did not find.
  EXPECT_EQ(0u, attach.find(L"Не удалось загрузить разделяемую библиотеку \"libanl.so.1\""))
      << "attaching to a library the process has not loaded";
}

TEST(SharedLibrary, LoadReleaseAndDetach) {
  ASSERT_FALSE(SharedLibrary::IsLoadedInProcess(L"/libanl.so.1"));
  {
    SharedLibrary first(L"libanl.so.1", SharedLibrary::Mode::Load);
    EXPECT_TRUE(SharedLibrary::IsLoadedInProcess(L"/libanl.so.1"));
    {
      SharedLibrary second(L"libanl.so.1", SharedLibrary::Mode::Load);
    }
    EXPECT_TRUE(SharedLibrary::IsLoadedInProcess(L"/libanl.so.1")) << "one release left the other holder";
  }
  EXPECT_FALSE(SharedLibrary::IsLoadedInProcess(L"/libanl.so.1")) << "the last release unloads";
  {
    SharedLibrary detached(L"libanl.so.1", SharedLibrary::Mode::Load);
    detached.Detach();
  }
  EXPECT_TRUE(SharedLibrary::IsLoadedInProcess(L"/libanl.so.1")) << "a detached library stays";
  EXPECT_TRUE(SharedLibrary::IsLoadedInProcess(L"libkovu-viz300.so"));
  EXPECT_FALSE(SharedLibrary::IsLoadedInProcess(L"libkovu-not-there.so"));
}

TEST(SocketPair, NonBlockingConnectedPair) {
  int fds[2] = {-1, -1};
  ASSERT_EQ(0, MakeSocketPair(fds));
  char byte;
  errno = 0;
  EXPECT_EQ(-1, ::read(fds[0], &byte, 1));
  EXPECT_EQ(EAGAIN, errno) << "a read with no data must not block";
  EXPECT_EQ(1, ::write(fds[1], "x", 1));
  EXPECT_EQ(1, ::read(fds[0], &byte, 1));
  EXPECT_EQ('x', byte);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace vuri
