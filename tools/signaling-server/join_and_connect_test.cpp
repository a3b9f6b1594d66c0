// The server program on 127.0.0.1, spoken to over plain WebSocket frames
// written here by hand: names joined with GuidJoinRequest and the targets of
// ConnectionRequest, codes spelled with every kind of space among them, and a
// party that floods the server with joins and never reads the answers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "app/far-hand-client/implementation/testing/wait_until.h"
#include "tools/signaling-server/code_book.h"
#include "tools/signaling-server/local_server_process.h"
#include "tools/signaling-server/log_limiter.h"
#include "tools/signaling-server/outbox.h"
#include "tools/signaling-server/test_peer.h"

namespace {

using signaling_server::testing::Fill;
using signaling_server::testing::Peer;
using signaling_server::testing::Refused;
using signaling_server::testing::Relay;
using signaling_server::testing::Settle;

std::string Join(const std::string& name) {
  return R"({"value0": 22, "value1": {"value0": ")" + name + R"(", "value1": true, "value2": ""}})";
}
std::string Request(const std::string& target) {
  return R"({"value0": 10, "value1": {"value0": ")" + target + R"("}})";
}
std::string Result(const std::string& id) {
  return R"({"value0":11,"value1":{"value0":{"value0":")" + id + R"(","value1":{},"value2":{"nullopt":true}}}})";
}
std::string Watch(const std::string& name) {
  return R"({"value0": 18, "value1": {"value0": ")" + name + R"("}})";
}

// Sends `text` and then a message of a deprecated type, which the server
// refuses with error 9, and gives the frames that came before that refusal
// (at most `most` + 1 of them): exactly the answer to `text`.
std::vector<std::string> Exchange(Peer& peer, const std::string& text, std::size_t most) {
  peer.Send(text);
  peer.Send(R"({"value0": 17, "value1": {}})");
  std::vector<std::string> answer;
  for (std::string frame; answer.size() <= most && (frame = peer.Receive(Peer::kReplyLimit)) != Refused(9);) {
    answer.push_back(frame);
  }
  return answer;
}

// Relays messages of the largest size from `from` to `to` until the share of
// the receiver's outbox is full, with a few more for what the sockets take
// meanwhile; how many were sent.
std::size_t FillShare(Peer& sender, const std::string& from, const std::string& to) {
  using signaling_server::Outbox;
  const std::string head = Relay(from, to, "");
  const std::string largest = Relay(from, to, std::string(Outbox::kMaxRelayedBytes - head.size(), 'a'));
  const std::size_t count = Outbox::kMaxBytes / 2 / Outbox::kMaxRelayedBytes + 8;
  for (std::size_t i = 0; i < count; ++i) {
    if (!sender.Send(largest)) return i;
  }
  return count;
}

// How many of `frames` are refusals of a relay (error 2).
std::size_t Refusals(const std::vector<std::string>& frames) {
  std::size_t refused = 0;
  for (const std::string& frame : frames) refused += frame == Refused(2);
  return refused;
}

// The lines of `kind` that name `id` first: those written one by one and
// those counted ("<kind> <id>: N messages, M bytes in the last second").
std::size_t Logged(signaling_server::testing::LocalServerProcess& server, const std::string& kind,
                   const std::string& id) {
  std::size_t logged = 0;
  for (const std::string& line : server.Lines()) {
    unsigned long n = 0;
    if (std::sscanf(line.c_str(), (kind + " " + id + ": %lu messages").c_str(), &n) == 1) {
      logged += n;
    } else if (line.rfind(kind + " " + id + " ", 0) == 0) {
      logged += 1;
    }
  }
  return logged;
}

// Three registered connections: the client, another one that joins names,
// and the operator who asks for targets. The steps run in order on one
// server; a name joined has no answer.
TEST(SignalingServerTest, AJoinedNameNeverShadowsAConnectionCode) {
  signaling_server::testing::LocalServerProcess server(SIGNALING_SERVER_PATH);
  const std::string port = server.WsPort();
  ASSERT_FALSE(port.empty()) << "the server did not start";
  std::map<std::string, std::unique_ptr<Peer>> peers;
  std::map<std::string, std::string> ids;
  for (const char* who : {"CLIENT", "OTHER", "OPERATOR"}) {
    peers[who] = std::make_unique<Peer>(port);
    ASSERT_TRUE(peers[who]->opened()) << who;
    ids[who] = peers[who]->Register();
    ASSERT_EQ(ids[who].size(), 9u) << who;
  }
  const std::string& code = ids["CLIENT"];
  ids["SPACED"] = code.substr(0, 3) + " " + code.substr(3, 3) + " " + code.substr(6);

  struct Step {
    const char* name;
    const char* who;
    std::string send;
    std::vector<std::string> answer;
  };
  const Step steps[] = {
      {"the client's code as a name is refused", "OTHER", Join("$CLIENT"), {Refused(8)}},
      {"the client's code with spaces as a name is refused", "OTHER", Join("$SPACED"), {Refused(8)}},
      {"the client's code reaches the client", "OPERATOR", Request("$CLIENT"), {Result("$CLIENT")}},
      {"the client's code with spaces reaches the client", "OPERATOR", Request("$SPACED"), {Result("$CLIENT")}},
      {"a name is joined", "OTHER", Join("desk-7f3a"), {}},
      {"the name reaches its holder", "OPERATOR", Request("desk-7f3a"), {Result("$OTHER")}},
      {"a name no one joined reaches no one", "OPERATOR", Request("nobody"), {Refused(1)}},
  };
  for (const Step& step : steps) {
    std::vector<std::string> expected;
    for (const std::string& frame : step.answer) expected.push_back(Fill(frame, ids));
    EXPECT_EQ(Exchange(*peers[step.who], Fill(step.send, ids), expected.size()), expected) << step.name;
  }
}

// A stranger joins the client's code as a copy of it may space it ("123 456
// 789" with another separator), and a stranger operator asks for the code
// spelled the same way: the join is refused and the request reaches the
// client, never the stranger. The separators are written into the JSON text
// as UTF-8 or as JSON escapes.
TEST(SignalingServerTest, NoSpellingOfAConnectionCodeLetsAStrangerStandForIt) {
  signaling_server::testing::LocalServerProcess server(SIGNALING_SERVER_PATH);
  const std::string port = server.WsPort();
  ASSERT_FALSE(port.empty()) << "the server did not start";
  Peer client(port), stranger(port), strangerOperator(port);
  const std::string code = client.Register();
  ASSERT_EQ(code.size(), 9u);
  ASSERT_EQ(stranger.Register().size(), 9u);
  ASSERT_EQ(strangerOperator.Register().size(), 9u);
  const struct {
    const char* name;
    std::string separator;
  } cases[] = {
      {"U+00A0 no-break space in UTF-8", "\xC2\xA0"},
      {"U+00A0 no-break space as a JSON escape", "\\u00a0"},
      {"U+202F narrow no-break space", "\\u202F"},
      {"U+2007 figure space", "\xE2\x80\x87"},
      {"U+2009 thin space", "\\u2009"},
      {"U+2000 en quad", "\\u2000"},
      {"U+200A hair space", "\\u200a"},
      {"U+205F medium mathematical space", "\\u205f"},
      {"U+3000 ideographic space", "\xE3\x80\x80"},
      {"U+1680 ogham space mark", "\\u1680"},
      {"U+200B zero width space", "\\u200b"},
      {"U+FEFF zero width no-break space", "\xEF\xBB\xBF"},
      {"tab", "\\t"},
      {"line feed", "\\n"},
      {"no-break space and space", "\\u00a0 "},
  };
  for (const auto& c : cases) {
    const std::string spelled = code.substr(0, 3) + c.separator + code.substr(3, 3) + c.separator + code.substr(6);
    EXPECT_EQ(Exchange(stranger, Join(spelled), 1), std::vector<std::string>{Refused(8)}) << c.name;
    EXPECT_EQ(Exchange(strangerOperator, Request(spelled), 1), std::vector<std::string>{Result(code)}) << c.name;
  }
}

// A watched name is a code or a name that a join takes: one longer than a
// joined name may be is refused (error 6), and what the log quotes of it is
// short.
TEST(SignalingServerTest, AWatchedNameIsNoLongerThanAJoinedOne) {
  signaling_server::testing::LocalServerProcess server(SIGNALING_SERVER_PATH);
  const std::string port = server.WsPort();
  ASSERT_FALSE(port.empty()) << "the server did not start";
  Peer watcher(port);
  ASSERT_EQ(watcher.Register().size(), 9u);
  const std::size_t kLongest = signaling_server::CodeBook::kMaxNameBytes;
  const auto told = [](const std::string& name) {
    return R"({"value0":23,"value1":{"value0":[],"value1":")" + name + R"("}})";
  };
  const struct {
    const char* name;
    std::string watched;
    bool taken;
  } cases[] = {
      {"a code", "123456789", true},
      {"a name", "desk-7f3a", true},
      {"the longest name a join takes", std::string(kLongest, 'n'), true},
      {"a byte longer", std::string(kLongest + 1, 'n'), false},
      {"1 MiB", std::string(1024 * 1024, 'n'), false},
      {"as long as a message may be", std::string(signaling_server::Outbox::kMaxMessageBytes - 100, 'n'), false},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> expected{c.taken ? told(c.watched) : Refused(6)};
    EXPECT_EQ(Exchange(watcher, Watch(c.watched), 1), expected) << c.name;
  }
  for (const std::string& line : server.Lines()) EXPECT_LT(line.size(), 400u) << line.substr(0, 400);
}

// A party floods the server with messages of one kind after another, each
// from a connection of its own: whatever it sends, each line of the log
// quotes it short, and its connection's lines are at most the limiter's
// allowance, a few a second more and a count a second of each kind, until it
// closes; every message is written or counted.
TEST(SignalingServerTest, AFloodOfAnyKindCostsTheLogAFewShortLinesASecond) {
  using signaling_server::LogLimiter;
  signaling_server::testing::LocalServerProcess server(SIGNALING_SERVER_PATH);
  const std::string port = server.WsPort();
  ASSERT_FALSE(port.empty()) << "the server did not start";
  Peer reader(port);
  const std::string readerId = reader.Register();
  ASSERT_EQ(readerId.size(), 9u);
  struct Case {
    const char* name;
    std::string message;  // none: a relay of ten bytes to the reader
    std::size_t count;
    std::string kind;     // the lines that name each message
  };
  const Case cases[] = {
      {"watches of a name of 1 MiB", Watch(std::string(1024 * 1024, 'n')), 13, "RECV"},
      {"malformed frames of 4 MiB", std::string(signaling_server::Outbox::kMaxMessageBytes, '{'), 20, "RECV"},
      {"watches of a short name", Watch("desk-7f3a"), 2000, "WATCH"},
      {"relays of ten bytes to a reader", "", 20000, "RELAY"},
  };
  for (const Case& c : cases) {
    std::string id;
    const auto began = std::chrono::steady_clock::now();
    {
      Peer party(port);
      id = party.Register();
      ASSERT_EQ(id.size(), 9u) << c.name;
      const bool relays = c.message.empty();
      const std::string message = relays ? Relay(id, readerId, "0123456789") : c.message;
      for (std::size_t sent = 0; sent < c.count;) {
        const std::size_t batch = std::min<std::size_t>(c.count - sent, 1000);
        for (std::size_t i = 0; i < batch; ++i) ASSERT_TRUE(party.Send(message)) << c.name << ": " << sent + i;
        if (relays) {
          for (std::size_t i = 0; i < batch; ++i) ASSERT_EQ(reader.Receive(), message) << c.name << ": " << sent + i;
        }
        sent += batch;
      }
      EXPECT_EQ(Settle(party).size(), relays ? 0 : c.count) << c.name << ": an answer for each";
    }
    ASSERT_TRUE(vuri::farhand::testing::WaitUntil([&] { return server.Count("CLOSE " + id) == 1; })) << c.name;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
    std::size_t lines = 0;
    for (const std::string& line : server.Lines()) {
      EXPECT_LT(line.size(), 300u) << c.name << ": " << line.substr(0, 300);
      lines += line.find(id) != std::string::npos;
    }
    // Its opening and closing, the allowance, and each second four lines
    // more and a count for each of eight kinds at most.
    EXPECT_LE(lines, 2 + LogLimiter::kBurst + (LogLimiter::kPerSecond + 8) * (seconds.count() + 1))
        << c.name << ": in " << seconds.count() << " s";
    EXPECT_EQ(Logged(server, c.kind, id), c.count + (c.kind == "RECV" ? 2 : 0)) << c.name;
  }
}

// A party registers and then floods the server with joins of the client's
// code (each refused with error 8) and never reads an answer. The server
// closes that connection once what waits for it would pass the outbox's
// bounds, and logs what was waiting then; meanwhile and afterwards an
// operator's requests still reach the client, and a new connection still
// registers.
TEST(SignalingServerTest, APartyThatNeverReadsIsClosedWithWhatWaitsForItBounded) {
  using signaling_server::Outbox;
  signaling_server::testing::LocalServerProcess server(SIGNALING_SERVER_PATH);
  const std::string port = server.WsPort();
  ASSERT_FALSE(port.empty()) << "the server did not start";
  Peer client(port), strangerOperator(port);
  const std::string code = client.Register();
  ASSERT_EQ(code.size(), 9u);
  ASSERT_EQ(strangerOperator.Register().size(), 9u);
  // Its answers back up behind the server's fixed send buffer and its own
  // receive buffer as the kernel sizes it. (A receive buffer of a few
  // kilobytes would not do: filled with the server's small segments, its
  // kernel drops the segments that carry the server's acknowledgements of
  // the joins, and on a loaded machine the joins then wait on backed-off
  // retransmissions for longer than a write may take.)
  Peer flooder(port);
  const std::string flooderId = flooder.Register();
  ASSERT_EQ(flooderId.size(), 9u);

  // The flood goes on until the server closes the connection or says it
  // did: the joins the sockets' buffers hold, which a loaded server reads
  // late, are many and vary. At most far more than those buffers and the
  // outbox together hold.
  const std::size_t kMostJoins = std::size_t{1} << 20;
  std::size_t joins = 0;
  bool taken = true;
  while (taken && joins < kMostJoins) {
    taken = flooder.Send(Join(code));
    if (++joins % 1024 == 0) {
      ASSERT_EQ(Exchange(strangerOperator, Request(code), 1), std::vector<std::string>{Result(code)})
          << "after " << joins << " joins";
      if (server.Count("CLOSE " + flooderId) > 0) break;
    }
  }
  // A loaded server may still be reading what the flooder's buffer holds.
  ASSERT_TRUE(vuri::farhand::testing::WaitUntil([&] { return server.Count("CLOSE " + flooderId) == 1; },
                                                std::chrono::seconds(120)))
      << "the flooding connection was not closed";
  // And it takes no more joins: the first that meets the closed connection fails.
  EXPECT_TRUE(vuri::farhand::testing::WaitUntil([&] { return !flooder.Send(Join(code)); }, std::chrono::seconds(60)))
      << "the server still took joins after " << joins;

  // "OUTBOX FULL <id>: <n> messages, <bytes> bytes waiting; closing"
  std::vector<std::string> full;
  for (const std::string& line : server.Lines()) {
    if (line.rfind("OUTBOX FULL ", 0) == 0) full.push_back(line);
  }
  ASSERT_EQ(full.size(), 1u) << "one connection's outbox filled; the server's last lines:\n" << [&] {
    const std::vector<std::string> lines = server.Lines();
    std::string tail;
    for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) tail += lines[i] + "\n";
    return tail;
  }() << "joins sent: " << joins;
  unsigned long messages = 0, bytes = 0;
  ASSERT_EQ(std::sscanf(full[0].c_str(), ("OUTBOX FULL " + flooderId + ": %lu messages, %lu bytes waiting").c_str(),
                        &messages, &bytes),
            2)
      << full[0];
  EXPECT_EQ(messages, Outbox::kMaxMessages) << "the answers are small: their number is the bound that holds";
  EXPECT_LE(bytes, Outbox::kMaxBytes);
  EXPECT_EQ(bytes, messages * Refused(8).size()) << "each waiting answer is a refusal";

