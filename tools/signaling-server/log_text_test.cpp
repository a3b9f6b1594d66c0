#include "tools/signaling-server/log_text.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace signaling_server {
namespace {

TEST(LogTextTest, QuotesAPartysTextShortOnOneLine) {
  const std::string prefix(kQuotedBytes, 'n');
  struct Case {
    const char* name;
    std::string text;
    std::optional<unsigned> index;
    std::string logged;
  };
  const Case cases[] = {
      {"a request whole", R"({"value0": 18, "value1": {"value0": "desk-7f3a"}})", 18,
       R"({"value0": 18, "value1": {"value0": "desk-7f3a"}})"},
      {"line breaks dropped", "{\r\n  \"value0\": 16,\n  \"value1\": {}\n}", 16, "{  \"value0\": 16,  \"value1\": {}}"},
      {"exactly the quoted bytes", prefix, std::nullopt, prefix},
      {"a byte more", prefix + "x", std::nullopt, prefix + "... [97 bytes]"},
      {"a name of 1 MiB", prefix + std::string(1024 * 1024 - kQuotedBytes, 'n'), 18, prefix + "... [1048576 bytes]"},
      {"a malformed frame of 4 MiB", std::string(4 * 1024 * 1024, '{'), std::nullopt,
       std::string(kQuotedBytes, '{') + "... [4194304 bytes]"},
      {"not inside a UTF-8 sequence", std::string(kQuotedBytes - 1, 'n') + "\xD0\xB4" + "tail", std::nullopt,
       std::string(kQuotedBytes - 1, 'n') + "... [101 bytes]"},
      {"line breaks count towards the size", std::string(200, '\n'), std::nullopt, "... [200 bytes]"},
      {"TURN credentials in a relayed connection request", R"({"value0": 4, "value1": {"secret"}})", 4,
       "[message 4: TURN credentials not logged]"},
      {"TURN credentials in the server's answer", R"({"value0": 13})", 13, "[message 13: TURN credentials not logged]"},
      {"TURN credentials relayed", R"({"value0": 14})", 14, "[message 14: TURN credentials not logged]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoggedMessage(c.text, c.index), c.logged) << c.name;
  }
}

}  // namespace
}  // namespace signaling_server
