#include "app/far-hand-client/implementation/gui/platform_windows.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl2.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <unordered_map>

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include "app/far-hand-client/implementation/gui/window_cover_x11.h"
#include "app/far-hand-client/implementation/gui/window_facts.h"
#include "app/far-hand-client/implementation/gui/window_focus_x11.h"
#include "app/far-hand-client/implementation/gui/window_place.h"
#include "app/far-hand-client/implementation/gui/window_presence_x11.h"
#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/os-layer/x11_connection.h"

namespace vuri {
namespace farhand {

struct PlatformWindows::Entry {
  std::uint32_t id = 0;
  GLFWwindow* window = nullptr;
  bool used = false;     // asked for in this frame
  bool shown = false;    // shown by Show and not hidden since
  bool reassert = false;  // give the rectangle again after the window was mapped
  bool tooltip = false;   // a tooltip's window: shown without the focus
  bool showPending = false;  // Show asked in this frame; done after it
  // Where the server says it stands and what it was asked; where the
  // interface window was put to follow it.
  WindowPlace place;
  unsigned long focusBefore = 0;  // the X window that had the focus when it was shown
  std::string title;      // the name the window system knows it by
  GLFWwindow* owner = nullptr;  // the window it is transient for
  // Who opened it when it was last shown; the next show takes it.
  FocusPolicy::Opener opener = FocusPolicy::Opener::kClient;
  bool takesInput = true;  // mapped as a window that takes input (see FocusPolicy)
  bool keyboardPending = false;  // a press its guard took: it takes the keyboard once the buttons are up
  bool focusAsked = false;  // the window was given the focus after such a press; no focus change seen since
  // When it was last shown (InputNow), and whether the window manager was
  // asked since to raise it from under the window it asks about.
  double shownAt = 0.0;
  bool raiseAsked = false;
  // A synthetic ConfigureNotify came for it: its size is asked of the server
  // at the end of the batch.
  bool sizeUnknown = false;
  void ResetInput(bool takes) { takesInput = takes; keyboardPending = false; focusAsked = false; }
  // Kept from the events of our own connection (see TakeWindowEvents); its
  // X window destroyed by another client: made anew when asked for again.
  WindowFacts facts;
  // The latest moment facts.seen went up last (StampSeen), and the count then.
  double seenAt = kNeverMoment;
  unsigned stampedSeen = 0;
  // Its origin relative to the outer corner of its top-level window
  // `offsetOf`, read from the server when it was reparented or moved in its
  // frame.
  bool offsetKnown = false;
  unsigned long offsetOf = 0;
  int offsetX = 0, offsetY = 0;
};

namespace {

PlatformWindows* Owner(GLFWwindow* window) {
  return static_cast<PlatformWindows*>(glfwGetWindowUserPointer(window));
}

bool Overlaps(const ImGuiWindow* a, const ImGuiWindow* b) {
  return ImRect(a->Pos.x, a->Pos.y, a->Pos.x + a->Size.x, a->Pos.y + a->Size.y)
      .Overlaps(ImRect(b->Pos.x, b->Pos.y, b->Pos.x + b->Size.x, b->Pos.y + b->Size.y));
}

}  // namespace

// A protocol error on the toolkit's connection (a request that named a
// window another program destroyed) is logged, and the client goes on. The
// first few are logged whole, then one in a thousand.
void ReportToolkitError(const XErrorEvent& event) {
  static std::atomic<unsigned long> count{0};
  const unsigned long n = ++count;
  if (n > 10 && n % 1000 != 0) return;
  FH_LOG(kWarning, L"X error %1% of request %2%.%3% on resource 0x%4% (%5% so far); going on",
         static_cast<int>(event.error_code), static_cast<int>(event.request_code), static_cast<int>(event.minor_code),
         static_cast<unsigned long>(event.resourceid), n);
}

PlatformWindows::PlatformWindows(GLFWwindow* host) : host_(host) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  focus_ = os::x11::Connection::Open(std::string());
  os::x11::ReportErrors(glfwGetX11Display(), &ReportToolkitError);
  if (!focus_) {
    input_ = std::make_unique<PlatformInput>(glfwGetX11Display(), nullptr, 0, 0, [this] { Wake(); });
    return;
  }
  // The screen layout is read again only when one of these tells of a
  // change: the root window's work area and current desktop, its size and
  // its monitors (a change of RandR monitors comes as the root window's
  // ConfigureNotify), the outputs and CRTCs, and the host window's place.
  Display* display = focus_->display();
  workareaAtom_ = XInternAtom(display, "_NET_WORKAREA", False);
  currentDesktopAtom_ = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
  wmStateAtom_ = XInternAtom(display, "WM_STATE", False);
  cover_ = std::make_unique<CoverWatchX11>(display, focus_->root(), PropertyChangeMask | StructureNotifyMask);
  int eventBase = 0, errorBase = 0;
  if (XRRQueryExtension(display, &eventBase, &errorBase)) {
    randrEventBase_ = eventBase;
    XRRSelectInput(display, focus_->root(),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  }
  // The host window's property changes carry the stamps of the server's clock.
  if (host_) XSelectInput(display, glfwGetX11Window(host_), StructureNotifyMask | PropertyChangeMask);
  input_ = std::make_unique<PlatformInput>(glfwGetX11Display(), display, focus_->root(),
                                           host_ ? glfwGetX11Window(host_) : 0, [this] { Wake(); });
  XFlush(display);
}

PlatformWindows::~PlatformWindows() {
  for (auto& entry : entries_) glfwDestroyWindow(entry->window);
  if (host_) glfwMakeContextCurrent(host_);
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

PlatformWindows::Entry* PlatformWindows::Find(GLFWwindow* window) const {
  const auto same = [window](const auto& e) { return e->window == window; };
  const auto it = std::find_if(entries_.begin(), entries_.end(), same);
  return it == entries_.end() ? nullptr : it->get();
}

GLFWwindow* PlatformWindows::Attach(std::uint32_t id, const std::string& title) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->id == id && (*it)->facts.destroyed) {
      // Its X window is gone: the toolkit's window goes too (its requests on
      // the dead window fail and are logged), and a new one takes its place.
      Forget(**it);
      glfwDestroyWindow((*it)->window);
      entries_.erase(it);
      break;
    }
  }
  for (auto& entry : entries_) {
    if (entry->id == id) {
      entry->used = true;
      // An interface window's title may change while it stays open (the
      // question box of a new request): the taskbar follows it.
      if (entry->title != title) {
        glfwSetWindowTitle(entry->window, title.c_str());
        entry->title = title;
      }
      return entry->window;
    }
  }
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);    // the views draw their own title bar
  glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);  // focus is given where the views ask for it
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, "far-hand-client");
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "far-hand-client");
  GLFWwindow* window = glfwCreateWindow(64, 64, title.c_str(), nullptr, host_);
  // The toolkit resets the default error handler after trapping errors of
  // its own, and the default one ends the process.
  os::x11::KeepErrorHandler();
  if (!window) return nullptr;
  if (focus_) {
    // Our own connection learns when another program destroys the window,
    // and when it is mapped, unmapped, moved, focused or iconified.
    XSelectInput(focus_->display(), glfwGetX11Window(window),
                 StructureNotifyMask | FocusChangeMask | PropertyChangeMask | VisibilityChangeMask);
    cover_->NoteOurs(glfwGetX11Window(window));
    // Waited for: the server takes the two connections' requests in no set
    // order, and a resize asked on the toolkit's connection before it took
    // this selection would tell us nothing; the window's size is only what
    // the server reports (see WindowPlace).
    XSync(focus_->display(), False);
  }
  glfwSetWindowUserPointer(window, this);
  glfwSetMouseButtonCallback(window, &PlatformWindows::OnMouseButton);
  glfwSetScrollCallback(window, ImGui_ImplGlfw_ScrollCallback);
  glfwSetKeyCallback(window, &PlatformWindows::OnKey);
  glfwSetWindowCloseCallback(window, &PlatformWindows::OnClose);
  glfwSetCharCallback(window, &PlatformWindows::OnChar);
  GLFWwindow* current = glfwGetCurrentContext();
  glfwMakeContextCurrent(window);
  glfwSwapInterval(0);  // one swap per platform window and frame: none may wait for the display
  glfwMakeContextCurrent(current);
  auto entry = std::make_unique<Entry>();
  entry->id = id;
  entry->window = window;
  entry->used = true;
  entry->title = title;
  entry->facts.width = 64;
  entry->facts.height = 64;
  // Made a child of the root window: its own top-level window until a
  // window manager frames it.
  entry->facts.topLevel = glfwGetX11Window(window);
  entries_.push_back(std::move(entry));
  return window;
}

