#include "app/far-hand-client/implementation/gui/press_frames.h"

#include <utility>

namespace vuri {
namespace farhand {

void PressFrames::Add(const Event& event) {
  if (event.button < 0 || event.button >= kButtons) return;
  waiting_.push_back(event);
  while (waiting_.size() > kKeptWaiting) DropFront();
}

void PressFrames::DropFront() {
  // Dropped, but the buttons stay as the events left them.
  held_[waiting_.front().button] = waiting_.front().down;
  waiting_.pop_front();
}

void PressFrames::Forget(const void* window) {
  std::deque<Event> kept;
  for (const Event& event : waiting_) {
    if (event.window == window) {
      held_[event.button] = event.down;
    } else {
      kept.push_back(event);
    }
  }
  waiting_.swap(kept);
}

PressFrames::Frame PressFrames::Take() {
  Frame frame;
  bool pressed[kButtons] = {};
  while (!waiting_.empty()) {
    const Event& event = waiting_.front();
    if (event.down && (frame.hasPress || lastDown_[event.button])) break;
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
    frame.x = frame.releases.back().x;
    frame.y = frame.releases.back().y;
  }
  frame.more = !waiting_.empty();
  return frame;
}

void PressFrames::NoteRawPress(unsigned long time, std::vector<Sight> sights) {
  raw_.push_back(RawPress{time, std::move(sights)});
  while (raw_.size() > kKeptRawPresses) raw_.pop_front();
}

bool PressFrames::HasRawPress(unsigned long time) const {
  for (const RawPress& raw : raw_) {
    if (raw.time == time) return true;
  }
  return false;
}

WindowMoments PressFrames::At(unsigned long time, const void* window) const {
  WindowMoments moments;
  // The latest press with that stamp: two presses in the same millisecond
  // are told apart by nothing else, and the later one saw more change.
  for (auto raw = raw_.rbegin(); raw != raw_.rend(); ++raw) {
    if (raw->time != time) continue;
    for (const Sight& sight : raw->sights) {
      if (sight.window != window) continue;
      moments.atPressKnown = true;
      moments.viewableAtPress = sight.viewable;
      moments.seenAtPressAt = sight.seenAt;
    }
    break;
  }
  return moments;
}

}  // namespace farhand
}  // namespace vuri
