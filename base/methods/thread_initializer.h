#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "base/export.h"

namespace vuri {

// The registry of per-thread initialisers. Components register pairs of
// factories: the initialiser factory runs on the thread that prepares a new
// thread and returns an action to run at the start of the new thread; the
// de-initialiser factory likewise returns an action for the thread's end.
// A thread starter asks Callbacks() before it starts a thread and runs the
// returned actions first thing in that thread, and runs the actions of
// DeinitCallbacks() as the thread ends.
//
// All operations may be called from any thread.
class VURI_EXPORT ThreadInitializer {
 public:
  using Action = std::function<void()>;
  using ActionFactory = std::function<Action()>;

  // A static registration object: keeps its own copies of both factories and
  // registers them for as long as it lives.
  class VURI_EXPORT Registrator {
   public:
    Registrator(ActionFactory init, ActionFactory deinit);
    ~Registrator();
    Registrator(const Registrator&) = delete;
    Registrator& operator=(const Registrator&) = delete;

   private:
    ActionFactory init_;
    ActionFactory deinit_;
  };

  // The registry, created on first use and destroyed at exit.
  static ThreadInitializer& Instance();

  ThreadInitializer(const ThreadInitializer&) = delete;
  ThreadInitializer& operator=(const ThreadInitializer&) = delete;

  // Records the addresses of the two factory objects (not copies), each in its
  // own list in registration order; an empty factory is skipped. The factory
  // objects must stay alive while the registry uses them.
  void AddFunc(const ActionFactory& init, const ActionFactory& deinit);

  // Calls every registered initialiser (de-initialiser) factory in
  // registration order and returns the non-empty actions they produce.
  std::vector<Action> Callbacks() const;
  std::vector<Action> DeinitCallbacks() const;

 private:
  ThreadInitializer() = default;

  // Forgets the two factory objects (used by Registrator's destructor).
  void RemoveFunc(const ActionFactory* init, const ActionFactory* deinit);

  static std::vector<Action> Produce(std::vector<const ActionFactory*> factories);

  mutable std::mutex mutex_;
  std::vector<const ActionFactory*> inits_;
  std::vector<const ActionFactory*> deinits_;
};

}  // namespace vuri
