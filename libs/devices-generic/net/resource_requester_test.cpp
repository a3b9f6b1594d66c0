#include "libs/devices-generic/net/resource_requester.h"

#include <signal.h>
#include <sys/types.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "libs/devices-generic/test_log_capture.h"

namespace vuri {
namespace farhand {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ParseUrlTest, Splits) {
  const struct {
    const char* address;
    bool splits;
    const char* scheme;
    const char* host;
    const char* path;
  } cases[] = {
      {"https://pics.example.test/a/b.png", true, "https", "pics.example.test", "/a/b.png"},
      {"http://127.0.0.1:8080/p?q=1#f", true, "http", "127.0.0.1:8080", "/p?q=1#f"},
      {"http://host/x://y", true, "http", "host", "/x://y"},
      {":///", true, "", "", "/"},
      {"http://host", false, "", "", ""},
      {"host/path", false, "", "", ""},
      {"a:", false, "", "", ""},
      {"", false, "", "", ""},
  };
  for (const auto& c : cases) {
    const UrlParts parts = ParseUrl(c.address);
    ASSERT_EQ(c.splits, parts.GetPath().has_value()) << c.address;
    if (!c.splits) {
      EXPECT_FALSE(parts.GetScheme() || parts.GetHost()) << c.address;
      continue;
    }
    EXPECT_EQ(c.scheme, *parts.GetScheme()) << c.address;
    EXPECT_EQ(c.host, *parts.GetHost()) << c.address;
    EXPECT_EQ(c.path, *parts.GetPath()) << c.address;
  }
  EXPECT_FALSE(UrlParts().GetScheme());
}

// Runs the loopback HTTP server for the tests of this suite.
class ResourceRequesterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = ::popen(TEST_PYTHON " " TEST_HTTP_SERVER, "r");
    ASSERT_NE(nullptr, server_);
    ASSERT_EQ(2, std::fscanf(server_, "%d %d", &port_, &pid_));
  }
  static void TearDownTestSuite() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (server_ != nullptr) ::pclose(server_);
  }

  VuriResourceRequester Requester(communication::DownloadLimits limits = communication::DownloadLimits()) const {
    return VuriResourceRequester("http", "127.0.0.1:" + std::to_string(port_), "/", limits);
  }

  static FILE* server_;
  static int port_;
  static int pid_;
  devices::generic::testing::LogCapture log_;
};

FILE* ResourceRequesterTest::server_ = nullptr;
int ResourceRequesterTest::port_ = 0;
int ResourceRequesterTest::pid_ = 0;

TEST_F(ResourceRequesterTest, DownloadsTheBytes) {
  const struct {
    const char* path;
    Bytes body;
  } cases[] = {
      {"/avatar.bin", [] {
         Bytes b(256);
         for (int i = 0; i < 256; ++i) b[i] = static_cast<std::uint8_t>(i);
         return b;
       }()},
      {"/empty", Bytes()},
      {"/created", Bytes{'m', 'a', 'd', 'e'}},
  };
  for (const auto& c : cases) {
    const auto data = Requester().GetResourceData(c.path);
    ASSERT_TRUE(data) << c.path;
    EXPECT_EQ(c.body, *data) << c.path;
  }
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ResourceRequesterTest, ErrorStatusKeepsTheBodyAndLogs) {
  const auto data = Requester().GetResourceData("/missing");
  ASSERT_TRUE(data);
  EXPECT_EQ((Bytes{'n', 'o', 't', ' ', 'h', 'e', 'r', 'e'}), *data);
  EXPECT_EQ((std::vector<std::wstring>{
                L"ERROR   <VuriResourceRequester::GetResourceData> Could not download avatar image! Http Error: 404"}),
            log_.Texts());
}

TEST_F(ResourceRequesterTest, RefusesWhatItMustNotFetch) {
  communication::DownloadLimits small;
  small.maxBodyBytes = 100000;
  small.totalTimeout = std::chrono::milliseconds(1500);
  const struct {
    const char* name;
    VuriResourceRequester requester;
    std::string path;
  } cases[] = {
      {"file address", VuriResourceRequester("file", "", "/", small), "/etc/hostname"},
      {"other scheme", VuriResourceRequester("ftp", "127.0.0.1:" + std::to_string(port_), "/", small), "/x"},
      {"body over the cap", Requester(small), "/big?n=300000"},
      {"time-out", Requester(small), "/slow"},
  };
  for (const auto& c : cases) {
    log_.Clear();
    EXPECT_FALSE(c.requester.GetResourceData(c.path)) << c.name;
    const auto lines = log_.Texts();
    ASSERT_EQ(1u, lines.size()) << c.name;
    EXPECT_EQ(0u, lines[0].find(L"ERROR   <VuriResourceRequester::GetResourceData> Could not download avatar "
                                L"image: "))
        << c.name;
  }
  const auto fits = Requester(small).GetResourceData("/big?n=100000");
  ASSERT_TRUE(fits);
  EXPECT_EQ(100000u, fits->size());
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