GLFWwindow* PlatformWindows::FindById(std::uint32_t id) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
  return it == entries_.end() ? nullptr : (*it)->window;
}

void PlatformWindows::SetOwner(GLFWwindow* window, GLFWwindow* owner) {
  Entry* entry = Find(window);
  if (!entry || entry->owner == owner || owner == window) return;
  entry->owner = owner;
  Display* display = glfwGetX11Display();
  const ::Window x = glfwGetX11Window(window);
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  if (owner) {
    // A window manager keeps a transient dialog above the window it belongs
    // to: a click on that window no longer buries the question.
    XSetTransientForHint(display, x, glfwGetX11Window(owner));
    Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, x, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
  } else {
    XDeleteProperty(display, x, XA_WM_TRANSIENT_FOR);
    Atom normal = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    XChangeProperty(display, x, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&normal), 1);
  }
  XFlush(display);
}

bool PlatformWindows::IsShown(GLFWwindow* window) const {
  const Entry* entry = Find(window);
  return entry && (entry->shown || entry->showPending);
}

void PlatformWindows::OnMouseButton(GLFWwindow* window, int button, int action, int mods) {
  PlatformWindows* self = Owner(window);
  if (!self) {
    ImGui_ImplGlfw_MouseButtonCallback(window, button, action, mods);
    return;
  }
  const PressFrames::Event event = self->input_->ButtonEvent(window, button, action);
  if (event.down && !event.sent) self->policy_.NoteAct(FocusPolicy::Act::kPointer);
  self->input_->Add(event);
}

bool PlatformWindows::TakeFrameButtons() {
  const PressFrames::Frame& buttons = input_->HandFrame();
  // Our window an event came to, while it lives.
  const auto ours = [this](const PressFrames::Event& event) {
    const Entry* entry = Find(static_cast<GLFWwindow*>(const_cast<void*>(event.window)));
    return entry ? entry->window : nullptr;
  };
  GLFWwindow* pressWindow = buttons.hasPress ? ours(buttons.press) : nullptr;
  for (const PressFrames::Event& release : buttons.releases) {
    if (release.lost) {
      // It went to another client: the press gives no keyboard.
      if (Entry* entry = pressed_ ? Find(pressed_) : nullptr) entry->keyboardPending = false;
      continue;
    }
    GLFWwindow* window = ours(release);
    if (window && (window == pressed_ || window == pressWindow)) FocusAfterPress(window);
  }
  if (pressWindow) pressed_ = pressWindow;
  ImGuiIO& io = ImGui::GetIO();
  const bool any = std::any_of(std::begin(buttons.down), std::end(buttons.down), [](bool down) { return down; });
  // A window that took a press keeps the pointer until every button is up
  // (the X server grabs the pointer for it meanwhile).
  if (pressed_ && !any) pressed_ = nullptr;
  if (!buttons.hasPlace) return false;
  // This frame sees the press (or the release) where it happened, a release
  // the client never saw nowhere; the next one (asked for here) sees where
  // the pointer went since.
  io.MousePos = buttons.nowhere ? ImVec2(-FLT_MAX, -FLT_MAX) : ImVec2(buttons.x, buttons.y);
  Wake();
  return true;
}

