#include "tools/signaling-server/accept_failures.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace signaling_server {
namespace {

boost::system::error_code Errno(int value) { return {value, boost::system::system_category()}; }

// Each failure at its time in milliseconds, and the count of the line logged
// then (0: none).
TEST(AcceptFailuresTest, LogsAtMostOnceASecondWithTheFailuresSince) {
  struct Failure {
    int at;
    std::size_t logged;
  };
  struct Case {
    const char* name;
    std::vector<Failure> failures;
  };
  std::vector<Failure> paced;
  for (int at = 0; at <= 3000; at += 100) paced.push_back({at, at == 0 ? 1u : at % 1000 == 0 ? 10u : 0u});
  const Case cases[] = {
      {"every pause for three seconds", paced},
      {"a failure after a quiet spell at once", {{0, 1}, {5000, 1}}},
      {"failures within a second counted into the next line", {{0, 1}, {500, 0}, {999, 0}, {1000, 3}, {1001, 0}}},
  };
  const auto start = AcceptFailures::Clock::now();
  for (const Case& c : cases) {
    AcceptFailures failures;
    for (const Failure& f : c.failures) {
      const auto line = failures.Failed(Errno(EMFILE), start + std::chrono::milliseconds(f.at));
      const std::string expected =
          "ACCEPT FAILED: Too many open files, " + std::to_string(f.logged) + " failures since the last line";
      EXPECT_EQ(line.value_or(""), f.logged ? expected : "") << c.name << ", at " << f.at << " ms";
    }
  }
}

}  // namespace
}  // namespace signaling_server
