#include "tools/signaling-server/log_limiter.h"

#include <algorithm>

namespace signaling_server {
namespace {

// The time that gives back one line.
constexpr LogLimiter::Clock::duration kOneLine = LogLimiter::Clock::duration(std::chrono::seconds(1)) / LogLimiter::kPerSecond;

}  // namespace

bool LogLimiter::Admit(Party party, const std::string& name, const std::string& kind, std::size_t bytes,
                       Clock::time_point now) {
  State& state = Find(party, name, now);
  if (state.lines > 0) {
    --state.lines;
    return true;
  }
  Count(party, name, kind, bytes, now);
  return false;
}

void LogLimiter::Count(Party party, const std::string& name, const std::string& kind, std::size_t bytes,
                       Clock::time_point now) {
  State& state = Find(party, name, now);
  Tally& count = state.counts[kind];
  count.messages += 1;
  count.bytes += bytes;
  if (!state.due) {
    state.due = now + kWindow;
    due_.emplace(*state.due, party);
  }
}

std::optional<LogLimiter::Clock::time_point> LogLimiter::NextDue() const {
  if (due_.empty()) return std::nullopt;
  return due_.begin()->first;
}

std::vector<std::string> LogLimiter::TakeDue(Clock::time_point now) {
  std::vector<std::string> lines;
  while (!due_.empty() && due_.begin()->first <= now) {
    const Party party = due_.begin()->second;
    due_.erase(due_.begin());
    for (std::string& line : Lines(parties_.at(party))) lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> LogLimiter::Forget(Party party) {
  const auto found = parties_.find(party);
  if (found == parties_.end()) return {};
  if (found->second.due) due_.erase({*found->second.due, party});
  std::vector<std::string> lines = Lines(found->second);
  parties_.erase(found);
  return lines;
}

LogLimiter::State& LogLimiter::Find(Party party, const std::string& name, Clock::time_point now) {
  auto [found, added] = parties_.try_emplace(party);
  State& state = found->second;
  state.name = name;
  if (added) {
    state.refilled = now;
  } else if (now > state.refilled) {
    const auto gained = (now - state.refilled) / kOneLine;
    state.lines = std::min(kBurst, state.lines + static_cast<std::size_t>(gained));
    state.refilled = state.lines == kBurst ? now : state.refilled + gained * kOneLine;
  }
  return state;
}

std::vector<std::string> LogLimiter::Lines(State& state) {
  std::vector<std::string> lines;
  for (const auto& [kind, count] : state.counts) {
    lines.push_back(kind + " " + state.name + ": " + std::to_string(count.messages) + " messages, " +
                    std::to_string(count.bytes) + " bytes in the last second");
  }
  state.counts.clear();
  state.due.reset();
  return lines;
}

}  // namespace signaling_server