void PlatformWindows::OnKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
  PlatformWindows* self = Owner(window);
  if (!self) {
    ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, mods);
    return;
  }
  const PressFrames::Event event = self->input_->KeyEvent(window, key, scancode, action, mods);
  if (key >= 0 && action == GLFW_PRESS) self->policy_.NoteAct(FocusPolicy::Act::kKey);
  self->input_->Add(event);
}

void PlatformWindows::OnChar(GLFWwindow* window, unsigned int codepoint) {
  PlatformWindows* self = Owner(window);
  if (!self) {
    ImGui_ImplGlfw_CharCallback(window, codepoint);
    return;
  }
  self->input_->Add(self->input_->CharEvent(window, codepoint));
}

void PlatformWindows::OnClose(GLFWwindow* window) {
  // The flag the view reads (TakeCloseRequest) is set by the toolkit.
  if (PlatformWindows* self = Owner(window)) self->policy_.NoteAct(FocusPolicy::Act::kCloseRequest);
}

void PlatformWindows::FocusAfterPress(GLFWwindow* window) {
  Entry* entry = Find(window);
  if (!entry || entry->tooltip || !focus_) return;
  Display* display = focus_->display();
  const FocusPolicy::PressFocus what = FocusPolicy::FocusAfterPress(
      entry->takesInput, entry->keyboardPending, HasWindowManager(display, focus_->root()), entry->facts.focused);
  entry->keyboardPending = false;
  if (what == FocusPolicy::PressFocus::kFocus) {
    GiveFocusOnClick(display, glfwGetX11Window(window));
  } else if (what == FocusPolicy::PressFocus::kTakeInputAndFocus) {
    FH_LOG(kInfo, L"A click on a window of the client gives it the keyboard");
    entry->takesInput = true;
    GiveKeyboard(glfwGetX11Display(), display, focus_->root(), glfwGetX11Window(window));
    entry->focusAsked = true;
  }
}

void PlatformWindows::TakeKeyboard(GLFWwindow* window) {
  Entry* entry = Find(window);
  if (!entry || entry->tooltip || entry->takesInput) return;
  entry->keyboardPending = true;
  // The guard decides in the frame that sees the press; its release may have
  // been handed in the same frame. Else the frame that hands it does it.
  const PressFrames::Frame& frame = input_->Frame();
  if (std::none_of(std::begin(frame.held), std::end(frame.held), [](bool held) { return held; })) {
    FocusAfterPress(window);
  }
}

void PlatformWindows::ReleaseKeyboard(GLFWwindow* window) {
  Entry* entry = Find(window);
  if (!entry || entry->tooltip || !entry->takesInput) return;
  entry->ResetInput(false);
  SetTakesInput(glfwGetX11Display(), glfwGetX11Window(window), false);
  XFlush(glfwGetX11Display());
  if (!focus_ || !entry->facts.focused) return;
  if (const unsigned long target = FocusTarget(*entry, {entry})) GiveFocusTo(focus_->display(), focus_->root(), target);
}

void PlatformWindows::TakeWindowEvents() {
  if (!focus_) return;
  Display* display = focus_->display();
  const ::Window root = focus_->root();
  const ::Window host = host_ ? glfwGetX11Window(host_) : 0;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == GenericEvent) {
      unsigned long time = 0;
      bool down = false;
      if (input_->TakeRaw(event, time, down)) NoteRawPress(time, down);
      continue;
    }
    // What another program sends tells nothing of the screen or of our
    // windows: a made-up stamp, map or screen size must not move the guard.
    // A window manager that does not grant a request answers with a
    // synthetic ConfigureNotify (and no real one): the size our window has
    // then is asked of the server.
    if (event.xany.send_event) {
      if (event.type == ConfigureNotify) MarkSizeUnknown(event.xconfigure.window);
      continue;
    }
    if (randrEventBase_ >= 0 &&
        (event.type == randrEventBase_ + RRScreenChangeNotify || event.type == randrEventBase_ + RRNotify)) {
      XRRUpdateConfiguration(&event);
      layoutStale_ = true;
      continue;
    }
    const ::Window window = event.xany.window;
    if (window == root) {
      coverStale_ |= cover_->Take(event);
      if (event.type == ConfigureNotify && event.xconfigure.window == root) {
        XRRUpdateConfiguration(&event);  // the screen's size as the connection gives it
        layoutStale_ = true;
      } else if (event.type == PropertyNotify &&
                 (event.xproperty.atom == workareaAtom_ || event.xproperty.atom == currentDesktopAtom_)) {
        layoutStale_ = true;
      }
      continue;
    }
    if (host && window == host) {
      if (event.type == ConfigureNotify || event.type == ReparentNotify) layoutStale_ = true;
      input_->TakeClockStamp(event);
      continue;
    }
    Entry* entry = nullptr;
    for (auto& candidate : entries_) {
      if (!candidate->facts.destroyed && glfwGetX11Window(candidate->window) == window) entry = candidate.get();
    }
    if (!entry) continue;
    if (event.type == DestroyNotify) {
      FH_LOG(kWarning, L"Another program destroyed a window of the client; it is made anew when next shown");
      entry->shown = false;
      entry->showPending = false;
    }
    coverStale_ |= event.type == ConfigureNotify || event.type == MapNotify || event.type == ReparentNotify;
    // Moved within a window manager's frame: its place in the frame is read again.
    if (event.type == ConfigureNotify && entry->facts.topLevel != window) entry->offsetKnown = false;
    const unsigned followup = entry->facts.Take(event, wmStateAtom_);
    if (event.type == ConfigureNotify) entry->place.NoteServerSize(entry->facts.width, entry->facts.height);
    if (event.type == ReparentNotify) {
      // Back to the root, or into a window manager's frame among the root's
      // children: known without asking; a frame nested deeper is looked up.
      const ::Window parent = event.xreparent.parent;
      if (parent == root) {
        entry->facts.topLevel = window;
      } else if (cover_->IsTopLevel(parent)) {
        entry->facts.topLevel = parent;
        cover_->NoteOurs(parent);
      }
    }
    if (followup & WindowFacts::kReadIconic) ReadIconic(*entry);
    if (followup & WindowFacts::kReadFocus) focusStale_ = true;
  }
  // Once per batch, however many synthetic answers it held (another
  // program may send them without end).
  for (auto& entry : entries_) {
    if (entry->sizeUnknown) ReadSize(*entry);
  }
  if (focusStale_) ReadFocus();
  coverStale_ |= cover_->ReadMissing();
  FlushCovers();
}

