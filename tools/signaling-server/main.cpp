// A local signaling server for tests and `make run`: serves /signaling/ over
// ws and wss on 127.0.0.1. It reads every message by position with its own
// RapidJSON code (independent of the client's codec), logs each message on
// one line to stdout, answers registration, profile, join-by-code,
// connection and TURN-server requests, relays relayed requests verbatim to the
// connection registered under their receiver, tells a connection that
// watches a code (ConnectionGuidRequest {code, ""}) who joined it
// (GuidNotification {[id], code}: at once, and again at every join that
// moves the code to another connection), records
// "connected successfully" reports and pings each registered connection periodically.
// Each connection is known by a code of nine decimal digits, drawn at random
// when it opens and again when it registers anew (CodeBook). Names joined
// with GuidJoinRequest are kept as the client gives them; a name that reads
// as a code, whatever spaces and digits a copy of it carries, is refused (error 8), so a
// ConnectionRequest for a code, spelled with or without spaces, always
// reaches the code's holder.
// What waits to be sent on each connection is bounded (Outbox): a connection
// that does not take the server's own messages, so that one would pass the
// bound, is closed and logged as "OUTBOX FULL <id>: <n> messages, <bytes>
// bytes waiting; closing". Relayed messages (at most Outbox::kMaxRelayedBytes
// each) share the receiver's room evenly among their senders and go out in
// turns by bytes across them; one that the receiver's outbox cannot take now,
// or a larger one, is refused to its sender with error 2
// (SEND_TO_RECEIVER_ERROR), and the refusals are logged as a count per
// sender and second ("RELAY REFUSED <from>: <n> messages, <bytes> bytes in
// the last second"); the receiver keeps its connection unless it takes
// nothing for the stall limit (30 s) after such a refusal ("OUTBOX STALLED
// <id>: ...; closing"). A join's notifications count against the joiner's
// share in the same way; one that does not fit is kept, the latest for each
// name, and sent once room allows ("NOTIFICATION KEPT <joiner> <watcher>:
// <code>" when one is kept where none was).
// A relayed message is logged by its head only ("RELAY <from> <to>: message
// <index>, <bytes> bytes"), never its body; what a line quotes of a party
// (a message, a name) is cut short with its size (Quoted). Each connection's
// lines, but for its opening and closing, are limited to a few a second and
// counted past that ("<kind> <id>: <n> messages, <bytes> bytes in the last
// second", LogLimiter). A watched name is no longer than a joined one
// (CodeBook::kMaxNameBytes); a longer one is refused with error 6.
//
//   signaling-server --state-dir DIR [--ws-port N] [--wss-port N]
//       [--ping-interval-ms N] [--ping-count N] [--photo-link URL]
//       [--turn HOST:PORT:USER:PASSWORD:RELAYTYPE] [--register-errors N]
//       [--garbage-after-register] [--stall-limit-ms N] [--handshake-limit-ms N]
// Port 0 picks a free port; the first stdout line is
// "listening ws=<port> wss=<port>". --register-errors answers the first N
// registrations with error 7 (a registration again on one connection gets a
// new id); --garbage-after-register follows each
// registration answer with a frame that is not JSON; --stall-limit-ms
// shortens the stall limit (tests). A connection that has not finished its
// TLS and WebSocket handshakes within the handshake limit (10 s,
// --handshake-limit-ms) is closed.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "tools/signaling-server/accept_failures.h"
#include "tools/signaling-server/code_book.h"
#include "tools/signaling-server/descriptor_limit.h"
#include "tools/signaling-server/local_ca.h"
#include "tools/signaling-server/log_limiter.h"
#include "tools/signaling-server/log_text.h"
#include "tools/signaling-server/message_head.h"
#include "tools/signaling-server/outbox.h"
#include "tools/signaling-server/relay_rooms.h"

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

