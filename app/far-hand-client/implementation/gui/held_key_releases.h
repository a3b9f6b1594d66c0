#pragma once

// Key releases held back for a frame, so that every key a frame's batch of
// events pressed is seen down by the interface.
//
// A key pressed since the last frame must be seen down by the next one (a
// quick tap, keys a program sends), and so must the modifiers held for it
// (Shift pressed earlier and let go right after Tab): a release after a
// press in the same batch waits for the frame after the next, and the
// releases after it wait with it, in order. A release is never dropped: a
// release whose window went away in the meantime is delivered for another
// window, or the key would stay down for the interface.
//
// Main thread only.

#include <vector>

namespace vuri {
namespace farhand {

class HeldKeyReleases {
 public:
  struct Release {
    void* window;
    int key, scancode, mods;
  };

  // A press of the batch being read: releases after it are held.
  void NotePress() { anyPress_ = true; }
  // Whether the release of `key` in `window` is held back (it is then kept
  // and delivered later by TakeDue); false: deliver it now.
  bool Hold(void* window, int key, int scancode, int mods);
  // At the start of a frame: the releases due now, in order; those held in
  // the batch just read become due in the next frame.
  std::vector<Release> TakeDue();
  // Whether releases wait for the next frame (one must then be asked for).
  bool Waiting() const { return !due_.empty(); }
  // `window` goes away: its releases are delivered for `replacement`.
  void Retarget(void* window, void* replacement);

 private:
  bool anyPress_ = false;
  std::vector<Release> later_;  // held in the batch being read
  std::vector<Release> due_;    // delivered at the start of the next frame
};

}  // namespace farhand
}  // namespace vuri
