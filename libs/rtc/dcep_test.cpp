#include "libs/rtc/dcep.h"

#include <gtest/gtest.h>

namespace rtc::dcep {
namespace {

std::vector<std::byte> Bytes(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(std::byte(v));
  return out;
}

TEST(DcepTest, OpenMessageHasTheWireLayout) {
  OpenMessage open;
  open.reliability.type = Reliability::Type::Rexmit;
  open.reliability.unordered = true;
  open.reliability.maxRetransmits = 1;
  open.label = "ab";
  open.protocol = "p";
  EXPECT_EQ(EncodeOpen(open), Bytes({0x03, 0x81, 0, 0, 0, 0, 0, 1, 0, 2, 0, 1, 'a', 'b', 'p'}));
  EXPECT_EQ(EncodeAck(), Bytes({0x02}));
}

TEST(DcepTest, OpenMessagesReadBack) {
  struct Case {
    const char* name;
    Reliability::Type type;
    bool unordered;
  };
  for (const Case& c : {Case{"reliable", Reliability::Type::Reliable, false},
                        Case{"unordered", Reliability::Type::Reliable, true},
                        Case{"rexmit", Reliability::Type::Rexmit, true},
                        Case{"timed", Reliability::Type::Timed, false}}) {
    OpenMessage open;
    open.reliability.type = c.type;
    open.reliability.unordered = c.unordered;
    open.reliability.maxRetransmits = c.type == Reliability::Type::Rexmit ? 3 : 0;
    open.reliability.maxPacketLifeTime = std::chrono::milliseconds(c.type == Reliability::Type::Timed ? 150 : 0);
    open.label = c.name;
    auto bytes = EncodeOpen(open);
    auto back = ParseOpen(bytes.data(), bytes.size());
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(back->label, c.name);
    EXPECT_EQ(back->protocol, "");
    EXPECT_EQ(back->reliability.type, c.type) << c.name;
    EXPECT_EQ(back->reliability.unordered, c.unordered) << c.name;
    EXPECT_EQ(back->reliability.maxRetransmits, open.reliability.maxRetransmits) << c.name;
    EXPECT_EQ(back->reliability.maxPacketLifeTime, open.reliability.maxPacketLifeTime) << c.name;
  }
}

TEST(DcepTest, MalformedOpenMessagesAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::byte> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"ack", Bytes({0x02})},
      {"short header", Bytes({0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"label past the end", Bytes({0x03, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 'a'})},
      {"protocol past the end", Bytes({0x03, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xff, 0xff, 'a'})},
      {"unknown channel type", Bytes({0x03, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) EXPECT_FALSE(ParseOpen(c.bytes.data(), c.bytes.size())) << c.name;
}

}  // namespace
}  // namespace rtc::dcep