void PlatformWindows::MarkSizeUnknown(unsigned long window) {
  for (auto& entry : entries_) {
    if (!entry->facts.destroyed && glfwGetX11Window(entry->window) == window) entry->sizeUnknown = true;
  }
}

void PlatformWindows::ReadSize(Entry& entry) {
  entry.sizeUnknown = false;
  if (entry.facts.destroyed) return;
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  // Gone meanwhile: its DestroyNotify follows.
  if (!XGetGeometry(focus_->display(), glfwGetX11Window(entry.window), &root, &x, &y, &width, &height, &border,
                    &depth)) {
    return;
  }
  entry.facts.width = static_cast<int>(width);
  entry.facts.height = static_cast<int>(height);
  entry.place.NoteServerSize(entry.facts.width, entry.facts.height);
}

void PlatformWindows::FlushCovers() {
  RefreshScreenLayout();
  UpdateCovers();
  UpdatePlaces();
  StampSeen();
}

void PlatformWindows::UpdatePlaces() {
  if (!focus_) return;
  Display* display = focus_->display();
  for (auto& entry : entries_) {
    if (entry->tooltip || entry->facts.destroyed || !entry->facts.topLevel) continue;
    const TopLevelWindow* top = cover_->Find(entry->facts.topLevel);
    if (!top) continue;
    if (!entry->offsetKnown || entry->offsetOf != entry->facts.topLevel) {
      // Our window's origin in its top-level window's own coordinates, and
      // that window's border: what lies between the top-level window's outer
      // corner, which the root's events tell, and our origin.
      int x = 0, y = 0;
      ::Window child = 0, root = 0;
      int gx = 0, gy = 0;
      unsigned gw = 0, gh = 0, border = 0, depth = 0;
      if (!XTranslateCoordinates(display, glfwGetX11Window(entry->window), entry->facts.topLevel, 0, 0, &x, &y,
                                 &child) ||
          !XGetGeometry(display, entry->facts.topLevel, &root, &gx, &gy, &gw, &gh, &border, &depth)) {
        continue;  // gone meanwhile: its DestroyNotify follows
      }
      entry->offsetKnown = true;
      entry->offsetOf = entry->facts.topLevel;
      entry->offsetX = x + static_cast<int>(border);
      entry->offsetY = y + static_cast<int>(border);
    }
    // The root coordinates of its origin (inside its border).
    entry->place.NoteServer(WindowPlace::Point{top->rect.x + entry->offsetX, top->rect.y + entry->offsetY});
  }
}

void PlatformWindows::FollowPlaces() {
  // The press or release this frame hands: the interface acts on it where
  // its windows stood then.
  const PressFrames::Frame& frame = input_->Frame();
  const PressFrames::Event* at = nullptr;
  if (frame.hasPress) {
    at = &frame.press;
  } else if (!frame.releases.empty()) {
    at = &frame.releases.back();
  }
  if (at && (!at->stamped || at->sent || at->button != 0 || !ReadRaw(at->time, at->down))) at = nullptr;
  for (auto& entry : entries_) {
    if (entry->tooltip || entry->facts.destroyed || !entry->shown) continue;
    WindowPlace::Point then;
    const bool known = at && input_->PlaceAt(at->time, at->down, entry->window, then.x, then.y);
    WindowPlace::Point to;
    if (!entry->place.Follow(known ? &then : nullptr, to)) continue;
    ImGuiWindow* window = ImGui::FindWindowByID(entry->id);
    const ImVec2 pos(static_cast<float>(to.x), static_cast<float>(to.y));
    if (window && (window->Pos.x != pos.x || window->Pos.y != pos.y)) ImGui::SetWindowPos(window, pos, ImGuiCond_Always);
  }
}

void PlatformWindows::StampSeen() {
  double now = 0.0;
  for (auto& entry : entries_) {
    if (entry->facts.seen == entry->stampedSeen) continue;
    if (now == 0.0) now = InputNow();
    entry->stampedSeen = entry->facts.seen;
    entry->seenAt = now;
  }
}

bool PlatformWindows::TakeOwnEvents() {
  // What a frame shows or acts on, before and after.
  const auto state = [this] {
    std::vector<unsigned long> values;
    for (const auto& entry : entries_) {
      const WindowFacts& f = entry->facts;
      values.insert(values.end(), {f.seen, static_cast<unsigned long>(f.CanBeSeen()), f.destroyed, f.mapped,
                                   f.unmapped, f.iconic, f.focused, static_cast<unsigned long>(f.width),
                                   static_cast<unsigned long>(f.height), entry->shown,
                                   static_cast<unsigned long>(entry->place.Known()),
                                   static_cast<unsigned long>(entry->place.Server().x),
                                   static_cast<unsigned long>(entry->place.Server().y)});
    }
    return values;
  };
  const std::vector<unsigned long> before = state();
  layoutRead_ = false;
  TakeWindowEvents();
  return layoutRead_ || state() != before;
}

