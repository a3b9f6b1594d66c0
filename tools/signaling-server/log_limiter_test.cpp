#include "tools/signaling-server/log_limiter.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace signaling_server {
namespace {

using std::chrono::milliseconds;
using Party = LogLimiter::Party;

// Lines offered to the limiter: `count` of them, one every `every`, from
// `first` on, each of `kind` from `party` about a message of `bytes`;
// counted only (refused relays) when `counted`.
struct Flood {
  Party party;
  std::string kind;
  std::size_t count;
  milliseconds first, every;
  std::size_t bytes = 10;
  bool counted = false;
};

// What the log got of a party's kind: the lines written one by one, and the
// messages and bytes its count lines gave.
struct Got {
  std::size_t written = 0, messages = 0, bytes = 0;
};

// Runs the floods, the lines in the order of their times, as the server
// does: the counts are written when due (NextDue). Gives every line and its
// time.
std::vector<std::pair<milliseconds, std::string>> RunFloods(const std::vector<Flood>& floods,
                                                           std::map<std::pair<Party, std::string>, Got>* got) {
  std::multimap<milliseconds, const Flood*> offered;
  for (const Flood& f : floods) {
    for (std::size_t i = 0; i < f.count; ++i) offered.emplace(f.first + f.every * static_cast<long>(i), &f);
  }
  const LogLimiter::Clock::time_point start{};
  const auto at = [&](LogLimiter::Clock::time_point t) { return std::chrono::duration_cast<milliseconds>(t - start); };
  LogLimiter limiter;
  std::vector<std::pair<milliseconds, std::string>> lines;
  const auto takeDue = [&](LogLimiter::Clock::time_point until) {
    while (limiter.NextDue() && *limiter.NextDue() <= until) {
      const auto due = *limiter.NextDue();
      for (std::string& line : limiter.TakeDue(due)) lines.emplace_back(at(due), std::move(line));
    }
  };
  for (const auto& [time, f] : offered) {
    const auto now = start + time;
    takeDue(now);
    const std::string name = "code" + std::to_string(f->party);
    if (f->counted) {
      limiter.Count(f->party, name, f->kind, f->bytes, now);
    } else if (limiter.Admit(f->party, name, f->kind, f->bytes, now)) {
      lines.emplace_back(time, f->kind + " " + name + " a line");
      (*got)[{f->party, f->kind}].written += 1;
    }
  }
  takeDue(start + std::chrono::hours(1));
  for (const auto& [time, line] : lines) {
    char kind[64] = {};
    unsigned long party = 0, messages = 0, bytes = 0;
    if (std::sscanf(line.c_str(), "%63[A-Z ] code%lu: %lu messages, %lu bytes in the last second", kind, &party,
                    &messages, &bytes) == 4) {
      std::string k = kind;
      k.pop_back();  // the space before the name
      (*got)[{party, k}].messages += messages;
      (*got)[{party, k}].bytes += bytes;
    }
  }
  return lines;
}

// Floods of every kind of line, from one party or many: every line offered
// is either written or counted, a party's lines in any second are at most
// its allowance and a count line per kind, and a quiet party loses nothing
// to a loud one.
TEST(LogLimiterTest, AFloodCostsTheLogAFewLinesASecondPerParty) {
  const milliseconds ms(1);
  const char* const kinds[] = {"RECV", "SEND", "RELAY", "WATCH", "JOIN", "CONNECTED SUCCESSFULLY", "NOTIFICATION KEPT",
                               "REREGISTER"};
  struct Case {
    const char* name;
    std::vector<Flood> floods;
    std::map<Party, std::size_t> written;  // lines written one by one, per party
  };
  std::vector<Flood> everyKind, manyParties;
  for (std::size_t i = 0; i < std::size(kinds); ++i) everyKind.push_back({1, kinds[i], 1250, i * ms, 8 * ms, 4096});
  for (Party p = 1; p <= 100; ++p) manyParties.push_back({p, "RELAY", 500, p * ms, 10 * ms});
  manyParties.push_back({1000, "RECV", 10, 0 * ms, 1000 * ms});
  const Case cases[] = {
      {"a party's set-up: a dozen lines at once, all written", {{1, "RECV", 6, 0 * ms, 1 * ms}, {1, "RELAY", 6, 6 * ms, 1 * ms}},
       {{1, 12}}},
      // 20 at once, then four a second: 20 + 4 * 9.999.
      {"one kind from one party, a line a millisecond for ten seconds", {{1, "RECV", 10000, 0 * ms, 1 * ms}},
       {{1, 20 + 39}}},
      {"every kind from one party, ten seconds", everyKind, {{1, 20 + 39}}},
      {"a hundred parties flood, a quiet one writes a line a second", manyParties, {{1000, 10}}},
      {"refused relays are only counted", {{1, "RELAY REFUSED", 5000, 0 * ms, 2 * ms, 100, true}}, {{1, 0}}},
      {"after a quiet while the allowance is whole again",
       {{1, "RECV", 100, 0 * ms, 1 * ms}, {1, "RECV", 100, 10000 * ms, 1 * ms}}, {{1, 20 + 20}}},
  };
  for (const Case& c : cases) {
    std::map<std::pair<Party, std::string>, Got> got;
    const auto lines = RunFloods(c.floods, &got);
    std::map<std::pair<Party, std::string>, Got> offered;
    for (const Flood& f : c.floods) {
      offered[{f.party, f.kind}].messages += f.count;
      offered[{f.party, f.kind}].bytes += f.count * f.bytes;
    }
    std::map<Party, std::size_t> written;
    for (const auto& [key, o] : offered) {
      const Got& g = got[key];
      EXPECT_EQ(g.written + g.messages, o.messages) << c.name << ": " << key.second << " of party " << key.first;
      EXPECT_EQ(g.bytes, g.messages * (o.bytes / o.messages)) << c.name << ": bytes counted of " << key.second;
      written[key.first] += g.written;
    }
    for (const auto& [party, n] : c.written) EXPECT_EQ(written[party], n) << c.name << ": party " << party;
    // Lines of each party in each second: its allowance, a line more each
    // quarter second, and a count line for each kind.
    std::map<std::pair<std::string, long>, std::size_t> perSecond;
    for (const auto& [time, line] : lines) {
      const std::size_t code = line.find("code");
      const std::string party = line.substr(code, line.find_first_of(" :", code) - code);
      perSecond[std::make_pair(party, static_cast<long>(time.count() / 1000))]++;
    }
    for (const auto& [key, n] : perSecond) {
      EXPECT_LE(n, LogLimiter::kBurst + LogLimiter::kPerSecond + std::size(kinds)) << c.name << ": " << key.first
                                                                                     << " in second " << key.second;
      if (key.second > 0 && key.second < 10) {
        EXPECT_LE(n, LogLimiter::kPerSecond + 1 + std::size(kinds)) << c.name << ": " << key.first << " in second "
                                                                     << key.second;
      }
    }
  }
}

TEST(LogLimiterTest, CountsNameThePartyAsLastNamedAndAreWrittenWhenItGoes) {
  LogLimiter limiter;
  const LogLimiter::Clock::time_point start{};
  for (std::size_t i = 0; i < LogLimiter::kBurst; ++i) ASSERT_TRUE(limiter.Admit(7, "111111111", "RECV", 5, start));
  EXPECT_FALSE(limiter.Admit(7, "111111111", "RECV", 5, start));
  EXPECT_FALSE(limiter.Admit(7, "222222222", "REREGISTER", 6, start));
  limiter.Count(7, "222222222", "RELAY REFUSED", 100, start);
  EXPECT_EQ(limiter.NextDue(), start + LogLimiter::kWindow);
  EXPECT_TRUE(limiter.TakeDue(start + LogLimiter::kWindow - milliseconds(1)).empty());
  EXPECT_EQ(limiter.Forget(7), (std::vector<std::string>{
                                   "RECV 222222222: 1 messages, 5 bytes in the last second",
                                   "RELAY REFUSED 222222222: 1 messages, 100 bytes in the last second",
                                   "REREGISTER 222222222: 1 messages, 6 bytes in the last second",
                               }));
  EXPECT_FALSE(limiter.NextDue());
  EXPECT_TRUE(limiter.Forget(7).empty());
  // Forgotten: a new allowance.
  EXPECT_TRUE(limiter.Admit(7, "333333333", "RECV", 5, start));
}

}  // namespace
}  // namespace signaling_server
