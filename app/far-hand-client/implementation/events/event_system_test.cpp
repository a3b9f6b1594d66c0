#include "app/far-hand-client/implementation/events/event_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/app_events.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_co_awaiter.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "app/far-hand-client/implementation/testing/log_capture.h"

namespace vuri {
namespace farhand {
namespace {

struct Ping {
  int value;
};
struct Pong {};
struct Other {};

// A subscriber with members, for the owner rules.
struct Subscriber {
  std::vector<int>* seen;
  void OnPing(const Ping& p) { seen->push_back(p.value); }
  void OnPingAgain(const Ping& p) { seen->push_back(-p.value); }
};

class EventSystemTest : public ::testing::Test {
 protected:
  testing::LogCapture log;
  EventSystem events;
};

TEST_F(EventSystemTest, EmitsInSubscriptionOrderAndTracesTheReadableName) {
  std::vector<std::string> calls;
  auto& list = events.GetList<Ping>();
  list.Connect([&](const Ping& p) { calls.push_back("a" + std::to_string(p.value)); });
  list.Connect([&](const Ping& p) { calls.push_back("b" + std::to_string(p.value)); });
  events.Emit<Ping>(7);
  EXPECT_EQ(calls, (std::vector<std::string>{"a7", "b7"}));
  EXPECT_TRUE(log.Has(L"RECEIVED EVENT: vuri::farhand::(anonymous namespace)::Ping")) << log.Dump();

  // An event nobody listens to is still traced and makes its list.
  events.Emit<Events::GeneralEvents::GetUserInfo>();
  EXPECT_TRUE(log.Has(L"RECEIVED EVENT: vuri::farhand::Events::GeneralEvents::GetUserInfo"));
  EXPECT_EQ(events.GetList<Events::GeneralEvents::GetUserInfo>().Size(), 0u);
}

TEST_F(EventSystemTest, MutedTypesRunHandlersWithoutTrace) {
  int calls = 0;
  events.GetList<Pong>().Connect([&](const Pong&) { ++calls; });
  events.DisableLog<Pong>();
  events.DisableLog<Pong>();
  events.Emit<Pong>();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(log.Has(L"Pong"));
}

TEST_F(EventSystemTest, ConnectionIdsAndOwnerRefusal) {
  std::vector<int> seen;
  Subscriber s{&seen};
  auto& list = events.GetList<Ping>();
  auto first = list.Connect(&Subscriber::OnPing, &s);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, 0u);
  // The same owner is refused whatever member it names; no id is used up.
  EXPECT_FALSE(list.Connect(&Subscriber::OnPingAgain, &s).has_value());
  list.Disconnect(0);
  EXPECT_FALSE(list.IsConnected(0));
  EXPECT_EQ(list.Connect([](const Ping&) {}), 1u);
  list.Disconnect(99);  // unknown ids are ignored
  EXPECT_EQ(list.Size(), 1u);
}

TEST_F(EventSystemTest, HandlerExceptionsAreLoggedAndTheRestRun) {
  std::vector<int> ran;
  auto& list = events.GetList<Ping>();
  list.Connect([&](const Ping&) { ran.push_back(1); });
  list.Connect([&](const Ping&) -> void { throw std::runtime_error("broken handler"); });
  list.Connect([&](const Ping&) -> void { throw 42; });
  list.Connect([&](const Ping&) { ran.push_back(4); });
  EXPECT_NO_THROW(events.Emit<Ping>(1));
  EXPECT_EQ(ran, (std::vector<int>{1, 4}));
  EXPECT_TRUE(log.Has(L"EVENT HANDLE EXCEPTION vuri::farhand::(anonymous namespace)::Ping: broken handler"));
  EXPECT_TRUE(log.Has(L"EVENT HANDLE UNKNOWN EXCEPTION vuri::farhand::(anonymous namespace)::Ping"));
}

// Changes of a list while its emission runs: the main crash risk. Each row
// is one kind of change made by the first handler; ASan checks the walk.
TEST_F(EventSystemTest, ListChangesDuringEmission) {
  struct Case {
    const char* name;
    std::vector<std::string> first_emission;
    std::vector<std::string> second_emission;
  };
  const Case cases[] = {
      {"subscribe-new", {"h0", "h1"}, {"h0", "h1", "new"}},
      {"remove-self", {"h0", "h1"}, {"h1"}},
      {"remove-later", {"h0"}, {"h0"}},
      {"subscribe-many", {"h0", "h1"}, {"h0", "h1", "new", "new", "new", "new", "new", "new", "new", "new"}},
      {"nested-remove-self", {"h0", "h0", "h1", "h1"}, {"h1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventSystem local;
    std::vector<std::string> calls;
    auto& list = local.GetList<Ping>();
    const std::string kind = c.name;
    std::uint64_t h1 = 0;
    std::uint64_t h0 = 0;
    int depth = 0;
    h0 = list.Connect([&](const Ping&) {
      calls.push_back("h0");
      if (kind == "subscribe-new") {
        if (calls.size() == 1) list.Connect([&](const Ping&) { calls.push_back("new"); });
      } else if (kind == "subscribe-many") {
        // Enough to make the entries' storage move.
        if (calls.size() == 1) {
          for (int i = 0; i < 8; ++i) list.Connect([&](const Ping&) { calls.push_back("new"); });
        }
      } else if (kind == "remove-self") {
        list.Disconnect(h0);
      } else if (kind == "remove-later") {
        list.Disconnect(h1);
      } else if (kind == "nested-remove-self") {
        if (++depth == 1) {
          local.Emit<Ping>(0);
          list.Disconnect(h0);
        }
      }
    });
    h1 = list.Connect([&](const Ping&) { calls.push_back("h1"); });
    local.Emit<Ping>(0);
    EXPECT_EQ(calls, c.first_emission);
    calls.clear();
    depth = 5;
    local.Emit<Ping>(0);
    EXPECT_EQ(calls, c.second_emission);
  }
}

TEST_F(EventSystemTest, TypeIndexesAreDenseAndTheTableGrows) {
  struct FreshA {};
  struct FreshB {};
  const auto a = EventTypeIndex<FreshA>();
  const auto b = EventTypeIndex<FreshB>();
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(EventTypeIndex<FreshA>(), a);
  events.GetList<FreshB>();
  EXPECT_GE(events.TableSize(), b + 1);
  EXPECT_EQ(events.ListAt(a), nullptr);
}

TEST_F(EventSystemTest, ForwardingTurnsOneEventIntoAnotherWithinTheEmission) {
  std::vector<std::string> order;
  EventSubscriptionList subs(events);
  subs.Connect(&EventSystem::Forward<Events::System::Exit, Events::UIEvents::ShouldQuit>, &events);
  // A second forwarding of the same source is refused.
  subs.Connect(&EventSystem::Forward<Events::System::RedrawUiEvent, Events::UIEvents::ShouldQuit>, &events);
  subs.Connect<Events::System::Exit>([&](const Events::System::Exit&) { order.push_back("exit"); });
  subs.Connect<Events::UIEvents::ShouldQuit>([&](const Events::UIEvents::ShouldQuit&) { order.push_back("quit"); });
  events.Emit<Events::UIEvents::ShouldQuit>();
  EXPECT_EQ(order, (std::vector<std::string>{"exit", "quit"}));
  EXPECT_EQ(subs.Count(), 3u);
  EXPECT_LT(log.IndexOf(L"Events::UIEvents::ShouldQuit"), log.IndexOf(L"Events::System::Exit"));
}

TEST_F(EventSystemTest, SubscriptionListRemovesNewestFirstAndSkipsWhatIsGone) {
  int calls = 0;
  {
    EventSubscriptionList subs(events);
    subs.Connect<Ping>([&](const Ping&) { ++calls; });
    subs.Connect<Pong>([&](const Pong&) { ++calls; });
    subs.Connect<Other>([&](const Other&) { ++calls; });
    // Removed directly before the list goes: destruction leaves it alone.
    events.GetList<Pong>().Disconnect(0);
    events.GetList<Pong>().Connect([&](const Pong&) { calls += 100; });
  }
  events.Emit<Ping>(1);
  events.Emit<Pong>();
  events.Emit<Other>();
  EXPECT_EQ(calls, 100);
}

TEST_F(EventSystemTest, SubscriptionPastTheCapacityIsRefused) {
  int calls = 0;
  {
    EventSubscriptionList subs(events);
    for (std::size_t i = 0; i < EventSubscriptionList::kCapacity; ++i) {
      subs.Connect<Ping>([](const Ping&) {});
    }
    subs.Connect<Pong>([&](const Pong&) { ++calls; });
    EXPECT_EQ(subs.Count(), EventSubscriptionList::kCapacity);
    EXPECT_TRUE(log.Has(L"Subscription list is full (512 records)"));
    events.Emit<Pong>();
    EXPECT_EQ(calls, 0);
  }
  EXPECT_EQ(events.GetList<Ping>().Size(), 0u);
}

// Every event of the catalogue can be raised and handled.
template <class... E>
int RaiseEach(EventSystem& events) {
  int handled = 0;
  (events.GetList<E>().Connect([&handled](const E&) { ++handled; }), ...);
  (events.Emit<E>(E{}), ...);
  return handled;
}

TEST_F(EventSystemTest, TheCatalogueRaisesEveryType) {
  namespace ui = Events::UIEvents;
  namespace view = Events::ConnectionDialogView;
  namespace net = Events::Network;
  namespace cb = clipboard::events;
  namespace fe = files::events;
  namespace rc = remotecontrol::events;
  using files::Direction;
  const int handled = RaiseEach<
      ui::UpdateRegistration, ui::DisconnectClicked, ui::ShouldQuit, ui::Authorization, ui::ClientSendMouseState,
      ui::ClientSendCursor, ui::ForceUnpressAllHostKeys, Events::System::Exit, Events::System::RedrawUiEvent,
      Events::System::DisplayChangeEvent, view::CloseButtonClickedEvent, view::CloseDecision<true>,
      view::CloseDecision<false>, view::DisconnectButtonClickedEvent, view::DisconectDecision<true>,
      view::DisconectDecision<false>, view::UpdateButtonClickedEvent, view::CopyButtonClickedEvent,
      view::AuthDecision<true>, view::AuthDecision<false>, Events::ConnectionDialogController::DecisionTimerEvent,
      Events::GeneralEvents::GetUserInfo, Events::GeneralEvents::IncorrectGuid, Events::KeyboardHook::PressedCtrlV,
      Events::SessionEvents::SessionStateChangeEvent, Events::SessionEvents::VirtualDesktopChangeEvent,
      Events::SessionEvents::ElevatedWindowFocusedEvent, net::Status, net::LocalIdChange,
      net::SelfProfileDataReceived, net::RemoteProfileDataReceived, net::StartConnection,
      net::RequireAuthentication, net::AuthorizationDecision, net::Connected, net::StopConnection,
      net::UpdateRegistration, net::Reconnect, net::RequestConnection,
      Events::StreamEncoding::DisplayConfigurationChanged, Events::StreamEncoding::PacketEncoded,
      Events::StreamEncoding::StreamUpdated, cb::ChunksInfo<cb::TRANSFER_RECV>, cb::ChunksInfo<cb::TRANSFER_SEND>,
      cb::ClipboardProvidesFiles, cb::ClipboardProvidesOtherData, cb::FilesInClipboard,
      cb::ProvideClipboard<cb::READING>, cb::ProvideClipboard<cb::WRITING>, cb::ProvideClipboard<cb::TRANSFER_RECV>,
      cb::ProvideClipboard<cb::TRANSFER_SEND>, cb::ProvideData<cb::READING>, cb::ProvideData<cb::WRITING>,
      cb::RequestData<cb::READING>, cb::RequestData<cb::WRITING>, cb::RequestData<cb::TRANSFER_RECV>,
      cb::RequestData<cb::TRANSFER_SEND>, cb::SendChunk<cb::TRANSFER_RECV>, cb::SendChunk<cb::TRANSFER_SEND>,
      files::CancelAllClickedEvent, files::CancelAllDecision<true>, files::CancelAllDecision<false>,
      files::CloseClickedEvent, files::CloseDecision<true>, files::CloseDecision<false>, files::DiskIsFullAccept,
      files::OverwriteFilesDecision<true>, files::OverwriteFilesDecision<false>, fe::ChunkWritten,
      fe::DownloadFinished, fe::FileCopyMessage<Direction::RECEIVING>, fe::FileCopyMessage<Direction::SENDING>,
      fe::FileDataChunk<Direction::RECEIVING>, fe::FileDataChunk<Direction::SENDING>,
      fe::FileDataChunkAck<Direction::RECEIVING>, fe::FileDataChunkAck<Direction::SENDING>,
      fe::FileSendingSession<Direction::RECEIVING>, fe::FileSendingSession<Direction::SENDING>, fe::FilesAdded,
      fe::FilesList<Direction::RECEIVING>, fe::FilesList<Direction::SENDING>, fe::NotEnoughSpace,
      fe::NotifyAddDownloadFilesList, fe::NotifyChunkWritten, fe::NotifyDownloadFinished, fe::NotifyGetLocalFiles,
      fe::NotifyGetRemoteFiles, fe::NotifyResetLocalFiles, fe::NotifyResetRemoteFiles, fe::RequestFilePaths,
      fe::RequestOverwriteFiles, rc::GetDisplayManager, rc::GetEmulationInput, rc::GetScreenCapturer,
      rc::ReturnDisplayManager, rc::ReturnEmulationInput, rc::ReturnScreenCapturer>(events);
  EXPECT_EQ(handled, 97);
  // Each template argument is a type of its own, with a list of its own.
  EXPECT_NE(EventTypeIndex<cb::ProvideClipboard<cb::READING>>(), EventTypeIndex<cb::ProvideClipboard<cb::WRITING>>());
}

// A stage coroutine that waits for an event through the awaiter.
class AwaiterTest : public EventSystemTest {
 protected:
  SafeQueue queue;
  CoContext co;
  informers::InfoDataStorage info;
  ProgramOptionsData options;
  testing::FakeGUIContext gui;
  AppContext context{events, queue, gui, info, options, co};
};

TEST_F(AwaiterTest, ResumesWithTheEventAndRemovesItsEntry) {
  std::vector<std::string> trace;
  events.GetList<Ping>().Connect([&](const Ping&) { trace.push_back("first"); });
  CoRoutine stage(co, [&] {
    EventCoAwaiter<Ping> awaiter(context);
    const Ping got = awaiter.Await();
    trace.push_back("stage got " + std::to_string(got.value));
  });
  stage.Resume();
  EXPECT_EQ(events.GetList<Ping>().Size(), 2u);
  events.GetList<Ping>().Connect([&](const Ping&) { trace.push_back("last"); });
  events.Emit<Ping>(42);
  EXPECT_TRUE(stage.Finished());
  EXPECT_EQ(trace, (std::vector<std::string>{"first", "stage got 42", "last"}));
  EXPECT_EQ(events.GetList<Ping>().Size(), 2u);
  EXPECT_TRUE(log.Has(L"AWAITING ON vuri::farhand::(anonymous namespace)::Ping..."));
  events.Emit<Ping>(43);  // nothing left to resume
}

TEST_F(AwaiterTest, AStoppedStageDropsItsSubscription) {
  bool returned = false;
  {
    CoRoutine stage(co, [&] {
      EventCoAwaiter<Ping> awaiter(context);
      awaiter.Await();
      returned = true;
    });
    stage.Resume();
    EXPECT_EQ(events.GetList<Ping>().Size(), 1u);
  }
  EXPECT_EQ(events.GetList<Ping>().Size(), 0u);
  events.Emit<Ping>(1);
  EXPECT_FALSE(returned);
}

}  // namespace
}  // namespace farhand
}  // namespace vuri