void PlatformWindows::NoteRawPress(unsigned long time, bool down) {
  FlushCovers();
  std::vector<PressFrames::Sight> sights;
  for (const auto& entry : entries_) {
    if (entry->tooltip || entry->facts.destroyed) continue;
    sights.push_back(PressFrames::Sight{entry->window, entry->facts.CanBeSeen(), entry->seenAt, entry->place.Known(),
                                        entry->place.Server().x, entry->place.Server().y});
  }
  input_->NoteRawPress(time, std::move(sights), down);
}

WindowMoments PlatformWindows::Moments(GLFWwindow* window) const { return input_->Moments(window); }

void PlatformWindows::UpdateCovers() {
  if (!focus_ || !coverStale_) return;
  coverStale_ = false;
  // Our tooltips show what our windows hold and never carry another program's
  // click; a window manager keeps a question above the window it asks about,
  // which covers it only for a moment, as the manager raises both.
  std::vector<unsigned long> tooltips;
  for (auto& entry : entries_) {
    // A frame nested below the root's children, which no event names.
    if (!entry->facts.topLevel && !entry->facts.destroyed)
      entry->facts.topLevel = TopLevelOf(focus_->display(), glfwGetX11Window(entry->window));
    if (entry->tooltip) tooltips.push_back(entry->facts.topLevel);
  }
  for (auto& entry : entries_) {
    // A window that is not shown is given its cover when it is mapped again.
    if (entry->tooltip || entry->facts.destroyed || !entry->shown) continue;
    std::vector<unsigned long> ignored = tooltips;
    const Entry* owner = entry->owner ? Find(entry->owner) : nullptr;
    if (owner) ignored.push_back(owner->facts.topLevel);
    const WindowCover cover = cover_->CoverOf(entry->facts.topLevel, layout_.monitors, ignored);
    entry->facts.SetCover(cover);
    if (owner) RaiseAboveOwner(*entry, cover, tooltips);
  }
}

void PlatformWindows::RaiseAboveOwner(Entry& entry, const WindowCover& cover, const std::vector<unsigned long>& tooltips) {
  // A manager that stacks its floating windows by focus (a tiling one)
  // leaves a question the client shows on its own, which it does not focus,
  // under the window it asks about, for good: the question could never be
  // seen. A manager that keeps a question above its window raises it as it
  // maps it, and at most covers it for a moment later, as it raises both.
  constexpr double kJustShown = 1.0;
  Display* display = focus_->display();
  if (entry.raiseAsked || entry.takesInput || !entry.facts.mapped || !entry.shown ||
      entry.facts.topLevel == glfwGetX11Window(entry.window) || InputNow() - entry.shownAt > kJustShown) {
    return;
  }
  if (cover_->CoverOf(entry.facts.topLevel, layout_.monitors, tooltips) == cover) return;
  if (!HasWindowManager(display, focus_->root())) return;
  entry.raiseAsked = true;
  FH_LOG(kInfo, L"The window manager left a question of the client under the window it asks about; it is asked to "
                L"raise the question");
  RequestActivation(display, focus_->root(), glfwGetX11Window(entry.window));
  XFlush(display);
}

void PlatformWindows::RaiseOwned(const Entry& owner) {
  // A window shown again after the question that asks about it (in a later
  // frame, or mapped again after another program unmapped it) would
  // otherwise cover that question for good. A window manager keeps a
  // transient question above its window on its own.
  std::vector<::Window> owned;
  for (const auto& entry : entries_) {
    if (entry->owner == owner.window && entry->shown && !entry->facts.destroyed) {
      owned.push_back(glfwGetX11Window(entry->window));
    }
  }
  // Asked of the server only when there is a question to raise.
  if (owned.empty() || !focus_ || HasWindowManager(focus_->display(), focus_->root())) return;
  Display* display = glfwGetX11Display();
  for (const ::Window window : owned) XRaiseWindow(display, window);
}

void PlatformWindows::ReadIconic(Entry& entry) {
  entry.facts.SetIconic(IsIconic(focus_->display(), glfwGetX11Window(entry.window), wmStateAtom_));
}

void PlatformWindows::ReadFocus() {
  focusStale_ = false;
  ::Window focused = 0;
  int revert = 0;
  XGetInputFocus(focus_->display(), &focused, &revert);
  bool had = false;
  for (auto& entry : entries_) {
    had = had || entry->facts.focused;
    entry->focusAsked = false;
    entry->facts.focused = !entry->facts.destroyed && glfwGetX11Window(entry->window) == focused;
  }
  // The person went from the client to another program (or the focus fell to none).
  if (had && !IsOurs(focused)) policy_.NoteFocusLeft();
}

void PlatformWindows::RefreshScreenLayout() {
  if (!layoutStale_) return;
  // Without a connection of our own no event tells of a change: read every frame.
  layoutStale_ = !focus_;
  layoutRead_ = true;
  coverStale_ = true;
  layout_ = ReadScreenLayout(focus_ ? focus_->display() : glfwGetX11Display());
  glfwGetWindowPos(host_, &hostRect_.x, &hostRect_.y);
  glfwGetWindowSize(host_, &hostRect_.width, &hostRect_.height);
}

void PlatformWindows::Forget(const Entry& entry) {
  if (pressed_ == entry.window) pressed_ = nullptr;
  input_->Forget(entry.window, host_);
  for (auto& other : entries_) {
    if (other->owner == entry.window) other->owner = nullptr;
  }
}

