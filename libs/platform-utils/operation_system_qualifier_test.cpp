#include "libs/platform-utils/operation_system_qualifier.h"

#include <gtest/gtest.h>

#include <thread>

#include "libs/platform-utils/log_capture.h"
#include "libs/platform-utils/platform_wrapper.h"
#include "libs/platform-utils/thread_names.h"

namespace {

TEST(OperationSystemQualifierTest, NameFromDescription) {
  const std::pair<std::string, std::wstring> cases[] = {
      {"Debian GNU/Linux\n12\n6.1.0-18-amd64\n", L"Debian GNU/Linux 12 6.1.0-18-amd64 "},
      {"one line", L"one line"},
      {"\n\n", L"  "},
      {"", L"Mac OS X by default"},
      {"\xD0\x9E\xD0\xA1\n", L"\u041e\u0421 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OperationSystemQualifierApple::NameFromDescription(c.first), c.second) << c.first;
  }
}

TEST(OperationSystemQualifierTest, OsReleaseFields) {
  const std::string text =
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
      "NAME=\"Debian GNU/Linux\"\n"
      "VERSION_ID='12'\n"
      "ID=debian\n"
      "BAD=\"unclosed\n"
      "ESCAPED=\"say \\\"hi\\\" \\\\ \\$x\"\n"
      "# NAME=comment\n"
      "EMPTY=\n";
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"NAME", std::string("Debian GNU/Linux")}, {"VERSION_ID", std::string("12")},
      {"ID", std::string("debian")},              {"BAD", std::nullopt},
      {"ESCAPED", std::string("say \"hi\" \\ $x")}, {"EMPTY", std::string()},
      {"MISSING", std::nullopt},                  {"NAM", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform_utils::OsReleaseField(text, c.first), c.second) << c.first;

  EXPECT_EQ(platform_utils::OsDescription(text, "6.1.0"), "Debian GNU/Linux\n12\n6.1.0\n");
  EXPECT_EQ(platform_utils::OsDescription("", ""), "");
}

TEST(OperationSystemQualifierTest, LiveNameIsNotEmpty) {
  OperationSystemQualifier qualifier(nullptr, "OperationSystemQualifier");
  EXPECT_FALSE(qualifier.GetOperationSystemName().empty());
  EXPECT_EQ(qualifier.FirstPlatformQuery(), 0);
  EXPECT_TRUE(qualifier.SecondPlatformQuery());
  EXPECT_EQ(qualifier.ThirdPlatformQuery(), 0);
  EXPECT_EQ(qualifier.FourthPlatformQuery(), 0);
}

TEST(OperationSystemQualifierTest, ConstructionNamesTheThreadAndDestructionLogs) {
  std::string context;
  std::vector<std::wstring> lines;
  std::thread([&] {
    platform_utils::LogCapture capture;
    { OperationSystemQualifier qualifier(nullptr, "OperationSystemQualifier"); }
    context = ThreadInfo::ThreadNames::GetThreadContext();
    lines = capture.Messages();
  }).join();
  EXPECT_NE(context.find("OperationSystemQualifierApple"), std::string::npos);
  EXPECT_EQ(lines, std::vector<std::wstring>{L"0 DESTRUCTOR"});
}

TEST(OperationSystemQualifierTest, EmptyWrapper) {
  platform_utils::SetCreationHookForTesting([](const std::string&) { throw std::runtime_error("x"); });
  platform_utils::LogCapture capture;
  OperationSystemQualifier qualifier(nullptr, "OperationSystemQualifier");
  platform_utils::SetCreationHookForTesting(nullptr);
  EXPECT_EQ(capture.Messages(), std::vector<std::wstring>{L"4 OperationSystemQualifier create exception: x"});
  EXPECT_EQ(qualifier.GetOperationSystemName(), L"");
  EXPECT_FALSE(qualifier.SecondPlatformQuery());
}

}  // namespace
