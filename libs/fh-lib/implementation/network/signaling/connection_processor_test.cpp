#include "libs/fh-lib/implementation/network/signaling/connection_processor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"
#include "libs/fh-lib/implementation/messages/peer_serialization.h"
#include "libs/quillet/quillet/co_context.h"

namespace vuri {
namespace farhand {
namespace {

// A connection that only names its frames' source.
struct FakeConnection {
  struct Open {
    const FakeConnection* source;
  };
  struct Error {
    const FakeConnection* source;
    std::string text;
  };
  struct Closed {
    const FakeConnection* source;
  };
  struct MessageBinary {
    const FakeConnection* source;
    std::vector<std::byte> data;
  };
  struct MessageString {
    const FakeConnection* source;
    std::string data;
  };
  void Send(std::vector<std::byte>&&) {}
};

using Processor = ConnectionProcessor<FakeConnection, PeerSerialization>;

struct Session : testing::FakeAppContext {
  FakeConnection connection;
  std::optional<Processor> processor{std::in_place, context, connection};
  // What the handlers saw: "mouse <x>" or "error".
  std::vector<std::string> seen;
  std::optional<EventSubscriptionList> controller;

  // Subscribes the message handlers, as a session's controller does.
  void CreateController() {
    controller.emplace(events);
    controller->Connect(std::function<void(const Messages::Mouse::State&)>(
        [this](const Messages::Mouse::State& m) { seen.push_back("mouse " + std::to_string(m.x)); }));
    controller->Connect(std::function<void(const NetworkError<SerializationError>&)>(
        [this](const auto&) { seen.push_back("error"); }));
  }
  void ArriveMouse(int x, std::size_t padding = 0) {
    Messages::Mouse::State state;
    state.x = x;
    const std::string record = PeerSerialization().Serialize(state);
    std::vector<std::byte> frame(record.size() + 1 + padding, std::byte{0});
    std::memcpy(frame.data(), record.data(), record.size());
    events.Emit<FakeConnection::MessageBinary>(FakeConnection::MessageBinary{&connection, std::move(frame)});
  }
  void ArriveText(std::string text) {
    events.Emit<FakeConnection::MessageString>(FakeConnection::MessageString{&connection, std::move(text)});
  }
  void Pump() {
    for (auto& closure : queue.TakeAll()) closure();
  }
};

std::vector<std::string> Mice(int from, int to) {
  std::vector<std::string> out;
  for (int x = from; x <= to; ++x) out.push_back("mouse " + std::to_string(x));
  return out;
}

TEST(ConnectionProcessorTest, HeldFramesReachHandlersLaterInOrderOfArrival) {
  struct Case {
    const char* name;
    bool hold;
    // Frames raised before Release / after Release and one more arrival.
    std::vector<std::string> before, after;
  };
  const Case cases[] = {
      {"not held: raised on arrival, to nobody", false, {}, {"mouse 3"}},
      {"held: kept, then raised in order", true, {}, {"mouse 1", "error", "mouse 2", "mouse 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    if (c.hold) s.processor->Hold();
    s.ArriveMouse(1);
    s.ArriveText("\x0d");  // a record cut short
    s.ArriveMouse(2);
    s.CreateController();
    EXPECT_EQ(s.seen, c.before);
    s.processor->Release();
    s.ArriveMouse(3);
    EXPECT_EQ(s.seen, c.after);
    EXPECT_FALSE(s.processor->IsHolding());
  }
}

// The root controller creates the session's controllers in a closure queued
// by Connected; the release is queued after it and finds them.
TEST(ConnectionProcessorTest, QueuedReleaseRunsBehindTheClosuresQueuedBeforeIt) {
  Session s;
  s.processor->Hold();
  s.ArriveMouse(1);
  s.queue.Emplace([&s] { s.CreateController(); });
  s.processor->ReleaseAfterQueued();
  s.ArriveMouse(2);
  EXPECT_TRUE(s.seen.empty());
  s.Pump();
  s.ArriveMouse(3);
  EXPECT_EQ(s.seen, Mice(1, 3));
}

TEST(ConnectionProcessorTest, KeptFramesAreBoundedAndGoWithTheProcessor) {
  testing::LogCapture log;
  const std::wstring kDropped = L"Frame dropped:";
  {
    SCOPED_TRACE("frame count");
    Session s;
    s.processor->Hold();
    for (int x = 1; x <= static_cast<int>(Processor::kKeptFramesLimit) + 2; ++x) s.ArriveMouse(x);
    s.CreateController();
    s.processor->Release();
    EXPECT_EQ(s.seen, Mice(1, static_cast<int>(Processor::kKeptFramesLimit)));
    EXPECT_EQ(log.Count(kDropped), 1);
  }
  {
    SCOPED_TRACE("bytes");
    Session s;
    s.processor->Hold();
    const std::size_t half = Processor::kKeptBytesLimit / 2;
    s.ArriveMouse(1, half);
    s.ArriveMouse(2, half);  // one byte more than what is left
    s.ArriveMouse(3);
    s.CreateController();
    s.processor->Release();
    EXPECT_EQ(s.seen, (std::vector<std::string>{"mouse 1", "mouse 3"}));
    EXPECT_EQ(log.Count(kDropped), 2);
  }
  {
    SCOPED_TRACE("processor gone before its queued release");
    Session s;
    s.processor->Hold();
    s.ArriveMouse(1);
    s.CreateController();
    s.processor->ReleaseAfterQueued();
    s.processor.reset();
    s.Pump();
    EXPECT_TRUE(s.seen.empty());
  }
  {
    SCOPED_TRACE("a handler ends the session during the release");
    Session s;
    s.processor->Hold();
    for (int x = 1; x <= 3; ++x) s.ArriveMouse(x);
    s.CreateController();
    s.controller->Connect(std::function<void(const Messages::Mouse::State&)>([&s](const auto& m) {
      if (m.x == 2) s.processor.reset();
    }));
    s.processor->Release();
    EXPECT_EQ(s.seen, Mice(1, 2));
  }
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