void PlatformWindows::Show(GLFWwindow* window, FocusPolicy::Opener opener) {
  Entry* entry = Find(window);
  if (!entry) return;
  entry->opener = opener;
  // Done once the frame is drawn, in the interface's stacking order: a
  // question box, drawn inside its dialog's content, still comes out above
  // the dialog.
  entry->showPending = true;
}

unsigned PlatformWindows::SeenCount(GLFWwindow* window) const {
  const Entry* entry = Find(window);
  return entry && focus_ ? entry->facts.seen : 0;
}

bool PlatformWindows::IsOnScreen(GLFWwindow* window) const {
  const Entry* entry = Find(window);
  return entry && (focus_ ? entry->facts.CanBeSeen() : glfwGetWindowAttrib(window, GLFW_VISIBLE) != 0);
}

void PlatformWindows::ShowNow(Entry* entry) {
  GLFWwindow* window = entry->window;
  entry->showPending = false;
  entry->focusBefore = 0;
  entry->shownAt = InputNow();
  entry->raiseAsked = false;
  FocusPolicy::Holder holder = FocusPolicy::Holder::kNobody;
  if (focus_) {
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(focus_->display(), &focused, &revert);
    // None and PointerRoot name no window to give the focus back to.
    if (focused != None && focused != PointerRoot && focused != focus_->root()) {
      entry->focusBefore = focused;
      holder = IsOurs(focused) ? FocusPolicy::Holder::kOurs : FocusPolicy::Holder::kOtherProgram;
    }
  }
  // Other programs' windows that had the focus, latest last: the focus goes
  // back to an earlier one when the latest has gone meanwhile.
  if (holder == FocusPolicy::Holder::kOtherProgram) FocusPolicy::Remember(focusHistory_, entry->focusBefore);
  // A window of ours that a click just gave the keyboard holds it, though
  // the window manager may not have moved the focus yet.
  for (const auto& other : entries_) {
    if (other.get() != entry && other->focusAsked && other->shown && !other->facts.destroyed) {
      entry->focusBefore = glfwGetX11Window(other->window);
      holder = FocusPolicy::Holder::kOurs;
    }
  }
  const bool takesFocus = policy_.TakesFocusOnShow(entry->opener, holder);
  // The next show (the client's state shows it again, or it is made anew)
  // is the client's own unless the view says otherwise again.
  entry->opener = FocusPolicy::Opener::kClient;
  if (!takesFocus) {
    static const wchar_t* const kHolders[] = {L"the client", L"nobody", L"another program"};  // by Holder
    FH_LOG(kInfo, L"A window of the client comes up without taking the keyboard focus from %1%; a click on it "
                  L"gives it the keyboard", kHolders[static_cast<int>(holder)]);
  }
  Display* display = glfwGetX11Display();
  const ::Window x = glfwGetX11Window(window);
  GiveOwnPlace(display, x, entry->place.Wanted());
  entry->ResetInput(takesFocus);
  PrepareMap(display, x, takesFocus);
  glfwShowWindow(window);
  RaiseOwned(*entry);
  if (takesFocus) {
    glfwFocusWindow(window);
    if (entry->owner) {
      // A question the person asked for comes up in front, with the window
      // it asks about (a window manager raises a dialog's owner with it),
      // even when another program's window covered that window: it is asked
      // on the same connection, after the map, so the manager has the window
      // by then.
      RequestActivation(display, DefaultRootWindow(display), x);
    }
  }
  XFlush(display);
  entry->shown = true;
  entry->reassert = true;
  // A fresh stamp of the server's clock for the clicks on it.
  input_->RequestStamp();
}

void PlatformWindows::SetRect(GLFWwindow* window, int x, int y, int width, int height) {
  Entry* entry = Find(window);
  if (!entry || width <= 0 || height <= 0) return;
  // Once the window is shown, the rectangle is given once more: a window
  // manager may have placed it on its own when it was mapped.
  const WindowPlace::Request request = entry->place.Ask(ScreenRect{x, y, width, height}, entry->reassert);
  if (entry->shown) entry->reassert = false;
  if (request.move) glfwSetWindowPos(window, x, y);
  // The window keeps the size the server last reported until the server
  // reports the new one: a window manager may keep another.
  if (request.size) glfwSetWindowSize(window, width, height);
}

bool PlatformWindows::GetRect(GLFWwindow* window, int& x, int& y, int& width, int& height) const {
  if (!Find(window)) return false;
  glfwGetWindowPos(window, &x, &y);
  glfwGetWindowSize(window, &width, &height);
  return true;
}

// The toolkit asks the X server each time (the input focus, the WM_STATE
// property): with a connection of our own, the answer kept from its events
// serves instead.
bool PlatformWindows::IsFocused(GLFWwindow* window) const {
  const Entry* entry = Find(window);
  if (!entry) return false;
  if (!entry->takesInput) return false;
  return focus_ ? entry->facts.focused : glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
}

bool PlatformWindows::IsIconified(GLFWwindow* window) const {
  const Entry* entry = Find(window);
  return entry && (focus_ ? entry->facts.iconic : glfwGetWindowAttrib(window, GLFW_ICONIFIED) != 0);
}

void PlatformWindows::Iconify(GLFWwindow* window) {
  if (Find(window)) glfwIconifyWindow(window);
}

bool PlatformWindows::TakeCloseRequest(GLFWwindow* window) {
  if (!Find(window) || !glfwWindowShouldClose(window)) return false;
  glfwSetWindowShouldClose(window, GLFW_FALSE);
  return true;
}

