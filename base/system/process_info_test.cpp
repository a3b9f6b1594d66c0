#include "base/system/process_info.h"

#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/codecs/codec_exceptions.h"
#include "base/strings/destringify.h"

namespace vuri {
namespace {

// VURI_HOST is set for the whole binary before any thread asks, so nothing
// here resolves names over the network.
TEST(ProcessInfo, HostNameFromEnvironmentIsLowerCasedAndCachedPerThread) {
  ASSERT_EQ(0, ::setenv("VURI_HOST", "Build-Box.Example.TEST", 1));
  std::wstring full;
  std::wstring short_name;
  std::thread([&] {
    full = GetHostName();
    short_name = GetShortHostName();
    ::setenv("VURI_HOST", "other.example", 1);
    EXPECT_EQ(full, GetHostName()) << "a thread's value never changes";
  }).join();
  EXPECT_EQ(L"build-box.example.test", full);
  EXPECT_EQ(L"build-box", short_name);
  std::wstring fresh;
  std::thread([&] { fresh = GetShortHostName2(); }).join();
  EXPECT_EQ(L"other", fresh) << "a new thread sees the new value";
}

TEST(ProcessInfo, IpAddressesIncludeLoopback) {
  const auto& addresses = GetIpAddrs();
  EXPECT_NE(addresses.end(), std::find(addresses.begin(), addresses.end(), L"127.0.0.1"));
  for (const auto& a : addresses) EXPECT_EQ(std::wstring::npos, a.find(L':')) << "IPv6 listed";
}

TEST(ProcessInfo, Environment) {
  ASSERT_EQ(0, ::setenv("KOVU_TEST_VALUE", "\xd0\xb4\xd0\xb0", 1));
  EXPECT_EQ(L"\u0434\u0430", Process::GetEnvVar(L"KOVU_TEST_VALUE"));
  ::setenv("KOVU_TEST_EMPTY", "", 1);
  EXPECT_EQ(L"", Process::GetEnvVar(L"KOVU_TEST_EMPTY"));
  EXPECT_EQ(L"", Process::GetEnvVar(L"KOVU_TEST_UNSET_VARIABLE"));
  EXPECT_THROW(Process::GetEnvVar(std::wstring(1, static_cast<wchar_t>(0xD800))), EncodeException);

  const auto all = Process::GetEnvVars();
  const auto added = Process::AddEnvVar(L"PATH=/nowhere");
  ASSERT_EQ(all.size() + 1, added.size());
  EXPECT_EQ(L"PATH=/nowhere", added.back());
  EXPECT_TRUE(std::equal(all.begin(), all.end(), added.begin()));
  EXPECT_NE(all.end(), std::find(all.begin(), all.end(), L"KOVU_TEST_VALUE=\u0434\u0430"));
  ::unsetenv("KOVU_TEST_VALUE");
  ::unsetenv("KOVU_TEST_EMPTY");
}

TEST(ProcessInfo, Ids) {
  EXPECT_EQ(::getpid(), Process::CurrentProcessPid());
  EXPECT_EQ(::getpid(), Process::CurrentProcessTid()) << "the main thread's id is the process id";
  int other = 0;
  std::thread([&] { other = Process::CurrentProcessTid(); }).join();
  EXPECT_NE(Process::CurrentProcessTid(), other);
  EXPECT_EQ(::getsid(0), Process::CurrentProcessSid());
}

TEST(ProcessInfo, DisplayNumber) {
  struct Case {
    const wchar_t* display;
    int expected;
  };
  const Case cases[] = {{L"", -1}, {L":", -1}, {L"host", -1}, {L":0", 0}, {L"host:0.0", 0}, {L":12", 12}};
  for (const Case& c : cases) EXPECT_EQ(c.expected, detail::DisplayNumber(c.display)) << c.display;
  EXPECT_THROW(detail::DisplayNumber(L":x"), DeStringifyError);
  try {
    detail::DisplayNumber(L"host.name:0");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(0, e.ErrorCode());
  }
}

TEST(ProcessInfo, Memory) {
  EXPECT_EQ(3u * 4096, detail::StatmBytes("100 20 3 4 0 5 0\n", 2, 4096));
  EXPECT_EQ(20u * 4096, detail::StatmBytes("100 20 3 4 0 5 0\n", 1, 4096));
  EXPECT_EQ(0u, detail::StatmBytes("100 20 3", 2, 4096)) << "no space after the field";
  EXPECT_EQ(0u, detail::StatmBytes("", 1, 4096));
  EXPECT_GT(Process::MemoryUsage(), 0u);
  EXPECT_GT(Process::SharedMemoryUsage(), 0u);
}

TEST(ProcessInfo, MemoryReportLine) {
  struct Case {
    const char* what;
    std::wstring label;
    std::uint64_t bytes;
    std::wstring expected;
  };
  const Case cases[] = {
      {"no label", L"", 3u << 20, L"[Memory consumption] 3 MB after load\n"},
      {"label", L"cache", 1572864, L"[Memory consumption][cache] 1.5 MB after load\n"},
      {"six digits", L"", 123456789, L"[Memory consumption] 117.738 MB after load\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, detail::MemoryReportLine(L"after load", c.label, c.bytes)) << c.what;
  }
  Process::MemoryUsageReport(L"from the test", L"");  // must not throw without a logger
}

}  // namespace
}  // namespace vuri
