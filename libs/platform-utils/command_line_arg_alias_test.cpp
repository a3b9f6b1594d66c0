#include "libs/platform-utils/command_line_arg_alias.h"

#include <gtest/gtest.h>

#include "libs/platform-utils/command_line_parser.h"
#include "libs/platform-utils/log_capture.h"

namespace {

TEST(CommandLineArgAliasTest, TableMapsEachKeyToDashedOption) {
  CommandLineArgAlias alias(nullptr, "CommandLineArgAlias");
  const auto table = alias.GetAliases();
  EXPECT_EQ(table.size(), 23u);
  for (const auto& entry : table) {
    EXPECT_EQ(entry.second, L"--" + std::wstring(entry.first.begin(), entry.first.end())) << entry.first;
  }
  EXPECT_EQ(table.at("guid"), L"--guid");
  EXPECT_EQ(table.at("service"), L"--service");
  EXPECT_EQ(table.at("runServiceAppInstance"), L"--runServiceAppInstance");
}

TEST(CommandLineArgAliasTest, ConstructionAndDestructionAreLogged) {
  platform_utils::LogCapture capture;
  { CommandLineArgAlias alias(nullptr, "CommandLineArgAlias"); }
  EXPECT_EQ(capture.Messages(), (std::vector<std::wstring>{L"0 CONSTRUCTOR", L"0 DESTRUCTOR"}));
}

struct BuildCase {
  const char* name;
  std::wstring command_line;
  std::wstring expected;
};

TEST(CommandLineArgAliasTest, BuildCommandLineKeepsKnownOptionsInFixedOrder) {
  const BuildCase cases[] = {
      {"known options, unknown dropped", L"filename /app/client --sid S1 --debug --bitrate 500 --unknown",
       L" --sid S1 --debug --bitrate 500"},
      {"order of the rows, not of the input", L"--bitrate 500 --debug --sid S1",
       L" --sid S1 --debug --bitrate 500"},
      {"first value of a repeated option", L"--sid A --sid B", L" --sid A"},
      {"value-less last option ends with a space", L"--guid", L" --guid "},
      {"flag drops the loose word after it", L"--poll_events word", L" --poll_events"},
      {"table entry not carried over", L"--setDebugOn --filename x", L""},
      {"none of the options", L"a b c", L""},
      {"current options", L"--stun_only --fh_address h:1 --threads 4 --fps 30 --udp_only --tcp_only --turn_only",
       L" --turn_only --tcp_only --udp_only --fps 30 --threads 4 --fh_address h:1 --stun_only"},
  };
  CommandLineArgAlias alias(nullptr, "CommandLineArgAlias");
  for (const BuildCase& c : cases) {
    CommandLineParser parser(c.command_line);
    EXPECT_EQ(alias.BuildCommandLine(&parser), c.expected) << c.name;
  }
  EXPECT_EQ(alias.BuildCommandLine(nullptr), L"");
}

}  // namespace