namespace {

// Message indexes and error codes of the protocol.
enum Index : unsigned {
  kRegisterRequest = 0,
  kRegisterResult = 1,
  kProfileDataRequest = 2,
  kProfileDataResult = 3,
  kSignalingError = 9,
  kConnectionRequest = 10,
  kConnectionResult = 11,
  kTurnServerRequest = 12,
  kTurnServerResult = 13,
  kPing = 15,
  kPong = 16,
  kDeprecated = 17,
  kConnectionGuidRequest = 18,
  kConnectedSuccessfully = 21,
  kGuidJoinRequest = 22,
  kGuidNotification = 23,
  kCount = 24,
};
bool IsRelay(unsigned index) {
  return index == 4 || index == 5 || index == 6 || index == 7 || index == 8 || index == 14 || index == 19 ||
         index == 20;
}
enum ErrorCode {
  kSenderNotRegistered = 0,
  kReceiverNotRegistered = 1,
  kSendToReceiverError = 2,
  kUnknownDataType = 3,
  kDataIncorrect = 6,
  kRegisterFail = 7,
  kUnableToJoinGuid = 8,
  kDeprecatedDataType = 9,
};

struct Options {
  std::string stateDir;
  unsigned short wsPort = 0;
  unsigned short wssPort = 0;
  int pingIntervalMs = 15000;
  int pingCount = -1;  // unlimited
  std::optional<std::string> photoLink;
  std::optional<std::vector<std::string>> turn;  // host, port, user, password, relay type
  int registerErrors = 0;
  bool garbageAfterRegister = false;
  std::chrono::milliseconds stallLimit =
      std::chrono::duration_cast<std::chrono::milliseconds>(signaling_server::Outbox::kStallLimit);
  std::chrono::milliseconds handshakeLimit = std::chrono::seconds(10);
};

// The i-th member (or element) of an object (or array), or null.
const rapidjson::Value* At(const rapidjson::Value& v, rapidjson::SizeType i) {
  if (v.IsObject()) return i < v.MemberCount() ? &(v.MemberBegin() + i)->value : nullptr;
  if (v.IsArray()) return i < v.Size() ? &v[i] : nullptr;
  return nullptr;
}
std::optional<std::string> StringAt(const rapidjson::Value* v, rapidjson::SizeType i) {
  const rapidjson::Value* s = v ? At(*v, i) : nullptr;
  if (!s || !s->IsString()) return std::nullopt;
  return std::string(s->GetString(), s->GetStringLength());
}

// Builds {"value0": index, "value1": {...}} documents.
class Out {
 public:
  explicit Out(unsigned index) : w_(buf_) {
    w_.StartObject();
    w_.Key("value0");
    w_.Uint(index);
    w_.Key("value1");
    w_.StartObject();
  }
  Out& Str(const std::string& s) {
    Key();
    w_.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    return *this;
  }
  Out& Int(int v) {
    Key();
    w_.Int(v);
    return *this;
  }
  rapidjson::Writer<rapidjson::StringBuffer>& Raw() { return w_; }
  void Key() {
    const std::string k = "value" + std::to_string(n_.back()++);
    w_.Key(k.c_str());
  }
  void Open() {
    Key();
    w_.StartObject();
    n_.push_back(0);
  }
  void Close() {
    w_.EndObject();
    n_.pop_back();
  }
  std::string Text() {
    w_.EndObject();
    w_.EndObject();
    return std::string(buf_.GetString(), buf_.GetSize());
  }

 private:
  rapidjson::StringBuffer buf_;
  rapidjson::Writer<rapidjson::StringBuffer> w_;
  std::vector<int> n_{0};
};

// The index of a parsed message ({"value0": index, ...}), or nullopt.
std::optional<unsigned> IndexOf(const rapidjson::Document& doc) {
  const rapidjson::Value* index = doc.HasParseError() ? nullptr : At(doc, 0);
  if (!index || !index->IsUint()) return std::nullopt;
  return index->GetUint();
}

// One of the server's own messages as the log shows it (LoggedMessage).
std::string LoggedOwn(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  return signaling_server::LoggedMessage(text, IndexOf(doc));
}

// The rate policy of each connection's TCP stream: it limits nothing, and
// tells `wrote` how many bytes each write of the socket moved (TLS records,
// frames, the closing frame), so that a receiver that takes a large message
// slowly is seen taking it.
class WriteWatch {
 public:
  std::function<void(std::size_t)> wrote;

