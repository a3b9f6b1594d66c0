// The CLIPBOARD selection.
//
// Two connections: the owner side has a thread of its own that answers other
// programs' requests (TARGETS, the offered types, large data in INCR chunks)
// and learns when another program takes the clipboard over; the reader side
// is used by the callers, under a lock, to ask the current owner and to count
// owner changes (XFIXES selection notifications).
//
// MIME types are the selection targets of the same name. Plain UTF-8 text is
// also known to X programs as UTF8_STRING: an owner offering only that is
// read as offering "text/plain;charset=utf-8", and an offer of
// "text/plain;charset=utf-8" answers UTF8_STRING requests too.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "libs/os-layer/pasteboard.h"
#include "libs/os-layer/x11_connection.h"

namespace vuri::os {
namespace {

constexpr char kUtf8Text[] = "text/plain;charset=utf-8";
// Data above this size goes in INCR chunks of this size.
constexpr std::size_t kChunkSize = 256 * 1024;
// How long a reader waits for each answer of the owner.
constexpr auto kAnswerLimit = std::chrono::seconds(3);
// An INCR transfer whose reader stopped taking chunks is dropped after this.
constexpr auto kStalledTransfer = std::chrono::seconds(10);

using Clock = std::chrono::steady_clock;

struct Atoms {
  explicit Atoms(Display* d)
      : clipboard(XInternAtom(d, "CLIPBOARD", False)),
        targets(XInternAtom(d, "TARGETS", False)),
        timestamp(XInternAtom(d, "TIMESTAMP", False)),
        incr(XInternAtom(d, "INCR", False)),
        utf8_string(XInternAtom(d, "UTF8_STRING", False)),
        property(XInternAtom(d, "VURI_OS_CLIPBOARD", False)) {}
  Atom clipboard, targets, timestamp, incr, utf8_string, property;
};

std::string AtomName(Display* display, Atom atom) {
  std::string name;
  if (char* text = atom != None ? XGetAtomName(display, atom) : nullptr) {
    name = text;
    XFree(text);
  }
  return name;
}

// A window property read whole, as bytes; 32-bit items are packed to 4 bytes.
struct Property {
  Atom type = None;
  int format = 0;
  std::vector<std::uint8_t> bytes;
};

bool ReadProperty(Display* display, Window window, Atom property, Property& out) {
  out = Property{};
  long offset = 0;
  for (;;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, offset, 1 << 20, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success) {
      return false;
    }
    out.type = type;
    out.format = format;
    if (data) {
      if (format == 32) {
        const long* items = reinterpret_cast<const long*>(data);  // Xlib widens 32-bit items to long
        for (unsigned long i = 0; i < count; ++i) {
          const std::uint32_t v = static_cast<std::uint32_t>(items[i]);
          const std::uint8_t* b = reinterpret_cast<const std::uint8_t*>(&v);
          out.bytes.insert(out.bytes.end(), b, b + 4);
        }
      } else {
        const std::size_t size = count * static_cast<std::size_t>(format / 8);
        out.bytes.insert(out.bytes.end(), data, data + size);
      }
      XFree(data);
    }
    if (after == 0 || type == None) return true;
    offset += static_cast<long>(count * static_cast<unsigned long>(format / 8) / 4);
  }
}

class PasteboardX11 : public Pasteboard {
 public:
  PasteboardX11(std::unique_ptr<x11::Connection> owner, std::unique_ptr<x11::Connection> reader, int fixes_event_base)
      : owner_(std::move(owner)),
        reader_(std::move(reader)),
        owner_atoms_(owner_->display()),
        reader_atoms_(reader_->display()),
        fixes_event_base_(fixes_event_base) {
    owner_window_ = XCreateSimpleWindow(owner_->display(), owner_->root(), 0, 0, 1, 1, 0, 0, 0);
    reader_window_ = XCreateSimpleWindow(reader_->display(), reader_->root(), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(reader_->display(), reader_window_, PropertyChangeMask);
    XFixesSelectSelectionInput(reader_->display(), reader_window_, reader_atoms_.clipboard,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    XSync(reader_->display(), False);
    XSync(owner_->display(), False);
    max_request_bytes_ = static_cast<std::size_t>(XExtendedMaxRequestSize(owner_->display()));
    if (max_request_bytes_ == 0) max_request_bytes_ = static_cast<std::size_t>(XMaxRequestSize(owner_->display()));
    max_request_bytes_ *= 4;
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Serve(); });
  }

