#include "app/far-hand-client/implementation/gui/input_moments.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace vuri {
namespace farhand {

double InputNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void InputClock::NoteStamp(double sentAt, unsigned long serverTime) {
  // The new lead less the one in use: negative when the new one is tighter.
  const bool tighter = known_ && ServerTimeDiff(serverTime, serverTime_) / 1000.0 - (sentAt - sentAt_) < 0.0;
  if (!known_ || tighter || sentAt - sentAt_ > kTrustFor) {
    known_ = true;
    sentAt_ = sentAt;
    serverTime_ = serverTime;
  }
}

double InputClock::Earliest(unsigned long serverTime) const {
  return sentAt_ + ServerTimeDiff(serverTime, serverTime_) / 1000.0 - 0.001;
}

void KeyMoments::Note(unsigned long serverTime, int key, bool down) {
  events_.push_back(Event{serverTime, key, down});
  if (events_.size() > kKept) events_.pop_front();
}

bool KeyMoments::ActivityBefore(unsigned long serverTime, unsigned long& at) const {
  bool found = false;
  std::vector<int> keys;  // keys whose last event before the moment was passed
  for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
    if (ServerTimeDiff(serverTime, it->time) <= 0) continue;
    if (std::find(keys.begin(), keys.end(), it->key) != keys.end()) continue;
    keys.push_back(it->key);
    // The key's last event before the moment: a press (or a repeat) holds it down then.
    if (it->down) {
      at = serverTime;
      return true;
    }
    if (!found) {
      found = true;
      at = it->time;
    }
  }
  return found;
}

}  // namespace farhand
}  // namespace vuri
