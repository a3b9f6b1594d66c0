#pragma once

// The controller of the client's network side. It installs the WebRTC
// library's log bridge, turns the dialog's requests into network events
// (disconnect, new registration, the consent answer), decides what a stopped
// connection leads to (with "guid": quit; without: register again) and, from
// a closure queued on the logic thread, creates the one ClientNetwork that
// owns the connection pipeline.
//
// ClientNetwork reads its settings from the program options and the
// configuration store:
//   "fh_address" option, else kSignalingAddressKey (default: the local
//     signaling server on 127.0.0.1, never a public host);
//   kCaFileKey: PEM CAs trusted for a wss server besides the system store;
//   kStunServersKey: "host:port" entries separated by commas (default none);
//   kBindAddressKey: gather host candidates only on this local address;
//   the "proxy" option (ProxyParser): the HTTP proxy of the peer connection,
//     none when the option is absent or cannot be read;
//   "turn_only", "stun_only": relayed candidates only, no TURN server.
// A "guid" option that is not a 36-byte identity (dashes at 8, 13, 18, 23,
// hexadecimal digits elsewhere) raises Events::GeneralEvents::IncorrectGuid
// and builds no pipeline: nothing connects.
//
// Threads: constructed on the main thread before the logic thread runs;
// everything else on the logic thread.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/fh-lib/implementation/network/network_context.h"
#include "libs/fh-lib/implementation/network/peer/rtc_peer_connection.h"
#include "libs/fh-lib/implementation/network/stages/deadline.h"
#include "libs/quillet/quillet/utils/pipeline.h"

namespace vuri {
namespace farhand {

extern const wchar_t kSignalingAddressKey[];
extern const wchar_t kCaFileKey[];
extern const wchar_t kStunServersKey[];
extern const wchar_t kBindAddressKey[];
extern const char kDefaultSignalingAddress[];

// True for a 36-byte identity with '-' at 8, 13, 18 and 23 and hexadecimal
// digits everywhere else.
bool IsValidGuid(const std::string& guid);

class ClientNetwork {
 public:
  // `reconnectDelay`: the wait before a new attempt after a server failure.
  // `makeTimer`: makes the stages' "ReconnectTimer" and "SetUpTimer" (empty
  // for plain Sleepers; a test gives timers that it fires).
  ClientNetwork(AppContext& context, std::chrono::steady_clock::duration reconnectDelay,
                Stage::TimerFactory makeTimer = {});
  ~ClientNetwork();
  ClientNetwork(const ClientNetwork&) = delete;
  ClientNetwork& operator=(const ClientNetwork&) = delete;

  bool HasPipeline() const { return mPipeline != nullptr; }
  const std::string& ServerAddress() const { return mServerAddress; }
  const PeerConnectionConfiguration& PeerConfiguration() const { return mPeerConfiguration; }
  NetworkContext& Context() { return mContext; }

 private:
  AppContext& context_;
  std::optional<std::string> mGuid;
  std::optional<std::wstring> mSessionId;
  std::optional<std::wstring> mService;
  std::string mServerAddress;
  std::string mCaFile;
  NetworkContext mContext;
  PeerConnectionConfiguration mPeerConfiguration;
  std::unique_ptr<IPipelineWrapper> mPipeline;
};

class ClientNetworkController final : public IController {
 public:
  explicit ClientNetworkController(
      AppContext& context, std::chrono::steady_clock::duration reconnectDelay = std::chrono::seconds(5),
      Stage::TimerFactory makeTimer = {});
  ~ClientNetworkController() override;
  void Draw() override {}

  // The network once the queued creation has run (tests).
  ClientNetwork* Network() { return mNetwork.get(); }

 private:
  AppContext& context_;
  EventSubscriptionList subscriptions_;
  std::unique_ptr<ClientNetwork> mNetwork;
};

}  // namespace farhand
}  // namespace vuri
