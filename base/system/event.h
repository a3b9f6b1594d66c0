#pragma once

#include <memory>
#include <vector>

#include "base/export.h"

namespace vuri {

// Manual-reset event whose state is a byte in an anonymous pipe: set while
// the pipe holds data. Derived kinds (the close event of a process) replace
// the wait and keep the rest.
class VURI_EXPORT EventImpl {
 public:
  // Creates the pipe; throws "Unable to create pipe" on failure.
  EventImpl();
  virtual ~EventImpl();
  EventImpl(const EventImpl&) = delete;
  EventImpl& operator=(const EventImpl&) = delete;

  virtual void Signal();
  virtual bool IsSet();
  virtual void Reset();
  // Waits until the event is set or |milliseconds| pass (negative: no
  // limit); true when set. Throws "Waiting for event failed. error: %1%".
  virtual bool Wait(int milliseconds);

 protected:
  int read_fd() const { return read_fd_; }
  int write_fd() const { return write_fd_; }
  // Whether the pipe holds a byte within |milliseconds| (negative: no limit).
  bool PollPipe(int milliseconds);

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

// Handle of an event; copies are handles of the same event. Any thread may
// signal, reset or wait.
class VURI_EXPORT Event {
 public:
  Event();
  explicit Event(std::shared_ptr<EventImpl> impl);
  Event(const Event& other);
  Event& operator=(const Event& other);
  ~Event();

  void Signal();
  bool IsSet() const;
  void Reset();
  // True when the event is set within |milliseconds| (negative: no limit).
  // Waiting does not clear the event.
  bool Wait(int milliseconds) const;

  // Polls the events in passes (25 ms each, 100 ms pause between passes) and
  // returns the position of the first set one, or events.end() once
  // |milliseconds| passed (negative: never gives up).
  static std::vector<Event>::const_iterator WaitForAny(const std::vector<Event>& events,
                                                       int milliseconds);
  // Waits for each event in turn, each with the whole |milliseconds|; false
  // when one is not set or the total time exceeded |milliseconds|. An empty
  // list gives true.
  static bool WaitForAll(const std::vector<Event>& events, int milliseconds);

 private:
  std::shared_ptr<EventImpl> impl_;
};

}  // namespace vuri
