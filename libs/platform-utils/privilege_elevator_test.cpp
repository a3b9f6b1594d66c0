#include "libs/platform-utils/privilege_elevator.h"

#include <gtest/gtest.h>

#include "libs/platform-utils/app_execution_tuner.h"
#include "libs/platform-utils/command_line_parser.h"
#include "libs/platform-utils/log_capture.h"
#include "libs/platform-utils/platform_wrapper.h"

namespace {

using platform_utils::LogCapture;

// Pretends the process runs with the given effective user id.
class ScopedEuid {
 public:
  explicit ScopedEuid(unsigned euid) {
    ApplePrivilegeElevator::SetEffectiveUserIdForTesting([euid] { return euid; });
  }
  ~ScopedEuid() { ApplePrivilegeElevator::SetEffectiveUserIdForTesting(nullptr); }
};

struct ElevationCase {
  const char* name;
  const wchar_t* command_line;  // null: no parser
  unsigned euid;
  bool finished;
  bool root_after;
  std::vector<std::wstring> lines;
};

TEST(PrivilegeElevatorTest, DecidesFromCommandLineAndUserId) {
  const ElevationCase cases[] = {
      {"guid means user mode", L"--guid x", 0, true, false, {}},
      {"service means user mode", L"a --service", 0, true, false, {}},
      {"prefix does not count, user", L"--guidance", 1000, false, false,
       {L"0 mUseUserMode: 0", L"2 mIsRoot: 0"}},
      {"ordinary user", L"--sid 1", 1000, false, false, {L"0 mUseUserMode: 0", L"2 mIsRoot: 0"}},
      {"root", L"--sid 1", 0, true, true, {L"0 mUseUserMode: 0", L"2 mIsRoot: 1", L"2 Run as ROOT account"}},
      {"no parser, root", nullptr, 0, true, true,
       {L"0 mUseUserMode: 0", L"2 mIsRoot: 1", L"2 Run as ROOT account"}},
  };
  for (const ElevationCase& c : cases) {
    ScopedEuid euid(c.euid);
    std::unique_ptr<CommandLineParser> parser;
    if (c.command_line) parser = std::make_unique<CommandLineParser>(c.command_line);
    ApplePrivilegeElevator elevator(nullptr, parser.get(), "ApplePrivilegeElevator");
    EXPECT_FALSE(elevator.IsAdministrator()) << c.name;
    LogCapture capture;
    EXPECT_EQ(elevator.PrivelegeElevationProcessIsFinished(), c.finished) << c.name;
    EXPECT_EQ(capture.Messages(), c.lines) << c.name;
    EXPECT_EQ(elevator.IsAdministrator(), c.root_after) << c.name;
    EXPECT_EQ(elevator.IsElevated(), c.root_after) << c.name;
  }
}

TEST(PrivilegeElevatorTest, LogsConstructionOfItselfAndItsAliasTable) {
  LogCapture capture;
  {
    PrivilegeElevator elevator(nullptr, nullptr, "PrivilegeElevator");
  }
  // The alias table is built (and logs) before the elevator's own line; it
  // is destroyed after the elevator's destructor line.
  EXPECT_EQ(capture.Messages(), (std::vector<std::wstring>{L"0 CONSTRUCTOR", L"0 CONSTRUCTOR",
                                                           L"0 DESTRUCTOR", L"0 DESTRUCTOR"}));
  EXPECT_EQ(capture.lines[1].signature.rfind("ApplePrivilegeElevator::ApplePrivilegeElevator(", 0), 0u);
  EXPECT_EQ(capture.lines[2].signature.rfind("virtual ApplePrivilegeElevator::~ApplePrivilegeElevator(", 0), 0u);
}

TEST(PrivilegeElevatorTest, EmptyWrapperAnswersDefaults) {
  platform_utils::SetCreationHookForTesting([](const std::string& name) {
    if (name == "ApplePrivilegeElevator") throw 3;
  });
  LogCapture capture;
  PrivilegeElevator elevator(nullptr, nullptr, "PrivilegeElevator");
  platform_utils::SetCreationHookForTesting(nullptr);
  EXPECT_EQ(capture.Messages(), std::vector<std::wstring>{L"4 PrivilegeElevator create unhandled exception"});
  ScopedEuid euid(1000);
  EXPECT_TRUE(elevator.PrivelegeElevationProcessIsFinished());
  EXPECT_FALSE(elevator.IsAdministrator());
  EXPECT_FALSE(elevator.IsElevated());
}

struct TunerCase {
  const char* name;
  const wchar_t* command_line;
  unsigned euid;
  bool done;
  bool root_after;
};

TEST(AppExecutionTunerTest, ElevationCheckOrder) {
  const TunerCase cases[] = {
      {"noelevation skips the elevator", L"a --noelevation", 0, true, false},
      {"joined value does not count", L"--noelevation=1", 1000, false, false},
      {"other case does not count", L"--NoElevation", 1000, false, false},
      {"ordinary user", L"a", 1000, false, false},
      {"root", L"a", 0, true, true},
      {"guid", L"--guid g", 1000, true, false},
  };
  for (const TunerCase& c : cases) {
    ScopedEuid euid(c.euid);
    CommandLineParser parser(c.command_line);
    AppExecutionTuner tuner(&parser, "AppExecutionTuner");
    EXPECT_FALSE(tuner.IsRoot()) << c.name;
    EXPECT_EQ(tuner.IsElevationDone(), c.done) << c.name;
    EXPECT_EQ(tuner.IsRoot(), c.root_after) << c.name;
    EXPECT_EQ(tuner.IsElevated(), c.root_after) << c.name;
  }
}

TEST(AppExecutionTunerTest, LogsAroundItsElevator) {
  CommandLineParser parser(L"a");
  LogCapture capture;
  { AppExecutionTuner tuner(&parser, "AppExecutionTuner"); }
  ASSERT_EQ(capture.lines.size(), 6u);
  EXPECT_EQ(capture.lines[2].signature.rfind("AppExecutionTuner::AppExecutionTuner(", 0), 0u);
  EXPECT_EQ(capture.lines[2].message, L"CONSTRUCTOR");
  EXPECT_EQ(capture.lines[3].signature.rfind("AppExecutionTuner::~AppExecutionTuner(", 0), 0u);
  EXPECT_EQ(capture.lines[3].message, L"DESTRUCTOR");
}

}  // namespace