  EXPECT_EQ(Exchange(strangerOperator, Request(code), 1), std::vector<std::string>{Result(code)});
  Peer late(port);
  EXPECT_EQ(late.Register().size(), 9u);
}

// A party relays the largest messages to a receiver until its share of the
// receiver's outbox is full and one is refused to it (error 2). The receiver
// is closed only when it takes nothing for the stall limit after that; one
// that takes them slowly, far slower than the limit for the whole of them,
// keeps its connection.
TEST(SignalingServerTest, AReceiverIsClosedForRelaysOnlyWhenItTakesNothing) {
  using signaling_server::Outbox;
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    bool reads;     // the receiver reads the relays in small pieces
    bool closed;    // the server closes the receiver
  };
  const Case cases[] = {{"a receiver that reads slowly", true, false}, {"a receiver that reads nothing", false, true}};
  constexpr auto kStallLimit = 2s;
  for (const Case& c : cases) {
    signaling_server::testing::LocalServerProcess server(
        SIGNALING_SERVER_PATH, {"--stall-limit-ms", std::to_string(std::chrono::milliseconds(kStallLimit).count())});
    const std::string port = server.WsPort();
    ASSERT_FALSE(port.empty()) << c.name << ": the server did not start";
    Peer receiver(port, /*socketBuffers=*/4096), sender(port);
    const std::string to = receiver.Register(), from = sender.Register();
    ASSERT_EQ(to.size(), 9u) << c.name;
    ASSERT_EQ(from.size(), 9u) << c.name;
    const std::size_t sent = FillShare(sender, from, to);
    const std::size_t refused = Refusals(Settle(sender));
    ASSERT_GT(refused, 0u) << c.name;

    if (c.reads) {
      // 16 KiB every 20 ms: the relays take seconds, more than the limit.
      const auto began = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < sent - refused; ++i) {
        ASSERT_EQ(receiver.ReceiveSlowly(16 * 1024, 20ms), Outbox::kMaxRelayedBytes) << c.name << ": relay " << i;
      }
      EXPECT_GT(std::chrono::steady_clock::now() - began, kStallLimit) << c.name << ": read faster than the limit";
    } else {
      ASSERT_TRUE(vuri::farhand::testing::WaitUntil([&] { return server.Count("CLOSE " + to) == 1; }))
          << c.name << ": not closed";
    }
    EXPECT_EQ(server.Count("OUTBOX STALLED " + to + ":"), c.closed ? 1 : 0) << c.name;
    EXPECT_EQ(server.Count("CLOSE " + to), c.closed ? 1 : 0) << c.name;
  }
}

