#include "libs/os-layer/testing/x_request_counter.h"

#include <X11/Xproto.h>
#include <poll.h>

#include <chrono>
#include <functional>

namespace vuri::os::testing {
namespace {

// The resource-id base that the server gives the connection, which RECORD
// names the client by.
XID IdBase(Display* display) { return XAllocID(display) & XRecordIdBaseMask(display); }

}  // namespace

XRequestCounter::~XRequestCounter() {
  if (context_) {
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
  }
  if (data_) XCloseDisplay(data_);
  if (context_) XRecordFreeContext(control_, context_);
  if (control_) XCloseDisplay(control_);
}

bool XRequestCounter::Open(const std::string& x_display) {
  control_ = XOpenDisplay(x_display.c_str());
  data_ = XOpenDisplay(x_display.c_str());
  if (!control_ || !data_) return false;
  int major = 0, minor = 0;
  if (!XRecordQueryVersion(control_, &major, &minor)) return false;
  control_base_ = IdBase(control_);
  ignored_.insert(control_base_);
  ignored_.insert(IdBase(data_));

  XRecordRange* range = XRecordAllocRange();
  if (!range) return false;
  range->core_requests = {1, 127};
  range->core_replies = {1, 127};
  range->ext_requests.ext_major = {128, 255};
  range->ext_requests.ext_minor = {0, 0xffff};
  range->ext_replies = range->ext_requests;
  XRecordClientSpec clients = XRecordAllClients;
  context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
  XFree(range);
  if (!context_) return false;
  XSync(control_, False);
  if (!XRecordEnableContextAsync(data_, context_, &XRequestCounter::Intercept, reinterpret_cast<XPointer>(this)))
    return false;
  // Marks count only once the server records.
  return WaitRecorded([this] { return started_; }) && Settle();
}

void XRequestCounter::Ignore(Display* display) { ignored_.insert(IdBase(display)); }

std::optional<XRequestCounter::Counts> XRequestCounter::Take() {
  if (!Settle()) return std::nullopt;
  Counts counts = counts_;
  counts_ = Counts();
  return counts;
}

bool XRequestCounter::Settle() {
  // A request of the control connection is a mark: the server records what
  // it handles in order, so once the mark is seen, so is everything before.
  // (XSync sends one, and waits until the server has handled it.)
  ++marks_sent_;
  XSync(control_, False);
  return WaitRecorded([this] { return marks_seen_ >= marks_sent_; });
}

bool XRequestCounter::WaitRecorded(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (;;) {
    XRecordProcessReplies(data_);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd fd{ConnectionNumber(data_), POLLIN, 0};
    poll(&fd, 1, 100);
  }
}

void XRequestCounter::Intercept(XPointer closure, XRecordInterceptData* data) {
  auto* self = reinterpret_cast<XRequestCounter*>(closure);
  const bool ours = self->ignored_.count(data->id_base) != 0;
  switch (data->category) {
    case XRecordStartOfData:
      self->started_ = true;
      break;
    case XRecordFromClient:
      if (data->id_base == self->control_base_) {
        ++self->marks_seen_;
      } else if (!ours) {
        ++self->counts_.requests;
      }
      break;
    case XRecordFromServer:
      if (!ours && data->data_len > 0 && data->data[0] == X_Reply) ++self->counts_.replies;
      break;
    default:
      break;
  }
  XRecordFreeData(data);
}

}  // namespace vuri::os::testing
