#include "base/system/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <istream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/codecs/exception.h"
#include "base/log/fake_log_environment.h"
#include "base/log/log_context.h"
#include "base/log/log_record.h"
#include "base/log/logger.h"
#include "base/system/semaphore.h"
#include "base/system/signals_manager.h"

#if defined(__SANITIZE_THREAD__)
// A fork child that launches a program starts the signal dispatcher's
// thread, which ThreadSanitizer allows only when told not to end such a child.
extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }
#endif

// The sanitizers' allocator hooks; absent from a build without a sanitizer.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace vuri {
namespace {

namespace pt = boost::posix_time;

std::string ReadAll(std::istream& in) {
  in.exceptions(std::ios::goodbit);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

std::string UniqueTmp(const char* stem) {
  static int counter = 0;
  return std::string("/tmp/") + stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

// Allocator calls made by any process but the one that armed the count:
// in a fork child, those its fork hooks made before fork returned there.
std::atomic<pid_t> g_counting_outside{0};
std::atomic<int> g_allocator_calls_outside{0};

void CountOutsideTheArmingProcess() {
  const pid_t armed_in = g_counting_outside.load(std::memory_order_relaxed);
  if (armed_in != 0 && ::getpid() != armed_in) g_allocator_calls_outside.fetch_add(1, std::memory_order_relaxed);
}
void CountAllocation(const volatile void*, std::size_t) { CountOutsideTheArmingProcess(); }
void CountRelease(const volatile void*) { CountOutsideTheArmingProcess(); }

// Arms (or disarms) the count; false when the build has no allocator hooks.
bool CountAllocatorCallsOfForkChildren(bool on) {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                __sanitizer_install_malloc_and_free_hooks(&CountAllocation, &CountRelease) != 0;
  g_allocator_calls_outside.store(0);
  g_counting_outside.store(installed && on ? ::getpid() : 0);
  return installed;
}

// The calling process's thread count, read with system calls only; -1 when
// unknown.
int ThreadsOfThisProcess() {
  char text[1024];
  const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t n = ::read(fd, text, sizeof(text) - 1);
  ::close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  // Field 20 (num_threads) follows the 18th blank after the command name.
  const char* p = ::strrchr(text, ')');
  for (int blank = 0; p && blank < 18; ++blank) p = ::strchr(p + 1, ' ');
  return p ? ::atoi(p + 1) : -1;
}

// The wait status of a fork child, or -1 when it had not ended after
// `seconds` (it is killed then).
int EndOfForkChild(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

TEST(ProcessLaunch, ConsoleOutputAndExitCode) {
  Process p = Process::RunInConsole(L"echo word; echo err >&2; exit 3", {}, 1, L"", false);
  EXPECT_TRUE(p.IsValid());
  EXPECT_EQ("word\n", ReadAll(p.StdOut()));
  EXPECT_EQ("err\n", ReadAll(p.StdErr()));
  ASSERT_TRUE(p.Wait(pt::seconds(10)));
  EXPECT_FALSE(p.IsRunning());
  EXPECT_EQ(3, p.GetExitCode());
  EXPECT_FALSE(p.GetExitStatus());
  EXPECT_TRUE(p.Wait(pt::seconds(0))) << "a recorded end answers at once";
  // Every later wait registers a handler that the dispatcher answers with
  // -1 (the child is reaped already): the recorded status must stay.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(p.Wait(pt::seconds(0)));
    ASSERT_EQ(3, p.GetExitCode()) << "after wait " << i;
  }
}

TEST(ProcessLaunch, StdInReachesChild) {
  Process p = Process::Run(L"head", {L"-c", L"5"}, 1, L"", false);
  p.StdIn() << "hello" << std::flush;
  EXPECT_EQ("hello", ReadAll(p.StdOut()));
  ASSERT_TRUE(p.Wait(pt::seconds(10)));
  EXPECT_EQ(0, p.GetExitCode());
}

// Writing to the standard input of a child that has ended is a failed
// write, not the end of this process by SIGPIPE.
TEST(ProcessLaunch, WritingToEndedChildFails) {
  struct Case {
    const char* name;
    int ipc;
    bool throws;
  };
  const Case cases[] = {
      {"throwing stream", RunParams::kStdPipes, true},
      {"non-blocking, non-throwing stream", RunParams::kStdPipes | RunParams::kNonBlocking, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Process p = Process::Run(L"true", {}, c.ipc, L"", false);
    ASSERT_TRUE(p.Wait(pt::seconds(10)));
    std::ostream& in = p.StdIn();
    if (c.throws) {
      EXPECT_THROW(in << "late input" << std::flush, std::ios_base::failure);
    } else {
      in << "late input" << std::flush;
      EXPECT_TRUE(in.bad());
    }
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "SIGPIPE left pending";
  }
}

TEST(ProcessLaunch, EnvironmentAndDirectory) {
  {
    ::setenv("KOVU_LAUNCH_TEST", "inherited", 1);
    Process p = Process::RunInConsole(L"echo $KOVU_LAUNCH_TEST", {}, 1, L"", false);
    EXPECT_EQ("inherited\n", ReadAll(p.StdOut()));
  }
  {
    Process p = Process::RunInConsole(L"echo \"$KOVU_LAUNCH_TEST|$ONLY\"", {L"ONLY=me", L"PATH=/usr/bin:/bin"}, 1,
                                      L"", false);
    EXPECT_EQ("|me\n", ReadAll(p.StdOut())) << "a given environment replaces ours";
  }
  {
    Process p = Process::RunInConsole(L"pwd", {}, 1, L"/tmp", false);
    EXPECT_EQ("/tmp\n", ReadAll(p.StdOut()));
  }
  ::unsetenv("KOVU_LAUNCH_TEST");
}

TEST(ProcessLaunch, Failures) {
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string prefix;
  };
  const Case cases[] = {
      {"missing program", [] { Process::Run(L"kovu-no-such-program", {}, 1, L"", false); },
       "Не удалось запустить дочерний процесс [ kovu-no-such-program ]: "},
      {"missing path", [] { Process::Run(L"/nonexistent/prog", {}, 0, L"", false); },
       "Не удалось запустить дочерний процесс [ /nonexistent/prog ]: "},
      {"missing directory", [] { Process::Run(L"true", {}, 1, L"/nonexistent/dir", false); },
       "Не удалось сменить рабочую директорию: "},
      {"unencodable argument",
       [] { Process::Run(L"true", {std::wstring(1, static_cast<wchar_t>(0xD800))}, 1, L"", false); },
       "Не удалось запустить дочерний процесс [ true ]: "},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.call);
    EXPECT_EQ(0u, error.find(c.prefix)) << c.what << ": " << error;
  }
  Process p = Process::Run(L"true", {}, 0, L"", false);
  EXPECT_EQ(0u, ErrorOf([&] { p.StdOut(); }).find("Не было установлено соединение методом Connect()"));
}

TEST(ProcessLaunch, ScriptsWithoutExecBitOrInterpreterLine) {
  const std::string script = UniqueTmp("kovu_script");
  {
    std::ofstream out(script);
    out << "echo from-script\n";  // no "#!" line: the system refuses it
  }
  ::chmod(script.c_str(), 0644);
  const std::wstring wide(script.begin(), script.end());
  Process p = Process::Run(wide, {}, 1, L"", false);
  EXPECT_EQ("from-script\n", ReadAll(p.StdOut()));
  struct stat st;
  ASSERT_EQ(0, ::stat(script.c_str(), &st));
  EXPECT_EQ(0755u, st.st_mode & 0777) << "execute permission added";
  ::unlink(script.c_str());
}

TEST(ProcessLaunch, LongPathElementIsSkipped) {
  const std::string long_element = "/" + std::string(1100, 'x');
  const std::string saved = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", (long_element + ":/usr/bin:/bin").c_str(), 1);
  Process p = Process::Run(L"echo", {L"ok"}, 1, L"", false);
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ("ok\n", ReadAll(p.StdOut()));
  EXPECT_EQ("execvp: " + long_element + ": path too long\n", ReadAll(p.StdErr()));
}

TEST(ProcessState, KilledChildAndImmediateEnds) {
  Process p = Process::Run(L"sleep", {L"30"}, 0, L"", false);
  EXPECT_TRUE(p.IsRunning());
  EXPECT_FALSE(p.Wait(pt::seconds(0))) << "running child, zero wait";
  p.SendKillSignal();
  ASSERT_TRUE(p.Wait(pt::seconds(10)));
  EXPECT_EQ(1009, p.GetExitCode());
  EXPECT_TRUE(p.GetExitStatus());
  EXPECT_TRUE(p.Kill()) << "already ended";

  // A child that ends before the launch returns is still recorded.
  Process quick = Process::Run(L"true", {}, 0, L"", false);
  ASSERT_TRUE(quick.Wait(pt::seconds(10)));
  EXPECT_EQ(0, quick.GetExitCode());

  Process term = Process::Run(L"sleep", {L"30"}, 0, L"", false);
  EXPECT_TRUE(term.Kill());
  EXPECT_EQ(1000 + SIGTERM, term.GetExitCode());
}

TEST(ProcessState, OpenAndForeignProcesses) {
  Process none;
  EXPECT_FALSE(none.IsValid());
  EXPECT_FALSE(none.IsRunning());

  Process child = Process::Run(L"sleep", {L"30"}, 0, L"", false);
  Process opened = Process::Open(child.Pid());
  EXPECT_TRUE(opened.IsRunning());
  child.SendKillSignal();
  ASSERT_TRUE(opened.Wait(pt::seconds(10))) << "opened child handle sees the end";
  EXPECT_EQ(1009, opened.GetExitCode());

  Process init = Process::Open(1);
  EXPECT_TRUE(init.IsValid());
  EXPECT_EQ(0, init.GetExitCode());
  EXPECT_FALSE(init.GetExitStatus());
  EXPECT_FALSE(init.Wait(pt::milliseconds(0)));
  EXPECT_FALSE(Process::IsProcessAlive(0x3ffffff0));
  EXPECT_TRUE(Process::IsProcessAlive(::getpid()));
}

TEST(ProcessLaunch, NamedPipeMode) {
  // The child opens the in-pipe for reading, then the out-pipe for writing,
  // and copies five bytes from one to the other.
  Process p = Process::Run(
      L"sh", {L"-c", L"exec 3<\"/tmp/.vuri_pipe/$2\" 4>\"/tmp/.vuri_pipe/$4\"; head -c 5 <&3 >&4", L"sh"},
      RunParams::kNamedPipes, L"", false);
  const std::wstring in = p.PipeInName();
  const std::wstring out = p.PipeOutName();
  EXPECT_EQ(in.size() - 3, in.rfind(L"_IN")) << "in-pipe name";
  EXPECT_EQ(out.size() - 4, out.rfind(L"_OUT")) << "out-pipe name";
  EXPECT_EQ(0u, ErrorOf([&] { p.StdIn(); }).find("Не было установлено соединение методом Connect()"));
  p.ConnectToChild();
  p.StdIn() << "hello" << std::flush;
  char buffer[5];
  p.StdOut().read(buffer, 5);
  EXPECT_EQ("hello", std::string(buffer, 5));
  ASSERT_TRUE(p.Wait(pt::seconds(10)));
  EXPECT_EQ(0, p.GetExitCode());
}

// One thread forks in a loop while others launch children and wait for
// them: the fork window must neither lose a child's end (a wait that never
// returns) nor keep a removed waiter's callback (a zero wait whose
// semaphore is gone by the time the child ends).
TEST(ProcessState, ChildEndsAreSeenWhileAnotherThreadForks) {
  SignalsManager::Instance();  // made before any thread forks
  std::atomic<bool> done{false};
  std::thread forker([&] {
    while (!done.load()) {
      const pid_t pid = ::fork();
      if (pid == 0) ::_exit(0);
      int status = 0;
      if (pid > 0) ::waitpid(pid, &status, 0);
    }
  });
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(1500);
  std::atomic<int> launched{0};
  std::atomic<int> lost{0};
  std::vector<std::thread> launchers;
  for (int t = 0; t < 3; ++t) {
    launchers.emplace_back([&] {
      while (Clock::now() < end) {
        Process p = Process::Run(L"true", {}, 0, L"", false);
        p.Wait(pt::seconds(0));
        if (!p.Wait(pt::seconds(3)) || p.GetExitCode() != 0) ++lost;
        ++launched;
      }
    });
  }
  for (auto& launcher : launchers) launcher.join();
  done = true;
  forker.join();
  EXPECT_GT(launched.load(), 0);
  EXPECT_EQ(0, lost.load()) << "of " << launched.load() << " children";
}

// A fork child does not inherit the parent's child handlers: those
// processes are not its children, so it must not report them as ended.
TEST(ProcessState, ForkChildLeavesParentsChildrenAlone) {
  Process p = Process::Run(L"sleep", {L"30"}, 0, L"", false);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SignalsManager::Instance().OnSignal(SIGCHLD);  // a child pass now
    for (int i = 0; i < 20 && p.GetExitCode() == 0; ++i) ::usleep(10000);
    ::_exit(p.GetExitCode() == 0 && p.IsRunning() ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  p.SendKillSignal();
  ASSERT_TRUE(p.Wait(pt::seconds(10)));
  EXPECT_EQ(1009, p.GetExitCode());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the fork child reported the parent's child as ended (status " << status << ")";
}

TEST(ProcessState, FinishedEventIsSetOnceTheProcessEnded) {
  Process p = Process::Run(L"sleep", {L"30"}, 0, L"", false);
  Event finished = p.Finished();
  EXPECT_FALSE(finished.Wait(0));
  EXPECT_FALSE(finished.IsSet());
  p.SendKillSignal();
  EXPECT_TRUE(finished.Wait(-1));
  EXPECT_TRUE(finished.IsSet());
}

// What a fork child found when fork returned there.
struct ForkChildReport {
  int allocator_calls = -1;
  int threads = -1;
};

ForkChildReport ForkAndReport() {
  ForkChildReport report;
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return report;
  g_allocator_calls_outside.store(0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const ForkChildReport found{g_allocator_calls_outside.load(), ThreadsOfThisProcess()};
    (void)!::write(channel[1], &found, sizeof(found));
    ::_exit(0);
  }
  ::close(channel[1]);
  if (pid > 0 && ::read(channel[0], &report, sizeof(report)) != static_cast<ssize_t>(sizeof(report))) {
    report = ForkChildReport();
  }
  ::close(channel[0]);
  if (pid > 0) EndOfForkChild(pid, 60);
  return report;
}

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer starts a thread of its own in the child of a fork made
// while it knows of no other thread (the dispatcher's is joined before it).
constexpr int kForkChildThreads = 2;
#else
constexpr int kForkChildThreads = 1;
#endif

// A fork child of a process whose dispatcher runs and watches a child and
// whose log has a global context: until fork returns there, its fork hooks
// only set flags, so no thread starts in it and its allocator is not called
// (a lock of the allocator may belong to a thread that the child lacks).
TEST(ForkChild, HooksStartNoThreadAndCallNoAllocator) {
  const bool counting = CountAllocatorCallsOfForkChildren(true);
  log::GlobalContext::GetOrCreate();
  Process watched = Process::Run(L"sleep", {L"30"}, 0, L"", false);
  for (int i = 0; i < 20; ++i) {
    const ForkChildReport report = ForkAndReport();
    if (counting) {
      EXPECT_EQ(0, report.allocator_calls) << "allocator calls in fork child " << i;
    }
    EXPECT_EQ(kForkChildThreads, report.threads) << "threads in fork child " << i;
  }
  CountAllocatorCallsOfForkChildren(false);
  watched.SendKillSignal();
  EXPECT_TRUE(watched.Wait(pt::seconds(30)));
}

// Fork children that live on while other threads launch programs and read
// their output to the end: a child that kept a launch's pipe end (its status
// pipe or the write end of a standard stream) would hold that launch up for
// as long as it lives.
TEST(ForkChild, HoldsNoPipeEndOfALaunch) {
  SignalsManager::Instance();
  constexpr int kLaunchers = 2;
  constexpr int kLaunches = 15;
  Semaphore finished(0);
  std::atomic<int> wrong{0};
  std::vector<std::thread> launchers;
  for (int t = 0; t < kLaunchers; ++t) {
    launchers.emplace_back([&] {
      for (int i = 0; i < kLaunches; ++i) {
        Process p = Process::Run(L"echo", {L"word"}, RunParams::kStdPipes, L"", false);
        if (ReadAll(p.StdOut()) != "word\n" || !p.Wait(pt::seconds(60)) || p.GetExitCode() != 0) ++wrong;
      }
      finished.Post();
    });
  }
  std::atomic<bool> launching{true};
  std::vector<pid_t> lingering;
  std::thread forker([&] {
    while (launching.load() && lingering.size() < 100) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        for (;;) ::pause();
      }
      if (pid > 0) lingering.push_back(pid);
    }
  });
  // A held-up launch would wait for ever: after a generous bound the
  // lingering children are ended, which lets it go.
  int held_up = 0;
  for (int t = 0; t < kLaunchers; ++t) {
    if (!finished.TimedWait(60000)) ++held_up;
  }
  launching = false;
  forker.join();
  for (pid_t pid : lingering) ::kill(pid, SIGKILL);
  for (int t = 0; t < held_up; ++t) finished.Wait();
  for (auto& launcher : launchers) launcher.join();
  for (pid_t pid : lingering) ::waitpid(pid, nullptr, 0);
  EXPECT_GT(lingering.size(), 0u);
  EXPECT_EQ(0, held_up) << "launchers held up by a fork child";
  EXPECT_EQ(0, wrong.load());
}

// A fork child made while another thread launches programs goes on using
// the library: its log records carry its own process id, and the end of a
// program it launches is seen (the launch lock is never left taken in it).
TEST(ForkChild, GoesOnLoggingAndLaunching) {
#if defined(__SANITIZE_ADDRESS__)
  // The C library's allocator is taken across a fork, so a fork child may
  // allocate whatever the parent's threads were doing; AddressSanitizer's
  // allocator is not: a fork child made while the launcher thread allocated
  // waits for ever for that thread's lock (seen: its dispatcher thread stuck
  // in the allocator, the end of its program never seen). The other builds
  // run it.
  GTEST_SKIP() << "AddressSanitizer's allocator is not taken across a fork";
#endif
  log::testing::LogTestEnvironment env;
  auto records = std::make_shared<log::testing::CapturingSink::Log>();
  log::Logger::Instance().SetGlobalPipeline(
      std::make_shared<log::Pipeline>(std::make_unique<log::testing::CapturingSink>(records, true)), true);
  log::GlobalContext::GetOrCreate();
  std::atomic<bool> busy{true};
  std::thread launcher([&] {
    while (busy.load()) {
      Process p = Process::Run(L"true", {}, 0, L"", false);
      p.Wait(pt::seconds(60));
    }
  });
  enum ChildOutcome { kFine = 0, kNoRecord = 1, kParentsProcessId = 2, kEndNotSeen = 3 };
  std::vector<int> statuses;
  for (int i = 0; i < 10; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      log::Logger::Instance().LogMessage(log::LogRecord::Create(logging::kLogMinimal, L"from the fork child"));
      if (records->records.empty() || !records->records.back().GetGlobalContext()) ::_exit(kNoRecord);
      if (records->records.back().GetGlobalContext()->ProcessId != ::getpid()) ::_exit(kParentsProcessId);
      Process p = Process::RunInConsole(L"exit 7", {}, 0, L"", false);
      ::_exit(p.Wait(pt::seconds(60)) && p.GetExitCode() == 7 ? kFine : kEndNotSeen);
    }
    statuses.push_back(pid > 0 ? EndOfForkChild(pid, 120) : -2);
  }
  busy = false;
  launcher.join();
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    const int status = statuses[i];
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kFine)
        << "fork child " << i << ": " << (status == -1 ? "hung" : "status " + std::to_string(status));
  }
  EXPECT_EQ(0u, records->Size()) << "the parent logged nothing";
}

}  // namespace
}  // namespace vuri