 private:
  friend class beast::rate_policy_access;
  static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
  std::size_t available_read_bytes() noexcept { return kAll; }
  std::size_t available_write_bytes() noexcept { return kAll; }
  void transfer_read_bytes(std::size_t) noexcept {}
  void transfer_write_bytes(std::size_t n) noexcept {
    if (wrote) wrote(n);
  }
  void on_timer() noexcept {}
};
using TcpStream = beast::basic_stream<tcp, net::any_io_executor, WriteWatch>;

class Server;

// An open connection; as a receiver of relayed messages, it is one of the
// server's RelayRooms.
class Connection : public std::enable_shared_from_this<Connection>, public signaling_server::RelayRooms::Receiver {
 public:
  virtual ~Connection() = default;
  // Queues `text` to be written; when what waits would pass the outbox's
  // bounds, closes the connection instead (it is removed once its read
  // fails). Ignored once the connection is closed.
  virtual void Send(std::string text) = 0;
  // Queues `text` relayed by the connection numbered `sender`; false, and
  // nothing queued, when the outbox cannot take it now (Outbox::PushRelayed)
  // or the connection is closed.
  virtual bool Relay(std::string text, signaling_server::Outbox::Sender sender) = 0;
  // Whether Relay would take a message of `bytes` from `sender` now.
  virtual bool CanRelay(std::size_t bytes, signaling_server::Outbox::Sender sender) const = 0;
  // Queues the notification `text` that `name` has a new holder, counted as
  // relayed by `sender` (Outbox::PushNotification); when it does not fit
  // now, it is kept until it does. kKept when it was kept and none was for
  // `name` before.
  enum class Notified { kQueued, kKept, kKeptAgain };
  virtual Notified Notify(const std::string& name, std::string text, signaling_server::Outbox::Sender sender) = 0;
  // Drops the notifications kept (the connection is told who holds a name
  // anew).
  virtual void ForgetKeptNotifications() = 0;
  virtual void Start() = 0;
  std::string id;
  // A number no other connection of this server has, kept for its lifetime
  // (its id changes when it registers anew).
  signaling_server::Outbox::Sender number = 0;
  bool registered = false;
  int pingsSent = 0;
};

class Server {
 public:
  Server(net::io_context& io, Options options)
      : io_(io), options_(std::move(options)), pingTimer_(io), countsTimer_(io) {}

  const Options& options() const { return options_; }

  // Gives the connection a code of its own; false (and the connection is
  // not served) when no free code could be drawn.
  bool Add(const std::shared_ptr<Connection>& c) {
    try {
      c->id = codes_.Take();
    } catch (const std::exception& e) {
      Log(std::string("REFUSED CONNECTION ") + e.what());
      return false;
    }
    c->number = ++lastNumber_;
    connections_[c->id] = c;
    rooms_.Add(c->number, c);
    Log("OPEN " + c->id);
    return true;
  }
  void Remove(const Connection& c) {
    const std::string id = c.id;
    connections_.erase(id);
    ForgetId(id);
    codes_.Release(id);
    // Only the receivers that remember it are told it closed.
    rooms_.Remove(c.number);
    for (const std::string& line : log_.Forget(c.number)) Log(line);
    Log("CLOSE " + id);
  }

  void Send(Connection& c, const std::string& text) {
    Note(c, "SEND", text.size(), [&] { return "SEND " + c.id + " " + LoggedOwn(text); });
    c.Send(text);
  }
  void Error(Connection& c, int code) {
    Out out(kSignalingError);
    Send(c, out.Int(code).Text());
  }

