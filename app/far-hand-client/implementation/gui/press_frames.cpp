#include "app/far-hand-client/implementation/gui/press_frames.h"

#include <algorithm>
#include <utility>

namespace vuri {
namespace farhand {

void PressFrames::Add(const Event& event) {
  if (event.kind == Event::kButton) {
    if (event.button < 0 || event.button >= kButtons) return;
    // Made up by the toolkit or sent by another program: the server still
    // holds the button for the person, whose own release is still to come;
    // another program's press does not end the person's either.
    if (event.foreign && (!event.down || added_[event.button])) return;
    // The release of the press before went to another client.
    if (event.down && added_[event.button]) AddLost(event.button);
    added_[event.button] = event.down;
  }
  waiting_.push_back(event);
  while (waiting_.size() > kKeptWaiting) DropFront();
}

void PressFrames::AddLost(int button) {
  Event lost;
  lost.button = button;
  lost.lost = true;
  added_[button] = false;
  waiting_.push_back(lost);
}

void PressFrames::Settle(const bool up[kButtons]) {
  for (int b = 0; b < kButtons; ++b) {
    if (up[b] && added_[b]) AddLost(b);
  }
  while (waiting_.size() > kKeptWaiting) DropFront();
}

void PressFrames::DropFront() {
  const Event& front = waiting_.front();
  if (front.kind == Event::kButton) {
    // Dropped, but the buttons stay as the events left them.
    held_[front.button] = front.down;
  } else if (front.kind == Event::kKey && !front.down) {
    const auto same = [&front](const Event& e) { return e.key == front.key && e.scancode == front.scancode; };
    if (std::none_of(droppedReleases_.begin(), droppedReleases_.end(), same)) droppedReleases_.push_back(front);
  }
  waiting_.pop_front();
}

void PressFrames::Forget(const void* window, const void* replacement) {
  std::deque<Event> kept;
  for (Event& event : waiting_) {
    if (event.window != window) {
      kept.push_back(event);
    } else if (event.kind == Event::kButton) {
      held_[event.button] = event.down;
    } else {
      event.window = replacement;
      kept.push_back(event);
    }
  }
  waiting_.swap(kept);
  for (Event& event : droppedReleases_) {
    if (event.window == window) event.window = replacement;
  }
}

PressFrames::Frame PressFrames::Take() {
  Frame frame;
  frame.keys.swap(droppedReleases_);
  bool pressed[kButtons] = {};
  bool buttons = false;               // button events handed in this frame
  bool keys = !frame.keys.empty();    // keys or characters handed in this frame
  while (!waiting_.empty()) {
    const Event& event = waiting_.front();
    if (event.kind != Event::kButton) {
      // A key after a press waits until the press's click has acted.
      if (buttons) break;
      keys = true;
      frame.keys.push_back(event);
      waiting_.pop_front();
      continue;
    }
    // A key before a press acts before it.
    if (keys) break;
    if (event.down && (frame.hasPress || lastDown_[event.button])) break;
    // A click acts in the frame of its release, where the release happened.
    if (!event.down && pressed[event.button]) break;
    buttons = true;
    if (event.down) {
      frame.hasPress = true;
      frame.press = event;
      pressed[event.button] = true;
      held_[event.button] = true;
    } else {
      held_[event.button] = false;
      frame.releases.push_back(event);
    }
    waiting_.pop_front();
  }
  for (int b = 0; b < kButtons; ++b) {
    frame.down[b] = pressed[b] || held_[b];
    frame.held[b] = held_[b];
    lastDown_[b] = frame.down[b];
  }
  if (frame.hasPress) {
    frame.hasPlace = true;
    frame.x = frame.press.x;
    frame.y = frame.press.y;
  } else if (!frame.releases.empty()) {
    frame.hasPlace = true;
    frame.nowhere = frame.releases.back().lost;
    frame.x = frame.releases.back().x;
    frame.y = frame.releases.back().y;
  }
  frame.more = !waiting_.empty();
  return frame;
}

void PressFrames::NoteRawPress(unsigned long time, std::vector<Sight> sights, bool down) {
  raw_.push_back(RawPress{time, down, std::move(sights)});
  while (raw_.size() > kKeptRawPresses) raw_.pop_front();
}

const PressFrames::RawPress* PressFrames::FindRaw(unsigned long time, bool down) const {
  // The latest with that stamp: two presses in the same millisecond are told
  // apart by nothing else, and the later one saw more change.
  for (auto raw = raw_.rbegin(); raw != raw_.rend(); ++raw) {
    if (raw->time == time && raw->down == down) return &*raw;
  }
  return nullptr;
}

bool PressFrames::HasRawPress(unsigned long time, bool down) const { return FindRaw(time, down) != nullptr; }

WindowMoments PressFrames::At(unsigned long time, const void* window) const {
  WindowMoments moments;
  const RawPress* raw = FindRaw(time, true);
  if (!raw) return moments;
  for (const Sight& sight : raw->sights) {
    if (sight.window != window) continue;
    moments.atPressKnown = true;
    moments.viewableAtPress = sight.viewable;
    moments.seenAtPressAt = sight.seenAt;
  }
  return moments;
}

bool PressFrames::PlaceAt(unsigned long time, bool down, const void* window, int& x, int& y) const {
  const RawPress* raw = FindRaw(time, down);
  if (!raw) return false;
  for (const Sight& sight : raw->sights) {
    if (sight.window != window || !sight.placed) continue;
    x = sight.x;
    y = sight.y;
    return true;
  }
  return false;
}

}  // namespace farhand
}  // namespace vuri
