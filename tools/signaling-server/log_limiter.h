// How many lines the local signaling server's log gives each party: the
// lines a party's messages cause (what it sent, the answers, its relays, its
// joins and watches) are written while the party has lines left of a small
// allowance (kBurst at once, kPerSecond more each second after), and counted
// past it; what was counted is written once a second as one line per kind
// ("<kind> <party>: N messages, M bytes in the last second"). So a flood of
// any kind, from any number of connections, costs the log at most a few
// lines a second for each of them, and a party's set-up (some ten lines at
// once) is written whole. Kinds that are only ever counted (refused relays)
// go by Count.
//
// A party is a connection, known by a number that does not change when it
// registers anew; the counts name it as it was last named. Time is given by
// the caller; used on the server's one I/O thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace signaling_server {

class LogLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  using Party = std::uint64_t;

  // Lines written at once: a client's or an operator's set-up takes about a
  // dozen (registration, profile, TURN server, join, relays, report).
  static constexpr std::size_t kBurst = 20;
  // Lines given back each second after, up to kBurst.
  static constexpr std::size_t kPerSecond = 4;
  // How long counts gather before they are written.
  static constexpr Clock::duration kWindow = std::chrono::seconds(1);

  // Whether a line of `kind` about a message of `bytes` that `party`, named
  // `name`, caused at `now` is to be written; when not, it is counted.
  bool Admit(Party party, const std::string& name, const std::string& kind, std::size_t bytes,
             Clock::time_point now);
  // Counts a line of `kind` without writing it.
  void Count(Party party, const std::string& name, const std::string& kind, std::size_t bytes,
             Clock::time_point now);

  // When counts are next due to be written; nullopt when none are kept.
  std::optional<Clock::time_point> NextDue() const;
  // The lines of the counts due by `now`, which are then forgotten: one per
  // party and kind, parties in the order their counts began.
  std::vector<std::string> TakeDue(Clock::time_point now);
  // The lines of what is counted for `party`, now; the party is forgotten
  // (its connection closed).
  std::vector<std::string> Forget(Party party);

 private:
  struct Tally {
    std::size_t messages = 0;
    std::size_t bytes = 0;
  };
  struct State {
    std::string name;
    std::size_t lines = kBurst;  // left of the allowance
    Clock::time_point refilled;
    std::optional<Clock::time_point> due;
    std::map<std::string, Tally> counts;  // by kind
  };

  State& Find(Party party, const std::string& name, Clock::time_point now);
  std::vector<std::string> Lines(State& state);

  std::map<Party, State> parties_;
  // When each party's counts are due.
  std::set<std::pair<Clock::time_point, Party>> due_;
};

}  // namespace signaling_server