  void Receive(Connection& c, const std::string& text) {
    // A relayed message is routed by its head (see Relay).
    const signaling_server::MessageHead head = signaling_server::ReadMessageHead(text);
    if (head.index && IsRelay(*head.index)) {
      if (!c.registered) return Error(c, kSenderNotRegistered);
      return Relay(c, *head.index, head, text);
    }
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    const std::optional<unsigned> parsedIndex = IndexOf(doc);
    Note(c, "RECV", text.size(),
         [&] { return "RECV " + c.id + " " + signaling_server::LoggedMessage(text, parsedIndex); });
    const rapidjson::Value* body = doc.HasParseError() ? nullptr : At(doc, 1);
    if (!parsedIndex || !body) return Error(c, kDataIncorrect);
    const unsigned index = *parsedIndex;
    if (index >= kCount) return Error(c, kUnknownDataType);
    if (index == kRegisterRequest) return Register(c);
    if (index == kPong) return;
    if (index == kDeprecated) return Error(c, kDeprecatedDataType);
    if (!c.registered) return Error(c, kSenderNotRegistered);
    switch (index) {
      case kProfileDataRequest: {
        const auto session = StringAt(body, 0);
        if (!session) return Error(c, kDataIncorrect);
        Out out(kProfileDataResult);
        out.Key();
        out.Raw().StartObject();
        out.Raw().Key("nullopt");
        out.Raw().Bool(false);
        out.Raw().Key("data");
        out.Raw().StartObject();
        const std::string name = "User " + *session;
        out.Raw().Key("value0");
        out.Raw().String(name.c_str());
        out.Raw().Key("value1");
        out.Raw().String("");
        out.Raw().Key("value2");
        out.Raw().String("");
        out.Raw().Key("value3");
        out.Raw().StartObject();
        out.Raw().Key("nullopt");
        out.Raw().Bool(!options_.photoLink);
        if (options_.photoLink) {
          out.Raw().Key("data");
          out.Raw().String(options_.photoLink->c_str());
        }
        out.Raw().EndObject();
        out.Raw().EndObject();
        out.Raw().EndObject();
        return Send(c, out.Text());
      }
      case kGuidJoinRequest: {
        const auto guid = StringAt(body, 0);
        const std::optional<std::string> before = guid ? codes_.Joined(*guid) : std::nullopt;
        if (!guid || !codes_.Join(*guid, c.id)) return Error(c, kUnableToJoinGuid);
        Note(c, "JOIN", text.size(), [&] { return "JOIN " + c.id + " " + signaling_server::Quoted(*guid); });
        // Joined again by the same connection: its watchers know already.
        if (before == c.id) return;
        // Everyone watching the code learns who joined it. The joiner causes
        // the notification, so it counts against the joiner's share of each
        // watcher's outbox, as a message it relays would: a party that moves
        // a name back and forth cannot fill a watcher's outbox and so cut it
        // off. One past that share is kept, the latest for the name only,
        // and reaches the watcher once it has read enough.
        const std::string notification = Notification(*guid);
        for (const auto& [watcher, code] : watchers_) {
          if (code != *guid) continue;
          auto found = connections_.find(watcher);
          if (found == connections_.end()) continue;
          if (found->second->Notify(*guid, notification, c.number) == Connection::Notified::kKept) {
            Note(c, "NOTIFICATION KEPT", notification.size(), [&] {
              return "NOTIFICATION KEPT " + c.id + " " + watcher + ": " + signaling_server::Quoted(*guid);
            });
          }
        }
        return;
      }
      case kConnectionGuidRequest: {
        // Watch a code or a name: answered at once with who has joined it
        // (maybe no one), then again at every join. No longer a name than
        // a join takes.
        const auto guid = StringAt(body, 0);
        if (!guid || guid->empty() || guid->size() > signaling_server::CodeBook::kMaxNameBytes) {
          return Error(c, kDataIncorrect);
        }
        watchers_[c.id] = *guid;
        Note(c, "WATCH", text.size(), [&] { return "WATCH " + c.id + " " + signaling_server::Quoted(*guid); });
        // The answer names the holder now: what was kept is older.
        c.ForgetKeptNotifications();
        return Send(c, Notification(*guid));
      }
      case kConnectionRequest: {
        const auto target = StringAt(body, 0);
        if (!target) return Error(c, kDataIncorrect);
        const std::optional<std::string> holder = codes_.Find(*target);
        if (!holder) return Error(c, kReceiverNotRegistered);
        const std::string id = *holder;
        auto found = connections_.find(id);
        if (found == connections_.end() || !found->second->registered) return Error(c, kReceiverNotRegistered);
        Out out(kConnectionResult);
        out.Open();
        out.Str(id);
        out.Open();
        out.Close();
        out.Key();
        out.Raw().StartObject();
        out.Raw().Key("nullopt");
        out.Raw().Bool(true);
        out.Raw().EndObject();
        out.Close();
        return Send(c, out.Text());
      }
      case kTurnServerRequest: {
        Out out(kTurnServerResult);
        out.Open();
        const auto& t = options_.turn;
        out.Str(t ? (*t)[0] : "");
        out.Key();
        out.Raw().Uint(t ? static_cast<unsigned>(std::stoul((*t)[1])) : 0);
        out.Str(t ? (*t)[2] : "");
        out.Str(t ? (*t)[3] : "");
        out.Int(t ? std::stoi((*t)[4]) : 0);
        out.Close();
        return Send(c, out.Text());
      }
      case kConnectedSuccessfully: {
        const rapidjson::Value* type = At(*body, 0);
        Note(c, "CONNECTED SUCCESSFULLY", text.size(), [&] {
          return "CONNECTED SUCCESSFULLY " + c.id + " type " +
                 (type && type->IsUint() ? std::to_string(type->GetUint()) : std::string("?"));
        });
        return;
      }
      default:
        return Error(c, kUnknownDataType);
    }
  }