  ~PasteboardX11() override {
    stop_ = true;
    Wake();
    thread_.join();
    close(wake_fd_);
    XDestroyWindow(owner_->display(), owner_window_);
    XDestroyWindow(reader_->display(), reader_window_);
    XSync(owner_->display(), False);
    XSync(reader_->display(), False);
  }

  std::uint64_t ChangeCount() override {
    std::lock_guard<std::mutex> lock(reader_mutex_);
    XSync(reader_->display(), False);
    PumpReader();
    return change_count_;
  }

  std::optional<std::vector<std::string>> Types() override {
    std::lock_guard<std::mutex> lock(reader_mutex_);
    Property targets;
    if (!Convert(reader_atoms_.targets, targets) || targets.format != 32) return std::nullopt;
    Display* display = reader_->display();
    std::vector<std::string> types;
    auto add = [&](const std::string& type) {
      if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    };
    for (std::size_t i = 0; i + 4 <= targets.bytes.size(); i += 4) {
      std::uint32_t atom = 0;
      std::memcpy(&atom, targets.bytes.data() + i, 4);
      if (atom == reader_atoms_.utf8_string) {
        add(kUtf8Text);
        continue;
      }
      const std::string name = AtomName(display, atom);
      if (name.find('/') != std::string::npos) add(name);
    }
    return types;
  }

  std::optional<std::vector<std::uint8_t>> Data(const std::string& type) override {
    if (type.empty()) return std::nullopt;
    std::lock_guard<std::mutex> lock(reader_mutex_);
    Property data;
    const Atom target = XInternAtom(reader_->display(), type.c_str(), False);
    if (Convert(target, data)) return std::move(data.bytes);
    if (type == kUtf8Text && Convert(reader_atoms_.utf8_string, data)) return std::move(data.bytes);
    return std::nullopt;
  }

  bool Offer(const std::vector<std::string>& types, PromiseKeeper keeper) override {
    Display* display = owner_->display();
    {
      std::lock_guard<std::mutex> lock(owner_mutex_);
      offer_ = std::make_shared<OfferState>();
      offer_->types = types;
      offer_->keeper = std::move(keeper);
    }
    XSetSelectionOwner(display, owner_atoms_.clipboard, owner_window_, CurrentTime);
    const bool owned = XGetSelectionOwner(display, owner_atoms_.clipboard) == owner_window_;
    if (!owned) {
      std::lock_guard<std::mutex> lock(owner_mutex_);
      offer_.reset();
    }
    Wake();
    return owned;
  }

  bool Put(const std::string& type, std::vector<std::uint8_t> data) override {
    std::lock_guard<std::mutex> lock(owner_mutex_);
    if (!offer_ || std::find(offer_->types.begin(), offer_->types.end(), type) == offer_->types.end()) return false;
    offer_->data[type] = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
    return true;
  }

  void Clear() override {
    {
      std::lock_guard<std::mutex> lock(owner_mutex_);
      offer_.reset();
    }
    XSetSelectionOwner(owner_->display(), owner_atoms_.clipboard, None, CurrentTime);
    XSync(owner_->display(), False);
    Wake();
  }

 private:
  struct OfferState {
    std::vector<std::string> types;
    PromiseKeeper keeper;
    std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> data;
  };

