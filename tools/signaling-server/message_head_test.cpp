#include "tools/signaling-server/message_head.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace signaling_server {
namespace {

std::string Show(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "nullopt"; }
std::string Show(const std::optional<unsigned>& u) { return u ? std::to_string(*u) : "nullopt"; }

TEST(MessageHeadTest, ReadsTheIndexAndTheIdsByPosition) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<unsigned> index;
    std::optional<std::string> from, to;
  };
  const std::string payload(1 << 20, 'a');
  const Case cases[] = {
      {"a relayed candidate", R"({"value0": 8, "value1": {"value0": "1", "value1": "2", "value2": {"value0": "c"}}})", 8,
       "1", "2"},
      {"other keys, read by position", R"({"i": 5, "b": {"x": "from", "y": "to"}})", 5, "from", "to"},
      {"arrays", R"([6, ["a", "b", 7]])", 6, "a", "b"},
      {"a request without ids", R"({"value0": 10, "value1": {"value0": "123456789"}})", 10, "123456789", std::nullopt},
      {"an empty body", R"({"value0": 0, "value1": {}})", 0, std::nullopt, std::nullopt},
      {"no body", R"({"value0": 15})", 15, std::nullopt, std::nullopt},
      {"a body that is no container", R"({"value0": 8, "value1": "1"})", 8, std::nullopt, std::nullopt},
      {"a sender that is no string", R"({"value0": 8, "value1": {"value0": 1, "value1": "2"}})", 8, std::nullopt,
       std::nullopt},
      {"a receiver that is no string", R"({"value0": 8, "value1": {"value0": "1", "value1": ["2"]}})", 8, "1",
       std::nullopt},
      {"a negative index", R"({"value0": -8, "value1": {"value0": "1", "value1": "2"}})", std::nullopt, "1", "2"},
      {"an index past unsigned", R"({"value0": 4294967296, "value1": {"value0": "1", "value1": "2"}})", std::nullopt,
       "1", "2"},
      {"a nested index", R"({"value0": [8], "value1": {"value0": "1", "value1": "2"}})", std::nullopt, "1", "2"},
      {"a message that is no container", R"("8")", std::nullopt, std::nullopt, std::nullopt},
      {"broken after the head", R"({"value0": 8, "value1": {"value0": "1", "value1": "2", "value2": {"value0": )",
       8, "1", "2"},
      {"a large payload after the head, not closed", R"({"value0": 8, "value1": {"value0": "1", "value1": "2", "value2": ")" + payload,
       8, "1", "2"},
      {"broken inside the head", R"({"value0": 8, "value1": {"value0": "1", "value1": 2x})", 8, "1", std::nullopt},
      {"escapes in the ids", R"({"value0": 8, "value1": {"value0": "\u0031", "value1": "a\"b"}})", 8, "1", "a\"b"},
      {"not JSON", "garbage{", std::nullopt, std::nullopt, std::nullopt},
      {"empty", "", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const MessageHead head = ReadMessageHead(c.text);
    EXPECT_EQ(Show(head.index), Show(c.index)) << c.name;
    EXPECT_EQ(Show(head.from), Show(c.from)) << c.name;
    EXPECT_EQ(Show(head.to), Show(c.to)) << c.name;
  }
}

}  // namespace
}  // namespace signaling_server