void PlatformWindows::UpdateInput() {
  ImGuiIO& io = ImGui::GetIO();
  os::x11::KeepErrorHandler();
  TakeWindowEvents();
  FlushCovers();
  // While a button is down for the interface, whether the server agrees.
  input_->Settle();
  // The buttons, keys and characters this frame hands, in the server's order.
  const bool placed = TakeFrameButtons();
  input_->TakeFrameMoments([this](unsigned long time, bool down) { return ReadRaw(time, down); });
  FollowPlaces();
  const ScreenLayout& layout = layout_;
  io.DisplaySize = ImVec2(static_cast<float>(layout.screen.width), static_cast<float>(layout.screen.height));
  io.DisplayFramebufferScale = ImVec2(1, 1);

  // The main monitor is the one the hidden host window lies on.
  const ScreenRect monitor = layout.monitors[MonitorOf(layout.monitors, hostRect_)];
  mainWorkArea_ = WorkAreaOf(monitor, layout.workarea);
  // The main viewport and its work area cover the whole screen: the
  // interface keeps each window inside its viewport's work area, and a
  // person may move a window onto any monitor. Windows open on the main
  // monitor's work area (MainWorkArea) instead.

  if (placed) {
    // A press on the blank space that a window larger than its interface
    // window shows (a tiling manager's tile) presses nothing.
    const PressFrames::Frame& frame = input_->Frame();
    if (frame.hasPress && !InItsInterfaceWindow(frame.press.window, frame.press.x, frame.press.y)) {
      io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    return;
  }
  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  // The pointer's place on the screen and the top-level window under it, in
  // one query: a window position and a position within the window asked one
  // after the other would disagree while a window manager moves the window
  // (a drag of the title bar).
  Display* display = glfwGetX11Display();
  ::Window root = 0, top = 0;
  int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &top, &rootX, &rootY, &windowX, &windowY, &mask)) {
    return;
  }
  GLFWwindow* pointer = pressed_ ? pressed_ : WindowUnder(top);
  if (!pointer || !Find(pointer)) return;
  const float x = static_cast<float>(rootX), y = static_cast<float>(rootY);
  // Over a window's blank space the pointer is over none of the interface's
  // windows (a held press follows it anywhere).
  if (pressed_ || InItsInterfaceWindow(pointer, x, y)) io.MousePos = ImVec2(x, y);
}

bool PlatformWindows::InItsInterfaceWindow(const void* window, float x, float y) const {
  const Entry* entry = Find(static_cast<GLFWwindow*>(const_cast<void*>(window)));
  if (!entry || entry->tooltip) return true;
  const ImGuiWindow* own = ImGui::FindWindowByID(entry->id);
  if (!own) return true;
  return ImRect(own->Pos, ImVec2(own->Pos.x + own->Size.x, own->Pos.y + own->Size.y)).Contains(ImVec2(x, y));
}

bool PlatformWindows::IsOurs(unsigned long window) const {
  const auto ours = [window](const auto& e) { return glfwGetX11Window(e->window) == window; };
  return window == glfwGetX11Window(host_) || std::any_of(entries_.begin(), entries_.end(), ours);
}

GLFWwindow* PlatformWindows::WindowUnder(unsigned long top) const {
  if (!top) return nullptr;
  Display* display = glfwGetX11Display();
  for (const auto& entry : entries_) {
    if (!entry->shown || entry->tooltip) continue;
    // Our window itself, or the frame a window manager put it in: the
    // top-level window it lies in, looked up again after it was reparented.
    ::Window window = glfwGetX11Window(entry->window);
    if (window == top) return entry->window;
    if (!entry->facts.topLevel || !focus_) entry->facts.topLevel = TopLevelOf(display, window);
    if (entry->facts.topLevel == top) return entry->window;
  }
  return nullptr;
}

void PlatformWindows::Render(ImDrawData* data) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // Tooltips may reach past the window they describe: each gets a window of
  // its own, shown without taking the focus.
  for (ImGuiWindow* w : g.Windows) {
    // A top-level window that appears is laid out unseen in its first frame:
    // ask for the frame that shows it.
    if (w->Active && w->Hidden && !(w->Flags & ImGuiWindowFlags_ChildWindow)) Wake();
    if (!(w->Flags & ImGuiWindowFlags_Tooltip) || !w->Active || w->Hidden || w->RootWindow != w) continue;
    GLFWwindow* window = Attach(w->ID, "");
    Entry* entry = Find(window);
    if (!entry) continue;
    if (!entry->tooltip) {
      entry->tooltip = true;
      MarkAsTooltip(glfwGetX11Display(), glfwGetX11Window(window));
    }
    SetRect(window, static_cast<int>(w->Pos.x), static_cast<int>(w->Pos.y), static_cast<int>(w->Size.x),
            static_cast<int>(w->Size.y));
    if (!entry->shown) {
      glfwShowWindow(window);
      entry->shown = true;
    }
  }
  // The root window each window's draw list belongs to.
  std::unordered_map<const ImDrawList*, ImGuiWindow*> roots;
  for (ImGuiWindow* w : g.Windows) roots[w->DrawList] = w->RootWindow;
  auto attached = [this](const ImGuiWindow* w) {
    for (const auto& entry : entries_) {
      if (entry->used && entry->id == w->ID) return true;
    }
    return false;
  };

  // Windows asked to be shown appear bottom to top, as the interface stacks
  // them, and a question after the window it asks about (one that appears
  // while a press is held is not brought to the front of the interface's
  // stack until the press is let go, and would come up under its window).
  for (const bool owned : {false, true}) {
    for (ImGuiWindow* w : g.Windows) {
      for (auto& entry : entries_) {
        if (entry->showPending && entry->used && entry->id == w->ID && (entry->owner != nullptr) == owned) {
          ShowNow(entry.get());
        }
      }
    }
  }
  for (auto& entry : entries_) {
    if (entry->showPending && entry->used) ShowNow(entry.get());
  }
  MapAgainIfWithdrawn();

  // A window the client hid stays hidden: one that a window manager mapped
  // again on its own (restored from an icon) is withdrawn again.
  std::vector<Entry*> going;
  for (auto& entry : entries_) {
    if (entry->used || entry->facts.destroyed) continue;
    entry->showPending = false;
    const bool mapped = focus_ ? entry->facts.mapped : glfwGetWindowAttrib(entry->window, GLFW_VISIBLE) != 0;
    if (entry->shown || mapped) going.push_back(entry.get());
  }
  if (!going.empty()) HideAll(going);

  GLFWwindow* current = glfwGetCurrentContext();
  for (auto& entry : entries_) {
    if (!entry->used) continue;
    entry->used = false;
    ImGuiWindow* root = ImGui::FindWindowByID(entry->id);
    if (entry->facts.destroyed || !root || !entry->shown || IsIconified(entry->window)) continue;
    ImVector<ImDrawList*> lists;
    int vertices = 0, indices = 0;
    for (int i = 0; data && i < data->CmdListsCount; ++i) {
      ImDrawList* list = data->CmdLists[i];
      const auto found = roots.find(list);
      if (found == roots.end()) continue;
      ImGuiWindow* owner = found->second;
      if (owner != root && (attached(owner) || !Overlaps(owner, root))) continue;
      lists.push_back(list);
      vertices += list->VtxBuffer.Size;
      indices += list->IdxBuffer.Size;
    }
    ImDrawData own;
    own.Valid = true;
    own.CmdLists = lists.Data;
    own.CmdListsCount = lists.Size;
    own.TotalVtxCount = vertices;
    own.TotalIdxCount = indices;
    // Its size as the server last reported it (the frame buffer's, at a
    // scale of 1), never the size last asked for.
    int width = entry->facts.width, height = entry->facts.height;
    entry->place.ServerSize(width, height);
    if (!focus_) glfwGetFramebufferSize(entry->window, &width, &height);
    // The picture starts at the window's top-left corner, where clicks are
    // judged, and is never stretched to a size the window was given behind
    // the interface's back (asked back meanwhile, see WindowPlace): a click
    // lands where the picture shows its target.
    own.DisplayPos = root->Pos;
    own.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    own.FramebufferScale = ImVec2(1.0f, 1.0f);
    glfwMakeContextCurrent(entry->window);
    glViewport(0, 0, width, height);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(&own);
    // Another program may have destroyed the window during the frame, before
    // its DestroyNotify comes: the driver may then have found it a size of
    // nothing and must not put the frame (see window_presence_x11.h).
    SwapIfWindowExists(entry->window);
  }
  glfwMakeContextCurrent(current);
}