// Parties join a name that another one watches: each join that moves the
// name tells the watcher, as one notification counted against the joiner's
// share of the watcher's outbox. A party that joins the same name again
// tells nothing new; two that move it back and forth while the watcher reads
// nothing are held at their shares (the latest notification kept), and the
// watcher keeps its connection.
TEST(SignalingServerTest, JoinsReachAWatcherOnlyWithinTheJoinersShare) {
  using signaling_server::Outbox;
  struct Case {
    const char* name;
    bool alternate;      // two parties take turns; else one joins again and again
    std::size_t joins;
    bool watcherReads;   // else its socket's buffers are small and it reads nothing
  };
  const Case cases[] = {
      {"one party joins the same name again and again", false, 20, true},
      {"two parties move the name back and forth", true, 3 * Outbox::kMaxMessages, false},
  };
  for (const Case& c : cases) {
    // A watcher that reads nothing is closed only after a stall limit that this test never reaches.
    signaling_server::testing::LocalServerProcess server(SIGNALING_SERVER_PATH, {"--stall-limit-ms", "600000"});
    const std::string port = server.WsPort();
    ASSERT_FALSE(port.empty()) << c.name << ": the server did not start";
    Peer watcher(port, c.watcherReads ? 0 : 4096), first(port), second(port);
    const std::string watcherId = watcher.Register();
    ASSERT_EQ(watcherId.size(), 9u) << c.name;
    ASSERT_EQ(first.Register().size(), 9u) << c.name;
    ASSERT_EQ(second.Register().size(), 9u) << c.name;
    const std::string name = "desk-7f3a";
    ASSERT_TRUE(watcher.Send(Watch(name))) << c.name;
    if (c.watcherReads) {
      EXPECT_NE(watcher.Receive().find(R"("value0":23)"), std::string::npos) << c.name << ": the watch's answer";
    }

    for (std::size_t i = 0; i < c.joins; ++i) {
      Peer& joiner = c.alternate && i % 2 == 1 ? second : first;
      ASSERT_TRUE(joiner.Send(Join(name))) << c.name << ": join " << i;
    }
    // Each party's messages are handled in order: once its joins have
    // been, the notifications they caused wait for the watcher.
    Settle(first);
    Settle(second);

    if (c.watcherReads) {
      std::size_t told = 0;
      for (const std::string& frame : Settle(watcher)) told += frame.find(R"("value0":23)") != std::string::npos;
      EXPECT_EQ(told, 1u) << c.name << ": the first join moved the name, the others nothing";
    } else {
      // Written or counted, which the log says within a second.
      EXPECT_TRUE(vuri::farhand::testing::WaitUntil([&] { return server.Count("NOTIFICATION KEPT ") > 0; }))
          << c.name;
      EXPECT_EQ(server.Count("OUTBOX FULL " + watcherId + ":"), 0) << c.name;
      EXPECT_EQ(server.Count("CLOSE " + watcherId), 0) << c.name;
    }
  }
}