  // A large answer being handed over chunk by chunk.
  struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    std::shared_ptr<const std::vector<std::uint8_t>> data;
    std::size_t offset = 0;
    bool done = false;  // the closing empty chunk was written
    Clock::time_point last_activity;
  };

  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
  }

  // ---- reader side (reader_mutex_ held) ----

  void HandleReaderEvent(const XEvent& event) {
    if (event.type == fixes_event_base_ + XFixesSelectionNotify) {
      ++change_count_;
    } else if (event.type == SelectionNotify) {
      selection_notify_ = event.xselection;
      has_selection_notify_ = true;
    } else if (event.type == PropertyNotify && event.xproperty.window == reader_window_ &&
               event.xproperty.atom == reader_atoms_.property && event.xproperty.state == PropertyNewValue) {
      ++new_values_;
    }
  }

  void PumpReader() {
    Display* display = reader_->display();
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      HandleReaderEvent(event);
    }
  }

  // Waits until `ready` holds, handling reader events; false at the deadline.
  template <typename Ready>
  bool WaitReader(Ready ready) {
    Display* display = reader_->display();
    const auto deadline = Clock::now() + kAnswerLimit;
    for (;;) {
      PumpReader();
      if (ready()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{ConnectionNumber(display), POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<long>(left, 100)));
    }
  }

  // Asks the owner for `target` and reads the answer, INCR chunks included.
  bool Convert(Atom target, Property& out) {
    Display* display = reader_->display();
    XDeleteProperty(display, reader_window_, reader_atoms_.property);
    has_selection_notify_ = false;
    XConvertSelection(display, reader_atoms_.clipboard, target, reader_atoms_.property, reader_window_, CurrentTime);
    XFlush(display);
    // An answer to an earlier request that timed out may still come in:
    // only the answer for this selection and target counts.
    if (!WaitReader([&] {
          if (has_selection_notify_ && (selection_notify_.selection != reader_atoms_.clipboard ||
                                        selection_notify_.target != target)) {
            has_selection_notify_ = false;
          }
          return has_selection_notify_;
        })) {
      return false;
    }
    if (selection_notify_.property == None) return false;
    new_values_ = 0;
    if (!ReadProperty(display, reader_window_, reader_atoms_.property, out)) return false;
    if (out.type != reader_atoms_.incr) {
      XDeleteProperty(display, reader_window_, reader_atoms_.property);
      XFlush(display);
      return true;
    }
    // INCR: deleting the property asks for the next chunk; an empty chunk ends.
    std::vector<std::uint8_t> whole;
    Atom type = None;
    int format = 8;
    PumpReader();
    new_values_ = 0;
    XDeleteProperty(display, reader_window_, reader_atoms_.property);
    XFlush(display);
    for (;;) {
      if (!WaitReader([&] { return new_values_ > 0; })) return false;
      --new_values_;
      Property chunk;
      if (!ReadProperty(display, reader_window_, reader_atoms_.property, chunk)) return false;
      if (chunk.type == None) continue;  // a notification for our own delete
      XDeleteProperty(display, reader_window_, reader_atoms_.property);
      XFlush(display);
      if (chunk.bytes.empty()) break;
      type = chunk.type;
      format = chunk.format;
      whole.insert(whole.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    out.type = type;
    out.format = format;
    out.bytes = std::move(whole);
    return true;
  }

  // ---- owner side (its thread) ----

  void Serve() {
    Display* display = owner_->display();
    while (!stop_) {
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        HandleOwnerEvent(event);
      }
      DropStalledTransfers();
      pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      poll(fds, 2, 500);
      if (fds[1].revents & POLLIN) {
        std::uint64_t value;
        [[maybe_unused]] const ssize_t n = read(wake_fd_, &value, sizeof value);
      }
    }
  }

  void HandleOwnerEvent(XEvent& event) {
    Display* display = owner_->display();
    if (event.type == SelectionClear && event.xselectionclear.selection == owner_atoms_.clipboard) {
      // A Clear or Offer of ours may have followed the change this event
      // reports; only a current owner other than us ends the offer.
      if (XGetSelectionOwner(display, owner_atoms_.clipboard) != owner_window_) {
        std::lock_guard<std::mutex> lock(owner_mutex_);
        offer_.reset();
      }
    } else if (event.type == SelectionRequest) {
      Answer(event.xselectionrequest);
    } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
      Continue(event.xproperty.window, event.xproperty.atom);
    }
  }

  void Answer(const XSelectionRequestEvent& request) {
    Display* display = owner_->display();
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    const Atom property = request.property != None ? request.property : request.target;
    reply.property = None;

    std::shared_ptr<OfferState> offer;
    {
      std::lock_guard<std::mutex> lock(owner_mutex_);
      offer = offer_;
    }
    x11::ErrorTrap trap(display);  // the requestor may vanish meanwhile
    if (offer && request.selection == owner_atoms_.clipboard && request.owner == owner_window_) {
      if (request.target == owner_atoms_.targets) {
        std::vector<long> atoms = {static_cast<long>(owner_atoms_.targets), static_cast<long>(owner_atoms_.timestamp)};
        for (const std::string& type : offer->types) {
          atoms.push_back(static_cast<long>(XInternAtom(display, type.c_str(), False)));
          if (type == kUtf8Text) atoms.push_back(static_cast<long>(owner_atoms_.utf8_string));
        }
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        reply.property = property;
      } else if (request.target == owner_atoms_.timestamp) {
        long time = static_cast<long>(CurrentTime);
        XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&time), 1);
        reply.property = property;
      } else {
        const std::string type =
            request.target == owner_atoms_.utf8_string ? std::string(kUtf8Text) : AtomName(display, request.target);
        auto data = Produce(offer, type);
        if (data) {
          Send(request.requestor, property, request.target, std::move(data));
          reply.property = property;
        }
      }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
    trap.Finish(true);
  }

  // The data of `type`: stored, or promised and asked of the keeper.
  std::shared_ptr<const std::vector<std::uint8_t>> Produce(const std::shared_ptr<OfferState>& offer,
                                                           const std::string& type) {
    PromiseKeeper keeper;
    {
      std::lock_guard<std::mutex> lock(owner_mutex_);
      if (std::find(offer->types.begin(), offer->types.end(), type) == offer->types.end()) return nullptr;
      auto it = offer->data.find(type);
      if (it != offer->data.end()) return it->second;
      keeper = offer->keeper;
    }
    if (!keeper || !keeper(type)) return nullptr;
    std::lock_guard<std::mutex> lock(owner_mutex_);
    auto it = offer->data.find(type);
    return it != offer->data.end() ? it->second : nullptr;
  }

  void Send(Window requestor, Atom property, Atom type, std::shared_ptr<const std::vector<std::uint8_t>> data) {
    Display* display = owner_->display();
    const std::size_t direct_limit = std::min(kChunkSize, max_request_bytes_ > 1024 ? max_request_bytes_ - 1024 : 0);
    if (data->size() <= direct_limit) {
      XChangeProperty(display, requestor, property, type, 8, PropModeReplace, data->data(),
                      static_cast<int>(data->size()));
      return;
    }
    // INCR: announce the size; every delete of the property by the reader
    // asks for the next chunk.
    XSelectInput(display, requestor, PropertyChangeMask);
    long size = static_cast<long>(data->size());
    XChangeProperty(display, requestor, property, owner_atoms_.incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    transfers_.remove_if([&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    transfers_.push_back(Transfer{requestor, property, type, std::move(data), 0, false, Clock::now()});
  }

  void Continue(Window requestor, Atom property) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    if (it == transfers_.end()) return;
    Display* display = owner_->display();
    if (it->done) {
      transfers_.erase(it);
      return;
    }
    const std::size_t chunk = std::min(kChunkSize, it->data->size() - it->offset);
    x11::ErrorTrap trap(display);
    XChangeProperty(display, requestor, property, it->type, 8, PropModeReplace, it->data->data() + it->offset,
                    static_cast<int>(chunk));
    XFlush(display);
    const bool failed = trap.Finish(true) != Success;
    it->offset += chunk;
    it->last_activity = Clock::now();
    if (chunk == 0) it->done = true;
    if (failed) transfers_.erase(it);
  }

  void DropStalledTransfers() {
    const auto now = Clock::now();
    transfers_.remove_if([&](const Transfer& t) { return now - t.last_activity > kStalledTransfer; });
  }

  std::unique_ptr<x11::Connection> owner_;
  std::unique_ptr<x11::Connection> reader_;
  Atoms owner_atoms_;
  Atoms reader_atoms_;
  int fixes_event_base_;
  Window owner_window_ = 0;
  Window reader_window_ = 0;
  std::size_t max_request_bytes_ = 0;

  std::mutex owner_mutex_;
  std::shared_ptr<OfferState> offer_;  // null while we do not own the clipboard
  std::list<Transfer> transfers_;      // owner thread only

  std::mutex reader_mutex_;
  std::uint64_t change_count_ = 0;
  XSelectionEvent selection_notify_{};
  bool has_selection_notify_ = false;
  int new_values_ = 0;

  int wake_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Pasteboard> CreatePasteboard(const std::string& x_display) {
  auto owner = x11::Connection::Open(x_display);
  auto reader = x11::Connection::Open(x_display);
  if (!owner || !reader) return nullptr;
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(reader->display(), &event_base, &error_base)) return nullptr;
  int major = 0, minor = 0;
  XFixesQueryVersion(reader->display(), &major, &minor);
  if (major < 1) return nullptr;
  return std::make_unique<PasteboardX11>(std::move(owner), std::move(reader), event_base);
}

}  // namespace vuri::os
