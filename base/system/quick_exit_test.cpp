#include "base/system/quick_exit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace vuri {
namespace {

int g_pipe = -1;

void Say(const char* text) {
  if (g_pipe >= 0) (void)!::write(g_pipe, text, std::char_traits<char>::length(text));
}

void StaticCallback() { Say(IsQuickExitInProgress() ? "S" : "s"); }
void First() { Say(IsQuickExitInProgress() ? "1" : "x"); }
void Throws() {
  Say("T");
  throw std::runtime_error("clean-up failed");
}
void Last() { Say(IsQuickExitInProgress() ? "2" : "y"); }

// Registered before the entry point ran.
RegQuickExitCallback g_static_registration(&StaticCallback);

struct DestructorWitness {
  ~DestructorWitness() { Say("D"); }
};

// Runs `body` in a child that ends through QuickExit; returns what the
// callbacks wrote and the exit status.
std::pair<std::string, int> RunChild(void (*body)()) {
  int fds[2];
  EXPECT_EQ(0, ::pipe(fds));
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    g_pipe = fds[1];
    body();
    ::_exit(99);  // not reached
  }
  ::close(fds[1]);
  std::string output;
  char buffer[64];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof(buffer))) > 0) output.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = -1;
  ::waitpid(pid, &status, 0);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(QuickExit, RunsCallbacksInOrderAndExitsWithStatus) {
  EXPECT_FALSE(IsQuickExitInProgress());
  const auto result = RunChild([] {
    static DestructorWitness witness;
    (void)witness;
    OnQuickExit(&First);
    OnQuickExit(&Throws);
    OnQuickExit(&Last);
    OnQuickExit(&First);  // twice: runs twice
    QuickExit(3);
  });
  EXPECT_EQ("S1T21", result.first) << "callback order, or a static destructor ran";
  EXPECT_EQ(3, result.second);
}

TEST(QuickExit, NoExtraCallbacks) {
  const auto result = RunChild([] { QuickExit(7); });
  EXPECT_EQ("S", result.first);
  EXPECT_EQ(7, result.second);
}

}  // namespace
}  // namespace vuri