  // Writes the line of `kind` that a message of `bytes` from or to `c`
  // caused, `line()`, or counts it (LogLimiter).
  template <class Line>
  void Note(const Connection& c, const char* kind, std::size_t bytes, const Line& line) {
    if (log_.Admit(c.number, c.id, kind, bytes, std::chrono::steady_clock::now())) return Log(line());
    WriteCountsWhenDue();
  }

  // Counts a relayed message of `bytes` refused to `c`; refusals are never
  // logged one by one.
  void NoteRefusal(const Connection& c, std::size_t bytes) {
    log_.Count(c.number, c.id, "RELAY REFUSED", bytes, std::chrono::steady_clock::now());
    WriteCountsWhenDue();
  }

  // Writes what LogLimiter counted when it is due.
  void WriteCountsWhenDue() {
    const auto due = log_.NextDue();
    if (countsTimed_ || !due) return;
    countsTimed_ = true;
    countsTimer_.expires_at(*due);
    countsTimer_.async_wait([this](beast::error_code ec) {
      countsTimed_ = false;
      if (ec) return;
      for (const std::string& line : log_.TakeDue(std::chrono::steady_clock::now())) Log(line);
      WriteCountsWhenDue();
    });
  }

  void StartPings() {
    pingTimer_.expires_after(std::chrono::milliseconds(options_.pingIntervalMs));
    pingTimer_.async_wait([this](beast::error_code ec) {
      if (ec) return;
      for (auto& [id, c] : connections_) {
        if (!c->registered || (options_.pingCount >= 0 && c->pingsSent >= options_.pingCount)) continue;
        ++c->pingsSent;
        Send(*c, Out(kPing).Text());
      }
      StartPings();
    });
  }

  static void Log(const std::string& line) { std::cout << line << std::endl; }

 private:
  void Register(Connection& c) {
    if (registerErrors_ < options_.registerErrors) {
      ++registerErrors_;
      return Error(c, kRegisterFail);
    }
    if (c.registered) {
      // A new registration on the same connection gets a new code; the old
      // one is given back only once the new one is held, so they differ.
      std::string fresh;
      try {
        fresh = codes_.Take();
      } catch (const std::exception&) {
        return Error(c, kRegisterFail);
      }
      auto self = connections_[c.id];
      connections_.erase(c.id);
      ForgetId(c.id);
      codes_.Release(c.id);
      const std::string old = c.id;
      c.id = fresh;
      connections_[c.id] = self;
      Note(c, "REREGISTER", 0, [&] { return "REREGISTER " + old + " " + c.id; });
    }
    c.registered = true;
    Out out(kRegisterResult);
    Send(c, out.Str(c.id).Text());
    if (options_.garbageAfterRegister) Send(c, "garbage{");
  }

  // GuidNotification {[the id joined under `guid`, if any], `guid`}.
  std::string Notification(const std::string& guid) {
    Out out(kGuidNotification);
    out.Key();
    out.Raw().StartArray();
    if (const auto joined = codes_.Joined(guid)) out.Raw().String(joined->c_str());
    out.Raw().EndArray();
    return out.Str(guid).Text();
  }

  // Forgets what is kept about `id` beside its code; giving the code back
  // (CodeBook::Release) forgets the names it joined.
  void ForgetId(const std::string& id) { watchers_.erase(id); }

  // Forwards the frame verbatim to the receiver; the sender must be the
  // connection it claims to be. The message is read whole (and must be JSON)
  // only once the receiver can take it: a refusal costs its head alone.
  void Relay(Connection& c, unsigned index, const signaling_server::MessageHead& head, const std::string& text) {
    if (!head.from || !head.to) return Error(c, kDataIncorrect);
    if (*head.from != c.id) return Error(c, kSenderNotRegistered);
    auto found = connections_.find(*head.to);
    if (found == connections_.end() || !found->second->registered) return Error(c, kReceiverNotRegistered);
    Connection& receiver = *found->second;
    if (receiver.CanRelay(text.size(), c.number)) {
      rapidjson::Document doc;
      doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
      if (doc.HasParseError()) return Error(c, kDataIncorrect);
    }
    if (!receiver.Relay(text, c.number)) {
      NoteRefusal(c, text.size());
      Out out(kSignalingError);
      return c.Send(out.Int(kSendToReceiverError).Text());
    }
    Note(c, "RELAY", text.size(), [&] {
      return "RELAY " + c.id + " " + receiver.id + ": message " + std::to_string(index) + ", " +
             std::to_string(text.size()) + " bytes";
    });
  }

