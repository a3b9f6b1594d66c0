// Prints every request that the X server's clients send, and every reply
// the server sends them, one line each, as the RECORD extension reports them:
//   extension <name> <major>    (first: RECORD, RANDR, MIT-SHM; 0 when absent)
//   request <client> <major> <minor>
//   reply <client>
// <client> is the client's resource base; <minor> is 0 for core requests.
// Only clients connected before it started are recorded (not the ones that
// drive the test meanwhile); its own requests after that are RECORD's.
// "ready" is printed once recording runs; it stops at the end of its
// standard input.
//
// Usage: x_record_requests (with $DISPLAY set)

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

namespace {

void OnData(XPointer, XRecordInterceptData* data) {
  if (data->category == XRecordFromClient && data->data_len > 0) {
    const unsigned char* bytes = data->data;
    std::printf("request %lx %u %u\n", static_cast<unsigned long>(data->id_base), bytes[0],
                bytes[0] >= 128 ? bytes[1] : 0u);
  } else if (data->category == XRecordFromServer && data->data_len > 0 && data->data[0] == X_Reply) {
    std::printf("reply %lx\n", static_cast<unsigned long>(data->id_base));
  }
  std::fflush(stdout);
  XRecordFreeData(data);
}

}  // namespace

int main() {
  Display* control = XOpenDisplay(nullptr);
  Display* recording = XOpenDisplay(nullptr);
  int major = 0, minor = 0;
  if (!control || !recording || !XRecordQueryVersion(control, &major, &minor)) {
    std::fprintf(stderr, "x_record_requests: no X server with the RECORD extension\n");
    return 2;
  }
  for (const char* name : {"RECORD", "RANDR", "MIT-SHM"}) {
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(control, name, &opcode, &event, &error)) opcode = 0;
    std::printf("extension %s %d\n", name, opcode);
  }
  XRecordRange* range = XRecordAllocRange();
  // Every core and extension opcode, for requests and for replies alike.
  const auto everything = [](XRecordRange8& core, XRecordExtRange& ext) {
    core.first = 1;
    core.last = 127;
    ext.ext_major.first = 128;
    ext.ext_major.last = 255;
    ext.ext_minor.first = 0;
    ext.ext_minor.last = 255;
  };
  everything(range->core_requests, range->ext_requests);
  everything(range->core_replies, range->ext_replies);
  XRecordClientSpec clients = XRecordCurrentClients;
  XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
  XFree(range);
  if (!context) return 2;
  // A request with a reply, so that the context exists before it is enabled
  // on the other connection (a RECORD request: a core one would be recorded).
  XRecordQueryVersion(control, &major, &minor);
  if (!XRecordEnableContextAsync(recording, context, &OnData, nullptr)) return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  pollfd fds[2] = {{ConnectionNumber(recording), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    XRecordProcessReplies(recording);
    if (poll(fds, 2, -1) < 0) break;
    if (fds[1].revents) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    }
  }
  XRecordDisableContext(control, context);
  XRecordFreeContext(control, context);
  XCloseDisplay(control);
  return 0;
}
