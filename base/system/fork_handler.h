#pragma once

// vuri::ForkHandler: base of objects that must act around fork (stop their
// threads before, restart them after, rebuild state in the child). Every live
// instance is registered process-wide; handlers installed once with
// pthread_atfork call the matching hook of every instance, in registration
// order. A hook must not construct or destroy a ForkHandler.

#include "base/export.h"

namespace vuri {

class VURI_EXPORT ForkHandler {
 public:
  ForkHandler();
  virtual ~ForkHandler();
  ForkHandler(const ForkHandler&) = delete;
  ForkHandler& operator=(const ForkHandler&) = delete;

  virtual void BeforeFork() {}
  virtual void AfterForkInParent() {}
  virtual void AfterForkInChild() {}
};

// Switches the fork notifications off for the rest of the process's life.
VURI_EXPORT void DisableForkHandlers();

// While one lives, forks made by the thread that made it call no hook; the
// other threads' forks are not affected. For a vfork, which calls none, in
// builds whose tools turn it into a fork: that child only execs.
class VURI_EXPORT ScopedNoForkHooks {
 public:
  ScopedNoForkHooks();
  ~ScopedNoForkHooks();
  ScopedNoForkHooks(const ScopedNoForkHooks&) = delete;
  ScopedNoForkHooks& operator=(const ScopedNoForkHooks&) = delete;
};

}  // namespace vuri
