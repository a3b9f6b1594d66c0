// Capture of a 1920x1080 rectangle and input injection on a private Xvfb,
// each beside the bare Xlib calls that do the same work (the anchors). The
// program skips every benchmark when no Xvfb can be started.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <memory>

#include "libs/os-layer/input_injector.h"
#include "libs/os-layer/screen_capturer.h"
#include "libs/os-layer/testing/xvfb_server.h"

namespace {

using vuri::os::testing::XvfbServer;

// One server for the whole run, stopped when the program ends.
XvfbServer* Server() {
  static XvfbServer server;
  static const bool started = server.Start();
  return started ? &server : nullptr;
}

// The global rectangle of the primary monitor's 1080p top part.
constexpr vuri::os::Rect kRect{0, 0, 1920, 1080};
constexpr int kRootX = 1920;  // the primary monitor's root x

void BM_BareXShmGetImage(benchmark::State& state) {
  if (!Server()) return state.SkipWithError("no Xvfb");
  Display* display = XOpenDisplay(Server()->name().c_str());
  const int screen = DefaultScreen(display);
  XShmSegmentInfo info{};
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                  nullptr, &info, kRect.width, kRect.height);
  info.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
  info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
  XShmAttach(display, &info);
  XSync(display, False);
  shmctl(info.shmid, IPC_RMID, nullptr);
  for (auto _ : state) {
    XShmGetImage(display, DefaultRootWindow(display), image, kRootX, 0, AllPlanes);
    benchmark::DoNotOptimize(image->data[0]);
  }
  XShmDetach(display, &info);
  shmdt(info.shmaddr);
  image->data = nullptr;
  XDestroyImage(image);
  XCloseDisplay(display);
  state.SetBytesProcessed(state.iterations() * kRect.width * kRect.height * 4);
}
BENCHMARK(BM_BareXShmGetImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Capture(benchmark::State& state) {
  if (!Server()) return state.SkipWithError("no Xvfb");
  auto capturer = vuri::os::CreateScreenCapturer(Server()->name());
  vuri::os::CapturedImage image;
  for (auto _ : state) {
    if (!capturer->Capture(kRect, image)) return state.SkipWithError("capture failed");
    benchmark::DoNotOptimize(image.data[0]);
  }
  state.SetBytesProcessed(state.iterations() * kRect.width * kRect.height * 4);
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMillisecond)->UseRealTime();

// Input: a motion and a key stroke per iteration, each event sent and
// waited for until the server has handled it (a round trip), as an injector
// must so that what is read from the desktop next already reflects it.
void BM_BareXTest(benchmark::State& state) {
  if (!Server()) return state.SkipWithError("no Xvfb");
  Display* display = XOpenDisplay(Server()->name().c_str());
  const KeyCode code = XKeysymToKeycode(display, 'a');
  int i = 0;
  for (auto _ : state) {
    XTestFakeMotionEvent(display, -1, kRootX + (i & 255), 100, CurrentTime);
    XSync(display, False);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XSync(display, False);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    ++i;
  }
  XCloseDisplay(display);
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_BareXTest)->UseRealTime();

void BM_Inject(benchmark::State& state) {
  if (!Server()) return state.SkipWithError("no Xvfb");
  auto injector = vuri::os::CreateInputInjector(Server()->name());
  int i = 0;
  for (auto _ : state) {
    injector->MoveMouse({i & 255, 100});
    injector->Key(0, true);
    injector->Key(0, false);
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_Inject)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
