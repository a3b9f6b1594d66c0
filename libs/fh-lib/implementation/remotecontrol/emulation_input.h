#pragma once

// Input emulation: the operator's mouse and keyboard actions replayed on the
// desktop.
//
// EmulationInput is what the emulation input controller calls, on the logic
// thread. EmulationInputBase keeps a table of 256 key states (nothing writes
// it on this platform) and releases its held keys in ascending order.
// EmulationInputApple posts through the platform layer's InputInjector:
// mouse and wheel events at once on the calling thread, key events later on
// the main thread, in their own order, through the main dispatch queue.
//
// Double clicks: X programs count a press as the second click of a double
// click when it follows the previous press within their interval and at about
// the same spot. A left press that comes less than 250 ms after the previous
// left-button event is the second click of a double click; when the
// operator's pointer is within a few pixels of the previous left press, the
// press and its release are posted on that spot, so that the program sees one
// spot even when the operator's coordinates slipped by a pixel or two.
//
// Each emulator keeps its own liveness: its queued key tasks share its
// injector and state, so the key releases asked for just before the last
// owner lets go still reach the desktop, and destroying one emulator never
// makes another one inert.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "libs/fh-lib/implementation/messages/screen_records.h"
#include "libs/fh-lib/implementation/remotecontrol/steady_clock.h"
#include "libs/os-layer/input_injector.h"

namespace vuri {
namespace farhand {
namespace remotecontrol {

class EmulationInput {
 public:
  virtual ~EmulationInput() = default;
  // False when nothing could be posted.
  virtual bool EmulationMouseInput(const MouseState& state) = 0;
  // True when the key is known and its event was queued; false for a key
  // without a native counterpart (warned) or an inert emulator.
  virtual bool EmulationKeyboardInput(const KeyboardButtonState& state) = 0;
  virtual bool EmulationAllUpKeyboardInput() = 0;
};

class EmulationInputBase : public EmulationInput {
 public:
  // Releases every key of the table that is held, in ascending key code;
  // a failed release is logged and the walk goes on. False when an
  // exception ended the walk.
  bool EmulationAllUpKeyboardInput() override;

 protected:
  void SetKeyState(std::uint8_t key, bool pressed) { mKeyTable[key] = pressed ? 1 : 0; }
  // Throws std::out_of_range for a code outside the table.
  bool KeyState(std::size_t key) const { return mKeyTable.at(key) != 0; }

 private:
  std::array<std::uint8_t, 256> mKeyTable{};
};

// Puts a task on the main thread's queue; false when the queue takes no more.
using MainThreadPoster = std::function<bool(std::function<void()>)>;

class EmulationInputApple final : public EmulationInputBase {
 public:
  // `injector` null: the emulator is inert (logged). `post` empty: the
  // process's main dispatch queue. `clock` times the double clicks and must
  // outlive the emulator.
  explicit EmulationInputApple(std::unique_ptr<os::InputInjector> injector, MainThreadPoster post = {},
                               SteadyClock& clock = RealSteadyClock());
  ~EmulationInputApple() override;

  bool EmulationMouseInput(const MouseState& state) override;
  bool EmulationKeyboardInput(const KeyboardButtonState& state) override;
  // The controller releases the operator's keys itself: nothing to do.
  bool EmulationAllUpKeyboardInput() override { return true; }

  // Event flag bits kept from the modifier keys.
  static constexpr std::uint64_t kFlagCapsLock = 0x10000;
  static constexpr std::uint64_t kFlagShift = 0x20000;
  static constexpr std::uint64_t kFlagControl = 0x40000;
  static constexpr std::uint64_t kFlagOption = 0x80000;
  static constexpr std::uint64_t kFlagCommand = 0x100000;

  // What the key tasks share with the emulator; the tasks run on the main
  // thread, the mouse calls on the logic thread, so the injector is used
  // under the mutex.
  struct Shared {
    std::mutex mutex;
    std::unique_ptr<os::InputInjector> injector;
    std::map<std::uint16_t, bool> modifiers;  // main thread only
    std::atomic<std::uint64_t> flags{0};
    std::optional<os::Point> position;        // where the pointer was sent last
  };

  // The event flags as the key tasks left them.
  std::uint64_t CurrentFlags() const { return mShared->flags; }

 private:
  // The double-click rule of a left-button event of `kind` at `at`; gives
  // the spot to post it on.
  os::Point DoubleClickRule(MouseButton kind, bool pressed, os::Point at);

  std::shared_ptr<Shared> mShared;
  MainThreadPoster mPost;
  SteadyClock& mClock;
  // Logic thread only.
  bool mDoubleClickPending = false;
  std::optional<SteadyClock::TimePoint> mLastLeftEvent;
  std::optional<os::Point> mLastLeftPress;
};

// The key task of one key press or release, on the main thread.
void RunKeyTask(EmulationInputApple::Shared& shared, std::uint16_t native_key, bool pressed);

}  // namespace remotecontrol
}  // namespace farhand
}  // namespace vuri
