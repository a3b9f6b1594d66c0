#include "base/system/fd_poll.h"

#include <errno.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

namespace vuri {
namespace {

class FDPollTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, ::pipe(fds_)); }
  void TearDown() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(FDPollTest, EmptyPollReturnsAtOnce) {
  FDPoll poll;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, poll.Wait(-1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(poll.GetPolledDescriptors().empty());
}

TEST_F(FDPollTest, ReportsReadinessPerEntry) {
  FDPoll poll;
  poll.AddFileDescriptor(reader(), FDPoll::kRead);
  EXPECT_EQ(0, poll.Wait(0)) << "nothing written yet";
  EXPECT_TRUE(poll.GetPolledDescriptors().empty());

  poll.AddFileDescriptor(writer(), FDPoll::kWrite);
  poll.AddFileDescriptor(reader(), FDPoll::kRead);  // twice: two entries
  ASSERT_EQ(1, ::write(writer(), "x", 1));
  EXPECT_EQ(2, poll.Wait(1000));
  const auto ready = poll.GetPolledDescriptors();
  ASSERT_EQ(3u, ready.size());
  EXPECT_EQ(reader(), ready[0].fd);
  EXPECT_EQ(FDPoll::kRead, ready[0].flags);
  EXPECT_EQ(writer(), ready[1].fd);
  EXPECT_EQ(FDPoll::kWrite, ready[1].flags);
  EXPECT_EQ(reader(), ready[2].fd);
  EXPECT_EQ(FDPoll::kRead, ready[2].flags);

  poll.Clear();
  EXPECT_EQ(0, poll.Wait(-1));
}

TEST_F(FDPollTest, ErrorsAreKeptUntilNextWait) {
  FDPoll poll;
  poll.AddFileDescriptor(reader(), FDPoll::kRead);
  EXPECT_EQ(-1, poll.Wait(-5)) << "negative time-out other than -1";
  EXPECT_EQ(EINVAL, poll.GetLastError());
  EXPECT_FALSE(poll.GetLastErrorDescription().empty());
  EXPECT_EQ(0, poll.Wait(0));
  EXPECT_EQ(0, poll.GetLastError());
  EXPECT_TRUE(poll.GetLastErrorDescription().empty());

  FDPoll closed;
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  ::close(fds[0]);
  ::close(fds[1]);
  closed.AddFileDescriptor(fds[0], FDPoll::kRead);
  EXPECT_EQ(-1, closed.Wait(0));
  EXPECT_EQ(EBADF, closed.GetLastError());

  FDPoll too_high;
  too_high.AddFileDescriptor(4000, FDPoll::kRead);
  EXPECT_EQ(-1, too_high.Wait(0));
  EXPECT_EQ(EINVAL, too_high.GetLastError());
}

}  // namespace
}  // namespace vuri
