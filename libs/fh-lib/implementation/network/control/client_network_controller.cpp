#include "libs/fh-lib/implementation/network/control/client_network_controller.h"

#include <cctype>
#include <exception>
#include <functional>
#include <sstream>
#include <utility>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "base/codecs/encoding.h"
#include "base/config/config.h"
#include "libs/fh-lib/implementation/network/processor/network_processor.h"
#include "libs/fh-lib/implementation/network/stages/client_stages.h"
#include "libs/fh-lib/implementation/network/stages/server_stages.h"

namespace vuri {
namespace farhand {

const wchar_t kSignalingAddressKey[] = L"Фархэнд.Сеть.АдресСервера";
const wchar_t kCaFileKey[] = L"Фархэнд.Сеть.ФайлЦентровСертификации";
const wchar_t kStunServersKey[] = L"Фархэнд.Сеть.STUNСерверы";
const wchar_t kBindAddressKey[] = L"Фархэнд.Сеть.ЛокальныйАдрес";
const char kDefaultSignalingAddress[] = "ws://127.0.0.1:8765/signaling/";

namespace {

using ClientPipeline =
    Pipeline<Stage::ServerConnectReconnect, Stage::ServerRegister, Stage::GetProfileData, Stage::GuidJoin,
             Stage::WaitForPeer, Stage::ProcessAuth, Stage::SendProfileData, Stage::CreateChannels,
             Stage::ProcessNetwork<NetworkProcessor>>;

std::string Utf8(const std::wstring& text) { return EncodeString(text, Encoding::UTF8); }

// "host:port,host:port"; entries that do not parse are logged and skipped.
std::vector<StunServerInfo> ParseStunServers(const std::string& text) {
  std::vector<StunServerInfo> servers;
  std::stringstream in(text);
  std::string entry;
  while (std::getline(in, entry, ',')) {
    const auto colon = entry.rfind(':');
    unsigned long port = 0;
    try {
      if (colon != std::string::npos) port = std::stoul(entry.substr(colon + 1));
    } catch (const std::exception&) {
      port = 0;
    }
    if (colon == std::string::npos || colon == 0 || port == 0 || port > 65535) {
      if (!entry.empty()) FH_LOG(kWarning, L"Ignoring STUN server \"%1%\"", DecodeString(entry, Encoding::UTF8));
      continue;
    }
    servers.push_back(StunServerInfo{entry.substr(0, colon), static_cast<std::uint16_t>(port)});
  }
  return servers;
}

}  // namespace

bool IsValidGuid(const std::string& guid) {
  if (guid.size() != 36) return false;
  for (std::size_t i = 0; i < guid.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? guid[i] != '-' : !std::isxdigit(static_cast<unsigned char>(guid[i]))) return false;
  }
  return true;
}

ClientNetwork::ClientNetwork(AppContext& context, std::chrono::steady_clock::duration reconnectDelay,
                             Stage::TimerFactory makeTimer)
    : context_(context) {
  const ProgramOptionsData& options = context.options;
  if (options.guid) {
    std::string guid = Utf8(*options.guid);
    if (!IsValidGuid(guid)) {
      FH_LOG(kError, L"Incorrect guid: the client does not connect");
      context.events.Emit<Events::GeneralEvents::IncorrectGuid>();
      return;
    }
    mGuid = std::move(guid);
  }
  mSessionId = options.sid;
  mService = options.service;
  const Config& config = Config::Instance();
  mServerAddress = options.fh_address
                       ? Utf8(*options.fh_address)
                       : Utf8(config.Get<std::wstring>(kSignalingAddressKey,
                                                       DecodeString(kDefaultSignalingAddress, Encoding::UTF8)));
  mCaFile = Utf8(config.Get(kCaFileKey));
  mPeerConfiguration.StunServers = ParseStunServers(Utf8(config.Get(kStunServersKey)));
  const std::string bind = Utf8(config.Get(kBindAddressKey));
  if (!bind.empty()) mPeerConfiguration.BindAddress = bind;
  if (options.proxy) mPeerConfiguration.Proxy = ProxyParser::GetProxySettings(*options.proxy);
  mPeerConfiguration.RelayOnly = options.turn_only;
  mPeerConfiguration.StunOnly = options.stun_only;

  ClientPipeline::Stages stages;
  std::get<0>(stages) =
      std::make_unique<Stage::ServerConnectReconnect>(context, mContext, mServerAddress, 5, mCaFile, reconnectDelay,
                                                      makeTimer);
  std::get<1>(stages) = std::make_unique<Stage::ServerRegister>(context, mContext);
  if (mSessionId) std::get<2>(stages) = std::make_unique<Stage::GetProfileData>(context, mContext, *mSessionId);
  if (mGuid) {
    std::get<3>(stages) =
        std::make_unique<Stage::GuidJoin>(context, mContext, *mGuid, true, mService ? Utf8(*mService) : "");
  }
  std::get<4>(stages) = std::make_unique<Stage::WaitForPeer>(context, mContext, mPeerConfiguration);
  if (!mGuid) {
    std::get<5>(stages) =
        std::make_unique<Stage::ProcessAuth>(context, mContext, Stage::ProcessAuth::kSetUpTimeout, makeTimer);
  }
  std::get<6>(stages) = std::make_unique<Stage::SendProfileData>(context, mContext);
  std::get<7>(stages) = std::make_unique<Stage::CreateChannels>(context, mContext);
  std::get<8>(stages) = std::make_unique<Stage::ProcessNetwork<NetworkProcessor>>(context, mContext);
  mPipeline = std::make_unique<PipelineWrapper<ClientPipeline>>(context, std::move(stages));
}

ClientNetwork::~ClientNetwork() { mPipeline.reset(); }

ClientNetworkController::ClientNetworkController(AppContext& context,
                                                 std::chrono::steady_clock::duration reconnectDelay,
                                                 Stage::TimerFactory makeTimer)
    : context_(context), subscriptions_(context.events) {
  SetRtcLogLevel(context.options.debug ? RtcLogLevel::Verbose : RtcLogLevel::Debug);
  EventSystem& events = context.events;
  subscriptions_
      .Connect(std::function<void(const Events::UIEvents::DisconnectClicked&)>(
          [&events](const auto&) { events.Emit<Events::Network::StopConnection>(); }))
      .Connect(std::function<void(const Events::UIEvents::UpdateRegistration&)>(
          [&events](const auto&) { events.Emit<Events::Network::UpdateRegistration>(); }))
      .Connect(std::function<void(const Events::UIEvents::Authorization&)>([&events](const auto& e) {
        events.Emit<Events::Network::AuthorizationDecision>(
            Events::Network::AuthorizationDecision{e.allowed ? 0 : 1});
      }));
  if (context.options.guid) {
    subscriptions_
        .Connect(std::function<void(const Events::Network::Reconnect&)>(
            [&events](const auto&) { events.Emit<Events::UIEvents::ShouldQuit>(); }))
        .Connect(std::function<void(const Events::Network::StopConnection&)>(
            [&events](const auto&) { events.Emit<Events::UIEvents::ShouldQuit>(); }));
  } else {
    subscriptions_.Connect(std::function<void(const Events::Network::StopConnection&)>(
        [&events](const auto&) { events.Emit<Events::Network::UpdateRegistration>(); }));
  }
  context.queue.Emplace([this, reconnectDelay, makeTimer = std::move(makeTimer)] {
    try {
      mNetwork = std::make_unique<ClientNetwork>(context_, reconnectDelay, makeTimer);
    } catch (const std::exception& e) {
      FH_LOG(kError, L"Could not create the client network: %1%", ExceptionText(e));
    }
  });
}

ClientNetworkController::~ClientNetworkController() {
  mNetwork.reset();
  subscriptions_.DisconnectAll();
}

}  // namespace farhand
}  // namespace vuri
