// Capture of a 1920x1080 rectangle, input injection and a replayed operator
// move with the shape read after it, on a private Xvfb, each beside the bare
// Xlib calls that do the same work (the anchors). The program skips every
// benchmark when no Xvfb can be started.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <functional>
#include <memory>

#include "libs/os-layer/cursor_source.h"
#include "libs/os-layer/input_injector.h"
#include "libs/os-layer/screen_capturer.h"
#include "libs/os-layer/testing/x_request_counter.h"
#include "libs/os-layer/testing/x_test_client.h"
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

// A replayed operator move as the client makes it: the injector posts the
// motion and waits for the server, then the cursor source gives the shape
// under the pointer (what the cursor controller reads after every operator
// mouse message). The pointer goes to and fro within one window (argument
// 0: the shape stays) or between two windows with cursors of their own
// (argument 1: the shape changes with every move). The counters are what
// the server saw per move (RECORD): requests, and replies, each a round trip
// of the client that waited for it. The anchor is a bare XTEST motion with
// the round trip that an injector must wait for.
void MovesWithCounts(benchmark::State& state, const std::function<void(int)>& move) {
  vuri::os::testing::XTestClient windows;
  vuri::os::testing::XRequestCounter counter;
  if (!windows.Open(Server()->name()) || !counter.Open(Server()->name())) return state.SkipWithError("no client");
  counter.Ignore(windows.display());
  if (!windows.OpenCursorWindow(kRootX, 0, 200, 200, {"##", "##"}, 0, 0, 0x000000, 0xffffff) ||
      !windows.OpenCursorWindow(kRootX + 200, 0, 200, 200, {"###", "#.#", "###"}, 1, 1, 0x000000, 0xffffff)) {
    return state.SkipWithError("no cursor windows");
  }
  move(-1);  // the first shape is read before counting
  if (!counter.Take()) return state.SkipWithError("RECORD does not answer");
  int i = 0;
  for (auto _ : state) move(i++);
  const auto counts = counter.Take();
  if (!counts) return state.SkipWithError("RECORD does not answer");
  const double moves = static_cast<double>(state.iterations());
  state.counters["requests_per_move"] = static_cast<double>(counts->requests) / moves;
  state.counters["round_trips_per_move"] = static_cast<double>(counts->replies) / moves;
}

// Global x of the i-th move: within the first window, or alternately in
// each window.
int MoveX(int i, bool across) { return across ? (i % 2 == 0 ? 100 : 300) : 20 + (i & 127); }

void BM_BareMotion(benchmark::State& state) {
  if (!Server()) return state.SkipWithError("no Xvfb");
  Display* display = XOpenDisplay(Server()->name().c_str());
  MovesWithCounts(state, [&](int i) {
    XTestFakeMotionEvent(display, -1, kRootX + MoveX(i, state.range(0) != 0), 100, CurrentTime);
    XSync(display, False);
  });
  XCloseDisplay(display);
}
BENCHMARK(BM_BareMotion)->ArgName("across")->Arg(0)->Arg(1)->Iterations(5000)->UseRealTime();

void BM_ReplayedMove(benchmark::State& state) {
  if (!Server()) return state.SkipWithError("no Xvfb");
  auto injector = vuri::os::CreateInputInjector(Server()->name());
  auto cursor = vuri::os::CreateCursorSource(Server()->name());
  if (!injector || !cursor) return state.SkipWithError("no backends");
  const std::uint32_t widths[] = {2, 3};
  int stale = 0;
  MovesWithCounts(state, [&](int i) {
    const int x = MoveX(i, state.range(0) != 0);
    injector->MoveMouse({x, 100});
    const auto image = cursor->Current();
    stale += !image || image->width != widths[x >= 200];
  });
  if (stale) state.SkipWithError("a shape read after a move was not the one under the pointer");
}
BENCHMARK(BM_ReplayedMove)->ArgName("across")->Arg(0)->Arg(1)->Iterations(5000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
