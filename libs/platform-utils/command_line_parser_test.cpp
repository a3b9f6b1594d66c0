#include "libs/platform-utils/command_line_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/platform-utils/log_capture.h"

namespace {

using Args = std::vector<std::wstring>;

struct SplitCase {
  const char* name;
  std::wstring text;
  Args expected;
};

TEST(CommandLineParserTest, SplitsWholeTextAtSpacesAndQuotes) {
  const SplitCase cases[] = {
      {"plain words", L"a b c", {L"a", L"b", L"c"}},
      {"quoted middle pair", L"one \"two three\" four", {L"one", L"two three", L"four"}},
      {"unclosed quote keeps it", L"\"two words", {L"\"two words"}},
      {"double space skips empty piece", L"a  b", {L"a", L"b"}},
      {"quoted empty piece kept", L"\"\" word", {L"", L"word"}},
      {"two quotes alone", L"\"\"", {}},
      {"empty text", L"", {}},
      {"single quote char piece", L"\" x", {L"\"", L"x"}},
      {"tab does not separate", L"a\tb c", {L"a\tb", L"c"}},
      {"whole text quoted once", L"\"a b\"", {L"a", L"b"}},
      {"nested quotes lose one pair per pass", L"\"\"word\"\"", {L"word"}},
      {"trailing space", L"a b ", {L"a", L"b"}},
      {"quoted run at the end", L"x \"y z\"", {L"x", L"y z"}},
      {"lone quotes are pieces of their own", L"\" a \" b", {L"\"", L"a", L"\"", L"b"}},
  };
  for (const SplitCase& c : cases) {
    CommandLineParser parser(c.text);
    EXPECT_EQ(parser.Arguments(), c.expected) << c.name;
  }
}

TEST(CommandLineParserTest, UnquoteStripsOuterPairsAndTrims) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"\"a\"", L"a"},       {L"\"\"a\"\"", L"a"},   {L"  a \t", L"a"},
      {L"\"a", L"\"a"},       {L"a\"", L"a\""},       {L"\"a\nb\"", L"\"a\nb\""},
      {L"\" a \"", L"a"},     {L"", L""},             {L"\"", L"\""},
      {L"\"a\u2028b\"", L"\"a\u2028b\""}, {L"\"a\"b\"", L"a\"b"}, {L"\"\"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandLineParser::Unquote(c.first), c.second) << c.first;
}

TEST(CommandLineParserTest, ArgvFormStartsWithFilenameAndWidensSignedBytes) {
  EXPECT_EQ(CommandLineParser(0, nullptr).Arguments(), Args{L"filename"});

  const char* argv[] = {"/opt/my app/client", "--sid", "42", nullptr, "\xC3\xA9"};
  CommandLineParser parser(5, argv);
  EXPECT_EQ(parser.Arguments(),
            (Args{L"filename", L"/opt/my", L"app/client", L"--sid", L"42",
                  std::wstring{static_cast<wchar_t>(-61), static_cast<wchar_t>(-87)}}));
  EXPECT_FALSE(parser.HasArgument(L"\u00e9"));
}

TEST(CommandLineParserTest, LookupsAreExact) {
  CommandLineParser parser(L"--sid 7 --guid --noelevation=1 --Debug");
  EXPECT_TRUE(parser.HasArgument(L"--sid"));
  EXPECT_FALSE(parser.HasArgument(L"--noelevation"));
  EXPECT_FALSE(parser.HasArgument(L"--debug"));
  EXPECT_FALSE(parser.HasArgument(L"--gui"));
  EXPECT_FALSE(parser.HasArgument(L""));
  EXPECT_EQ(parser.GetArgumentValue(L"--sid"), L"7");
  EXPECT_EQ(parser.GetArgumentValue(L"--Debug"), L"");
  EXPECT_EQ(parser.GetArgumentValue(L"--Debug", L"dflt"), L"");
  EXPECT_EQ(parser.GetArgumentValue(L"--absent"), L"");
  EXPECT_EQ(parser.GetArgumentValue(L"--absent", L"dflt"), L"dflt");

  CommandLineParser with_empty(L"\"\" word");
  EXPECT_TRUE(with_empty.HasArgument(L""));
}

TEST(CommandLineParserTest, AddAndRemoveArguments) {
  CommandLineParser parser(L"a --opt v b");
  parser.RemoveArgument(L"--opt", 2);
  EXPECT_EQ(parser.Arguments(), (Args{L"a", L"b"}));
  parser.RemoveArgument(L"a", 0);
  parser.RemoveArgument(L"absent", 3);
  EXPECT_EQ(parser.Arguments(), (Args{L"a", L"b"}));
  parser.AddArgument(L"--x", L"1");
  EXPECT_EQ(parser.Arguments(), (Args{L"a", L"b", L"--x", L"1"}));
  parser.RemoveArgument(L"b", 10);
  EXPECT_EQ(parser.Arguments(), (Args{L"a"}));
}

TEST(CommandLineParserTest, GetCommandLineKeepsOnlyAllowedCharacters) {
  EXPECT_EQ(CommandLineParser(L"--proxy a.b").GetCommandLine(), L"proxy ab");
  EXPECT_EQ(CommandLineParser(L"word -- other").GetCommandLine(), L"word  other");
  EXPECT_EQ(CommandLineParser(L"C:\\x/y_z \u0410\u044f\u0401 <=>?").GetCommandLine(),
            L"C:\\x/yz \u0410\u044f <=>");
}

TEST(CommandLineParserTest, DestructorLogsOnce) {
  platform_utils::LogCapture capture;
  { CommandLineParser parser(L"a"); }
  EXPECT_EQ(capture.Messages(), std::vector<std::wstring>{L"0 DESTRUCTOR"});
  EXPECT_NE(capture.lines[0].signature.find("CommandLineParser::~CommandLineParser"), std::string::npos);
}

}  // namespace
