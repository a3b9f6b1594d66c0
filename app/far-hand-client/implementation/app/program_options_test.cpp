#include "app/far-hand-client/implementation/app/program_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/testing/log_capture.h"

namespace vuri {
namespace farhand {
namespace {

ProgramOptionsData Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "far-hand-client");
  BoostCommandLineParser parser(static_cast<int>(args.size()), args.data());
  return parser.GetProgramOptionsData();
}

TEST(ProgramOptionsTest, ValuesAndFlags) {
  testing::LogCapture log;
  struct Case {
    const char* name;
    std::vector<const char*> args;
    std::optional<std::int32_t> fps;
    std::optional<std::uint64_t> bitrate;
    bool debug;
    bool error_line;
  };
  const Case cases[] = {
      {"none", {}, std::nullopt, std::nullopt, false, false},
      {"equals", {"--fps=30", "--bitrate=2000000"}, 30, 2000000, false, false},
      {"next argument", {"--fps", "30"}, 30, std::nullopt, false, false},
      {"unknown option ignored", {"--nonsense", "--debug", "--fps=5"}, 5, std::nullopt, true, false},
      {"value missing at the end", {"--debug", "--fps"}, std::nullopt, std::nullopt, false, true},
      {"flag twice", {"--debug", "--debug"}, std::nullopt, std::nullopt, true, true},
      {"letters for a number", {"--bitrate=7", "--fps", "abc"}, std::nullopt, 7, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int errors_before = log.Count(L"Enable to parse options");
    const ProgramOptionsData d = Parse(c.args);
    EXPECT_EQ(d.fps, c.fps);
    EXPECT_EQ(d.bitrate, c.bitrate);
    EXPECT_EQ(d.debug, c.debug);
    EXPECT_EQ(log.Count(L"Enable to parse options") > errors_before, c.error_line) << log.Dump();
  }
  EXPECT_TRUE(log.Has(L"Option \"fps\" has no usable value and is ignored"));
}

// Sets LC_ALL for the life of the object.
class ScopedCharacterLocale {
 public:
  explicit ScopedCharacterLocale(const char* name) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    ::setenv("LC_ALL", name, 1);
  }
  ~ScopedCharacterLocale() {
    if (old_) {
      ::setenv("LC_ALL", old_->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
  }

 private:
  std::optional<std::string> old_;
};

bool LocaleInstalled(const char* name) {
  try {
    std::locale locale(name);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TEST(ProgramOptionsTest, ValuesOutsideAsciiAreTextInTheUsersLocale) {
  if (!LocaleInstalled("ru_RU.UTF-8")) GTEST_SKIP() << "the ru_RU.UTF-8 locale is not installed";
  testing::LogCapture log;
  struct Case {
    const char* name;
    const char* locale;
    std::vector<const char*> args;
    std::optional<std::wstring> sid;
    std::optional<std::wstring> service;
    bool error_line;
  };
  const Case cases[] = {
      {"Cyrillic session id", "ru_RU.UTF-8", {"--sid=сессия-42"}, L"сессия-42", std::nullopt, false},
      {"Greek in a value", "ru_RU.UTF-8", {"--service=svc-Ω"}, std::nullopt, L"svc-Ω", false},
      {"both, value as the next argument", "ru_RU.UTF-8", {"--sid", "сессия-42", "--service=svc-Ω"},
       L"сессия-42", L"svc-Ω", false},
      {"ASCII in the C locale", "C", {"--sid=s-42"}, L"s-42", std::nullopt, false},
      // Bytes that are no text in the locale: what came before is kept.
      {"invalid UTF-8", "ru_RU.UTF-8", {"--service=svc", "--sid=\xFF\xFE"}, std::nullopt, L"svc", true},
      {"outside ASCII in the C locale", "C", {"--service=svc", "--sid=сессия"}, std::nullopt, L"svc", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedCharacterLocale locale(c.locale);
    const int errors_before = log.Count(L"Enable to parse options: character conversion failed");
    const ProgramOptionsData d = Parse(c.args);
    EXPECT_EQ(d.sid, c.sid);
    EXPECT_EQ(d.service, c.service);
    EXPECT_EQ(log.Count(L"Enable to parse options: character conversion failed") > errors_before, c.error_line)
        << log.Dump();
  }
}

TEST(ProgramOptionsTest, LogHidesTheSecrets) {
  testing::LogCapture log;
  ProgramOptions options(Parse({"--sid=secret-session", "--proxy=c2VjcmV0", "--guid=abc", "--connect=5"}));
  EXPECT_EQ(options.GetData().sid, std::optional<std::wstring>(L"secret-session"));
  EXPECT_EQ(options.GetData().proxy, std::optional<std::wstring>(L"c2VjcmV0"));
  options.LogParams();
  EXPECT_TRUE(log.Has(L"Program options: "));
  EXPECT_TRUE(log.Has(L"\"sid\": HIDDEN"));
  EXPECT_TRUE(log.Has(L"\"proxy\": HIDDEN"));
  EXPECT_TRUE(log.Has(L"\"guid\": abc"));
  EXPECT_TRUE(log.Has(L"\"connect\": 5"));
  EXPECT_TRUE(log.Has(L"\"fps\": null"));
  EXPECT_TRUE(log.Has(L"\"stun_only\": false"));
  EXPECT_FALSE(log.Has(L"secret-session"));
  EXPECT_FALSE(log.Has(L"c2VjcmV0"));
  EXPECT_EQ(log.Count(L"\": "), 23);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