// The holder named by a GuidNotification frame ("" when the frame is none or
// names no one).
std::string Holder(const std::string& frame) {
  rapidjson::Document doc;
  doc.Parse(frame.c_str());
  if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("value0") || !doc["value0"].IsUint() ||
      doc["value0"].GetUint() != 23) {
    return {};
  }
  const rapidjson::Value& ids = doc["value1"]["value0"];
  return ids.IsArray() && ids.Size() == 1 && ids[0].IsString() ? ids[0].GetString() : "";
}

// Two parties move a watched name back and forth while the first holds its
// whole share of the watcher's outbox (the largest relays, which the watcher
// has not read): the first's notifications do not fit and are kept, and the
// watcher, once it reads, is told the latest holder last.
TEST(SignalingServerTest, AWatcherIsToldTheLatestHolderOfANameAfterNotificationsWereKept) {
  signaling_server::testing::LocalServerProcess server(SIGNALING_SERVER_PATH);
  const std::string port = server.WsPort();
  ASSERT_FALSE(port.empty()) << "the server did not start";
  Peer watcher(port, /*socketBuffers=*/4096), first(port), second(port);
  const std::string watcherId = watcher.Register(), firstId = first.Register(), secondId = second.Register();
  ASSERT_EQ(watcherId.size(), 9u);
  const std::string name = "desk-7f3a";
  ASSERT_TRUE(watcher.Send(Watch(name)));
  ASSERT_EQ(Holder(watcher.Receive()), "") << "no one holds the name yet";
  const std::size_t relayed = FillShare(first, firstId, watcherId);
  ASSERT_GT(Refusals(Settle(first)), 0u);
  for (Peer* joiner : {&second, &first, &second, &first}) {
    ASSERT_TRUE(joiner->Send(Join(name)));
    Settle(*joiner);
  }
  // Written or counted: the first party has logged its relays.
  EXPECT_TRUE(vuri::farhand::testing::WaitUntil([&] { return Logged(server, "NOTIFICATION KEPT", firstId) == 2; }))
      << Logged(server, "NOTIFICATION KEPT", firstId);
  EXPECT_EQ(server.Count("NOTIFICATION KEPT " + firstId + " " + watcherId + ": " + name) +
                server.Count("NOTIFICATION KEPT " + firstId + ":"),
            server.Count("NOTIFICATION KEPT " + firstId));

  // The kept notification is queued once the first party holds less; the
  // notifications come in the order of the joins, between the relays.
  std::vector<std::string> told;
  for (std::size_t frames = 0; frames < relayed + 8 && told.size() < 3; ++frames) {
    const std::string frame = watcher.Receive();
    ASSERT_EQ(frame.rfind("(nothing", 0), std::string::npos) << "after " << frames << " frames";
    if (frame.find(R"("value0":23)") != std::string::npos) told.push_back(Holder(frame));
  }
  EXPECT_EQ(told, (std::vector<std::string>{secondId, secondId, firstId})) << "first is " << firstId;
}