  net::io_context& io_;
  Options options_;
  net::steady_timer pingTimer_;
  signaling_server::LogLimiter log_;
  net::steady_timer countsTimer_;
  bool countsTimed_ = false;
  signaling_server::CodeBook codes_;
  std::map<std::string, std::shared_ptr<Connection>> connections_;
  // The open connections by number, and the receivers that remember each
  // sender.
  signaling_server::RelayRooms rooms_;
  // Connection id -> the code it watches.
  std::map<std::string, std::string> watchers_;
  int registerErrors_ = 0;
  signaling_server::Outbox::Sender lastNumber_ = 0;
};

template <class Stream>
class Session final : public Connection {
 public:
  Session(Server& server, Stream stream)
      : server_(server),
        ws_(std::move(stream)),
        outbox_(server.options().stallLimit),
        stallTimer_(ws_.get_executor()) {
    // The stream is a member: the hook goes with the session.
    beast::get_lowest_layer(ws_).rate_policy().wrote = [this](std::size_t bytes) {
      if (bytes > 0) outbox_.Took();
    };
  }

  // Starts the handshakes; the connection is closed unless they end within
  // the handshake limit.
  void Start() override {
    beast::get_lowest_layer(ws_).expires_after(server_.options().handshakeLimit);
    Handshake();
  }

  void Send(std::string text) override {
    if (closed_) return;
    if (!outbox_.Push(std::move(text))) {
      Server::Log("OUTBOX FULL " + id + ": " + std::to_string(outbox_.size()) + " messages, " +
                  std::to_string(outbox_.bytes()) + " bytes waiting; closing");
      return Close();
    }
    if (outbox_.size() == 1) Write();
  }

  bool Relay(std::string text, signaling_server::Outbox::Sender sender) override {
    if (closed_) return false;
    if (!outbox_.PushRelayed(std::move(text), sender, std::chrono::steady_clock::now())) {
      WatchForStall();
      return false;
    }
    if (outbox_.size() == 1) Write();
    return true;
  }
  bool CanRelay(std::size_t bytes, signaling_server::Outbox::Sender sender) const override {
    return !closed_ && outbox_.FitsRelayed(bytes, sender, std::chrono::steady_clock::now());
  }
  Notified Notify(const std::string& name, std::string text, signaling_server::Outbox::Sender sender) override {
    if (closed_) return Notified::kQueued;  // nothing more reaches it
    const bool kept = outbox_.Keeps(name);
    if (!outbox_.PushNotification(name, std::move(text), sender, std::chrono::steady_clock::now())) {
      WatchForStall();
      return kept ? Notified::kKeptAgain : Notified::kKept;
    }
    if (outbox_.size() == 1) Write();
    return Notified::kQueued;
  }
  void ForgetKeptNotifications() override { outbox_.ForgetKept(); }
  void SenderClosed(signaling_server::Outbox::Sender sender) override { outbox_.SenderClosed(sender); }
  void WatchSenders(signaling_server::Outbox::Remembering remembering) override {
    outbox_.WatchSenders(std::move(remembering));
  }

 private:
  void Handshake();

  void Accept() {
    auto self = std::static_pointer_cast<Session>(shared_from_this());
    http::async_read(Layer(), buffer_, request_, [self](beast::error_code ec, std::size_t) {
      if (ec) return;
      if (!websocket::is_upgrade(self->request_) || self->request_.target() != "/signaling/") {
        Server::Log("REFUSED " + signaling_server::Quoted(std::string(self->request_.target())));
        return;
      }
      // The WebSocket stream keeps its own time from here on.
      beast::get_lowest_layer(self->ws_).expires_never();
      auto timeout = websocket::stream_base::timeout::suggested(beast::role_type::server);
      timeout.handshake_timeout = self->server_.options().handshakeLimit;
      self->ws_.set_option(timeout);
      self->ws_.read_message_max(signaling_server::Outbox::kMaxMessageBytes);
      // Each message goes as one frame, written as fast as the connection
      // takes it: in frames of a few kilobytes, each written in a turn of its
      // own, a large message would move at the pace of whatever else the
      // server's one thread does, such as reading a flood of large messages.
      self->ws_.auto_fragment(false);
      self->ws_.async_accept(self->request_, [self](beast::error_code ec) {
        if (ec) return;
        if (self->server_.Add(self)) self->Read();
      });
    });
  }