void PlatformWindows::MapAgainIfWithdrawn() {
  Display* display = glfwGetX11Display();
  for (auto& entry : entries_) {
    if (!entry->facts.unmapped) continue;
    entry->facts.unmapped = false;
    if (!entry->used || !entry->shown || entry->tooltip || entry->facts.destroyed || entry->facts.mapped) continue;
    // Unmapped and not iconified: withdrawn behind the client's back (by
    // another program, or by a window manager that finished a withdrawal of
    // ours after the window had been shown again). It is mapped again where
    // it stood, without taking the focus. The iconic state is read afresh:
    // a window manager may announce it just after the unmapping.
    ReadIconic(*entry);
    if (entry->facts.iconic) continue;
    FH_LOG(kInfo, L"A window of the client was unmapped without being iconified; it is mapped again where it stood");
    GiveOwnPlace(display, glfwGetX11Window(entry->window), entry->place.Wanted());
    entry->ResetInput(false);
    PrepareMap(display, glfwGetX11Window(entry->window), false);
    XMapWindow(display, glfwGetX11Window(entry->window));
    RaiseOwned(*entry);
    XFlush(display);
    entry->reassert = true;
  }
}

void PlatformWindows::HideAll(const std::vector<Entry*>& going) {
  // The focus goes back before the windows go: a window manager that saw
  // the focused window go would hand the focus to another window of ours,
  // and without one it would fall to the root window.
  for (const Entry* entry : going) {
    if (glfwGetWindowAttrib(entry->window, GLFW_FOCUSED) == 0) continue;
    const unsigned long target = FocusTarget(*entry, going);
    if (target && focus_) GiveFocusTo(focus_->display(), focus_->root(), target);
    break;
  }
  for (Entry* entry : going) Hide(*entry);
}

unsigned long PlatformWindows::FocusTarget(const Entry& from, const std::vector<Entry*>& going) const {
  std::vector<FocusPolicy::OurWindow> ours;
  for (const auto& entry : entries_) {
    if (entry->facts.destroyed) continue;
    FocusPolicy::OurWindow w;
    w.window = glfwGetX11Window(entry->window);
    w.focusBefore = entry->focusBefore;
    w.shown = entry->shown;
    w.going = std::find(going.begin(), going.end(), entry.get()) != going.end();
    w.tooltip = entry->tooltip;
    ours.push_back(w);
  }
  FocusPolicy::OurWindow self;
  self.window = glfwGetX11Window(from.window);
  self.focusBefore = from.focusBefore;
  return FocusPolicy::FocusTarget(self, ours, focusHistory_, [this](unsigned long x) {
    return focus_ && IsStillViewable(focus_->display(), x);
  });
}

void PlatformWindows::Hide(Entry& entry) {
  // Unmapping alone leaves an iconified window iconic in the window
  // manager's list, from where it could be restored as an empty window:
  // withdrawing tells the manager that the window is gone.
  Display* display = glfwGetX11Display();
  XWithdrawWindow(display, glfwGetX11Window(entry.window), DefaultScreen(display));
  XFlush(display);
  // Its UnmapNotify may come a few frames later: it is not withdrawn again meanwhile.
  entry.facts.NoteWithdrawn();
  entry.shown = false;
  entry.showPending = false;
  if (pressed_ == entry.window) pressed_ = nullptr;
  entry.focusBefore = 0;
}

}  // namespace farhand
}  // namespace vuri