// A party fills its share of a receiver that reads nothing with the largest
// relays, then relays thousands more that are refused. The log names the
// relays taken by their heads, written or counted, and counts the refused
// ones, at most a line a second; no body is logged.
TEST(SignalingServerTest, AFloodOfRefusedRelaysCostsTheLogALineASecond) {
  signaling_server::testing::LocalServerProcess server(SIGNALING_SERVER_PATH);
  const std::string port = server.WsPort();
  ASSERT_FALSE(port.empty()) << "the server did not start";
  Peer receiver(port, /*socketBuffers=*/4096), flooder(port);
  const std::string to = receiver.Register(), from = flooder.Register();
  ASSERT_EQ(to.size(), 9u);
  const std::string small = Relay(from, to, "body-not-logged");
  constexpr unsigned long kSmall = 2000;
  const auto began = std::chrono::steady_clock::now();
  const std::size_t large = FillShare(flooder, from, to);
  for (unsigned long i = 0; i < kSmall; ++i) ASSERT_TRUE(flooder.Send(small)) << i;
  const std::size_t refused = Refusals(Settle(flooder));
  ASSERT_GE(refused, kSmall);
  // "RELAY REFUSED <from>: N messages, M bytes in the last second"
  unsigned long messages = 0, bytes = 0;
  std::size_t refusedLines = 0;
  const auto counted = [&] {
    messages = bytes = refusedLines = 0;
    for (const std::string& line : server.Lines()) {
      unsigned long n = 0, m = 0;
      if (std::sscanf(line.c_str(), ("RELAY REFUSED " + from + ": %lu messages, %lu bytes in the last second").c_str(),
                      &n, &m) == 2) {
        messages += n;
        bytes += m;
        ++refusedLines;
      }
    }
    return messages == refused;
  };
  ASSERT_TRUE(vuri::farhand::testing::WaitUntil(counted)) << messages << " of " << refused << " counted";
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
  EXPECT_LE(refusedLines, static_cast<std::size_t>(seconds.count()) + 1) << "in " << seconds.count() << " s";
  EXPECT_GE(bytes, refused * small.size());
  EXPECT_LE(bytes, refused * signaling_server::Outbox::kMaxRelayedBytes);
  EXPECT_TRUE(vuri::farhand::testing::WaitUntil([&] { return Logged(server, "RELAY", from) == large + kSmall - refused; }))
      << Logged(server, "RELAY", from) << " of " << large + kSmall - refused << " relays logged";
  const std::vector<std::string> lines = server.Lines();
  EXPECT_LT(lines.size(), 100u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("body-not-logged"), std::string::npos) << line;
    EXPECT_LT(line.size(), 200u) << line.substr(0, 200);
  }
}

}  // namespace