  // Reads the next message in pieces of at most kReadPieceBytes, one piece a
  // turn of the server's one thread, so that a party that sends large
  // messages as fast as it can takes no more turns than the others: each
  // write to a receiver moves a piece in between.
  void Read() {
    auto self = std::static_pointer_cast<Session>(shared_from_this());
    ws_.async_read_some(frame_, kReadPieceBytes, [self](beast::error_code ec, std::size_t) {
      if (ec || self->closed_) {
        self->server_.Remove(*self);
        return;
      }
      if (!self->ws_.is_message_done()) return self->Read();
      std::string text = beast::buffers_to_string(self->frame_.data());
      self->frame_.consume(self->frame_.size());
      self->server_.Receive(*self, text);
      self->Read();
    });
  }

  // Writes the outbox's oldest message, which stays there until written;
  // each byte the connection takes counts as progress against a stall
  // (WriteWatch).
  void Write() {
    auto self = std::static_pointer_cast<Session>(shared_from_this());
    ws_.text(true);
    ws_.async_write(net::buffer(outbox_.Front()), [self](beast::error_code ec, std::size_t) {
      if (ec || self->closed_) {
        self->outbox_.Clear();
        return self->Close();
      }
      self->outbox_.Pop(std::chrono::steady_clock::now());
      if (!self->outbox_.empty()) self->Write();
    });
  }

  // After a relayed message was refused: closes the connection once it has
  // taken nothing for the stall limit (Outbox::Stalled).
  void WatchForStall() {
    const auto deadline = outbox_.StallDeadline();
    if (stallWatched_ || !deadline) return;
    stallWatched_ = true;
    auto self = std::static_pointer_cast<Session>(shared_from_this());
    stallTimer_.expires_at(*deadline);
    stallTimer_.async_wait([self](beast::error_code ec) {
      self->stallWatched_ = false;
      if (ec || self->closed_) return;
      if (self->outbox_.Stalled(std::chrono::steady_clock::now())) {
        Server::Log("OUTBOX STALLED " + self->id + ": " + std::to_string(self->outbox_.size()) + " messages, " +
                    std::to_string(self->outbox_.bytes()) + " bytes waiting, nothing taken for " +
                    std::to_string(self->server_.options().stallLimit.count()) + " ms; closing");
        return self->Close();
      }
      self->WatchForStall();  // taken meanwhile, or refused again since
    });
  }

  // Ends the connection at once, without a closing handshake (its peer may
  // not be reading): the pending read and write end with an error, and the
  // read's end removes the connection from the server.
  void Close() {
    if (closed_) return;
    closed_ = true;
    stallTimer_.cancel();
    beast::get_lowest_layer(ws_).close();
  }

  auto& Layer() { return ws_.next_layer(); }

  static constexpr std::size_t kReadPieceBytes = 64 * 1024;

  Server& server_;
  websocket::stream<Stream> ws_;
  beast::flat_buffer buffer_;
  beast::flat_buffer frame_;
  http::request<http::string_body> request_;
  signaling_server::Outbox outbox_;
  net::steady_timer stallTimer_;
  bool stallWatched_ = false;
  bool closed_ = false;
};

template <>
void Session<TcpStream>::Handshake() {
  Accept();
}

template <>
void Session<beast::ssl_stream<TcpStream>>::Handshake() {
  auto self = std::static_pointer_cast<Session>(shared_from_this());
  ws_.next_layer().async_handshake(ssl::stream_base::server, [self](beast::error_code ec) {
    if (ec) {
      Server::Log("TLS HANDSHAKE FAILED " + ec.message());
      return;
    }
    self->Accept();
  });
}

// Accepts connections on 127.0.0.1 and starts a session for each. Each
// accepted socket's kernel send buffer is fixed at kSendBufferBytes, so that
// what waits for a connection there is bounded as well as its outbox, and a
// party that stops reading fills the outbox soon. When accepting fails for
// want of descriptors, it tries again after a pause (AcceptFailures).
class Listener {
 public:
  static constexpr int kSendBufferBytes = 64 * 1024;

