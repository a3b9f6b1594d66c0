#include "base/system/quick_exit.h"

#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>

#include <boost/thread/thread.hpp>

namespace vuri {
namespace {

std::atomic<bool> g_in_progress{false};

struct Callbacks {
  std::recursive_mutex lock;
  std::deque<void (*)()> list;
};

// Created on first use, whichever static initialiser comes first; never freed.
Callbacks& GetCallbacks() {
  static Callbacks* callbacks = new Callbacks;
  return *callbacks;
}

}  // namespace

void OnQuickExit(void (*fn)()) {
  Callbacks& callbacks = GetCallbacks();
  std::lock_guard<std::recursive_mutex> guard(callbacks.lock);
  // A callback registering another one while the run walks the list: the
  // registration is ignored, so nothing runs twice and the walk stays valid.
  if (g_in_progress.load()) return;
  callbacks.list.push_back(fn);
}

bool IsQuickExitInProgress() { return g_in_progress.load(); }

RegQuickExitCallback::RegQuickExitCallback(void (*fn)()) { OnQuickExit(fn); }

}  // namespace vuri

extern "C" void QuickExit(int status) {
  boost::this_thread::disable_interruption no_interruption;
  vuri::g_in_progress.exchange(true);
  vuri::Callbacks& callbacks = vuri::GetCallbacks();
  // Other threads' registrations and a second QuickExit wait here for ever.
  callbacks.lock.lock();
  for (void (*fn)() : callbacks.list) {
    try {
      if (fn) fn();
    } catch (...) {
    }
  }
  ::_exit(status);
}
