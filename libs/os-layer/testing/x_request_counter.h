// Counts what an X server's clients ask of it, as the server sees it (the
// RECORD extension): the requests each client sends and the replies it
// waits for, whatever the client's own bookkeeping. A reply is a round trip
// of the client that asked. The counter's own connections, and any other
// that it is told to ignore, are not counted. One thread at a time.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace vuri::os::testing {

class XRequestCounter {
 public:
  struct Counts {
    std::uint64_t requests = 0;
    std::uint64_t replies = 0;
  };

  XRequestCounter() = default;
  ~XRequestCounter();
  XRequestCounter(const XRequestCounter&) = delete;
  XRequestCounter& operator=(const XRequestCounter&) = delete;

  // Starts counting every client of the server `x_display`, present and
  // future; false when the server cannot be reached or lacks RECORD.
  bool Open(const std::string& x_display);
  // Leaves the connection `display` (of the same server) out of the counts.
  void Ignore(Display* display);
  // What was counted since Open or the last Take, once everything that the
  // server handled before this call has been counted: a bounded wait that
  // returns as soon as it has; nullopt when it ran out.
  std::optional<Counts> Take();

 private:
  static void Intercept(XPointer closure, XRecordInterceptData* data);
  // Waits until the server has recorded every mark sent.
  bool Settle();
  // Reads what the server recorded until `done` holds; false when it does
  // not within minutes.
  bool WaitRecorded(const std::function<bool()>& done);

  Display* control_ = nullptr;  // creates the context, sends the marks
  Display* data_ = nullptr;     // receives what the server records
  XRecordContext context_ = 0;
  std::set<XID> ignored_;  // id bases of the connections left out
  XID control_base_ = 0;
  bool started_ = false;
  std::uint64_t marks_sent_ = 0, marks_seen_ = 0;
  Counts counts_;
};

}  // namespace vuri::os::testing
