// Session change events: the three process-wide callbacks through which a
// platform implementation would report that the user's session changed, and
// the wrapper SessionEvents that would start it. This platform has no
// implementation: constructing SessionEvents logs that, Start does nothing
// and the callbacks are never called. The callbacks are assigned before
// Start by the thread that owns the SessionEvents.
#pragma once

#include <functional>
#include <memory>

#include "libs/platform-utils/logger_unit.h"

class ISessionEvents : public virtual LoggerUnit {
 public:
  ISessionEvents() : LoggerUnit(nullptr, nullptr) {}
  ~ISessionEvents() override = default;
  // `window` is the native handle of the client's window.
  virtual void Start(void* window) = 0;
};

class SessionEvents : public ISessionEvents {
 public:
  static std::function<void()> OnVirtualDesktopChange;
  static std::function<void(bool)> OnSessionStateChange;
  static std::function<void(bool)> OnElevatedWindowFocused;

  // Logs WARNING "SessionEvents is not supported on this OS".
  SessionEvents(LoggerUnit* parent, const char* name);
  ~SessionEvents() override;

  // Forwards to the implementation; without one does nothing.
  void Start(void* window) override;
  // Connects an implementation to the reporting functions; inert here.
  void SubscribeToEvents();

  // For a platform implementation: call the callback when it is set.
  static void ReportSessionStateChange(bool state);
  static void ReportVirtualDesktopChange();

 private:
  std::unique_ptr<ISessionEvents> impl_;
};