  Listener(net::io_context& io, Server& server, unsigned short port, ssl::context* tls)
      : io_(io),
        server_(server),
        acceptor_(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), port)),
        tls_(tls),
        retryTimer_(io) {}
  unsigned short Port() const { return acceptor_.local_endpoint().port(); }
  void Run() {
    acceptor_.async_accept(net::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
      if (ec) return Failed(ec);
      beast::error_code ignored;
      socket.set_option(net::socket_base::send_buffer_size(kSendBufferBytes), ignored);
      std::shared_ptr<Connection> session;
      if (tls_) {
        session = std::make_shared<Session<beast::ssl_stream<TcpStream>>>(
            server_, beast::ssl_stream<TcpStream>(TcpStream(std::move(socket)), *tls_));
      } else {
        session = std::make_shared<Session<TcpStream>>(server_, TcpStream(std::move(socket)));
      }
      session->Start();
      Run();
    });
  }

 private:
  // Logs a failed accept, at most once a second, and accepts again: after a
  // pause when descriptors or memory ran out.
  void Failed(const beast::error_code& ec) {
    if (ec == net::error::operation_aborted) return;
    if (const auto line = failures_.Failed(ec, std::chrono::steady_clock::now())) Server::Log(*line);
    const auto pause = signaling_server::AcceptFailures::PauseAfter(ec);
    if (pause == pause.zero()) return Run();
    retryTimer_.expires_after(pause);
    retryTimer_.async_wait([this](beast::error_code ec) {
      if (!ec) Run();
    });
  }

  net::io_context& io_;
  Server& server_;
  tcp::acceptor acceptor_;
  ssl::context* tls_;
  net::steady_timer retryTimer_;
  signaling_server::AcceptFailures failures_;
};

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  signaling_server::RaiseDescriptorLimit();
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "missing value for " << arg << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--state-dir") {
      options.stateDir = value();
    } else if (arg == "--ws-port") {
      options.wsPort = static_cast<unsigned short>(std::stoi(value()));
    } else if (arg == "--wss-port") {
      options.wssPort = static_cast<unsigned short>(std::stoi(value()));
    } else if (arg == "--ping-interval-ms") {
      options.pingIntervalMs = std::stoi(value());
    } else if (arg == "--ping-count") {
      options.pingCount = std::stoi(value());
    } else if (arg == "--photo-link") {
      options.photoLink = value();
    } else if (arg == "--turn") {
      options.turn = Split(value(), ':');
      const auto& t = *options.turn;
      if (t.size() != 5 || t[1].empty() || t[1].size() > 5 || t[1].find_first_not_of("0123456789") != std::string::npos ||
          std::stoul(t[1]) > 65535 || t[4].empty() || t[4].find_first_not_of("0123456789") != std::string::npos ||
          t[4].size() > 9) {
        std::cerr << "--turn wants HOST:PORT:USER:PASSWORD:RELAYTYPE\n";
        return 2;
      }
    } else if (arg == "--register-errors") {
      options.registerErrors = std::stoi(value());
    } else if (arg == "--garbage-after-register") {
      options.garbageAfterRegister = true;
    } else if (arg == "--stall-limit-ms") {
      options.stallLimit = std::chrono::milliseconds(std::stoi(value()));
    } else if (arg == "--handshake-limit-ms") {
      options.handshakeLimit = std::chrono::milliseconds(std::stoi(value()));
    } else {
      std::cerr << "unknown option " << arg << "\n";
      return 2;
    }
  }
  if (options.stateDir.empty()) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (state && *state) {
      options.stateDir = std::string(state) + "/signaling-server";
    } else if (home && *home) {
      options.stateDir = std::string(home) + "/.local/state/signaling-server";
    } else {
      std::cerr << "no state folder: pass --state-dir\n";
      return 2;
    }
  }
  try {
    const auto files = signaling_server::EnsureLocalCa(options.stateDir);
    ssl::context tls(ssl::context::tls_server);
    tls.use_certificate_chain_file(files.serverCertificate);
    tls.use_private_key_file(files.serverKey, ssl::context::pem);
    net::io_context io;
    Server server(io, options);
    Listener plain(io, server, options.wsPort, nullptr);
    Listener secure(io, server, options.wssPort, &tls);
    plain.Run();
    secure.Run();
    server.StartPings();
    net::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code, int) { io.stop(); });
    Server::Log("listening ws=" + std::to_string(plain.Port()) + " wss=" + std::to_string(secure.Port()) +
                " ca=" + files.caCertificate);
    io.run();
  } catch (const std::exception& e) {
    std::cerr << "signaling-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
