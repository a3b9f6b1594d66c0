#pragma once

// The two ends of a client's session in a test, each on its own logic queue:
// `Watched`, a fake application context that records what the connection
// side announces, and `OperatorSide`, an operator's pipeline (the
// operator-side stages) towards a client, asking for it by its code or
// finding it through a watched guid.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "libs/fh-lib/implementation/network/operator/operator_stages.h"
#include "libs/fh-lib/implementation/network/stages/server_stages.h"
#include "libs/quillet/quillet/utils/pipeline.h"

namespace vuri {
namespace farhand {
namespace testing {

struct Watched : FakeAppContext {
  EventSubscriptionList watch{events};
  std::vector<NetworkStatus> statuses;
  std::vector<std::string> ids;
  int connected = 0;
  int quit = 0;
  int authRequests = 0;

  Watched() {
    watch.Connect(std::function<void(const Events::Network::Status&)>(
        [this](const Events::Network::Status& s) { statuses.push_back(s.status); }));
    watch.Connect(std::function<void(const Events::Network::LocalIdChange&)>(
        [this](const Events::Network::LocalIdChange& e) { ids.push_back(e.id); }));
    watch.Connect(std::function<void(const Events::Network::Connected&)>([this](const auto&) { ++connected; }));
    watch.Connect(std::function<void(const Events::UIEvents::ShouldQuit&)>([this](const auto&) { ++quit; }));
    watch.Connect(std::function<void(const Events::Network::RequireAuthentication&)>(
        [this](const auto&) { ++authRequests; }));
  }
  // Runs what is queued; true when something was.
  bool Pump() {
    auto batch = queue.TakeAll();
    for (auto& closure : batch) closure();
    return !batch.empty();
  }
};

template <class TRequest>
using OperatorPipeline =
    Pipeline<Stage::ServerConnectReconnect, Stage::ServerRegister, TRequest, Stage::CreatePeer, Stage::WaitForAuth,
             Stage::WaitProfileData, Stage::WaitForChannels, Stage::ProcessNetwork<OperatorProcessor>>;

struct OperatorSide : Watched {
  NetworkContext network;
  std::unique_ptr<IPipelineWrapper> pipeline;

  // Asks for the client `code` and waits for the user's consent.
  void Start(const std::string& url, const std::string& code) {
    Build(url, std::make_unique<Stage::RequestConnectionById>(context, network, code), true);
  }
  // Watches `guid` at the server (after joining it itself when `joinItself`)
  // and asks for whoever joins it; such a client asks no consent.
  void StartGuid(const std::string& url, const std::string& guid, bool joinItself) {
    watch.Connect(std::function<void(const Events::Network::LocalIdChange&)>([this, guid, joinItself](const auto&) {
      if (joinItself) network.mServer->JoinGuid(guid, true, "");
      network.mServer->GetSignalServerProcessor()->Send(ConnectionGuidRequest{guid, ""});
    }));
    Build(url, std::make_unique<Stage::RequestConnectionGuid>(context, network), false);
  }
  ~OperatorSide() { pipeline.reset(); }

 private:
  template <class TRequest>
  void Build(const std::string& url, std::unique_ptr<TRequest> request, bool consent) {
    PeerConnectionConfiguration configuration;
    configuration.BindAddress = "127.0.0.1";
    typename OperatorPipeline<TRequest>::Stages stages;
    std::get<0>(stages) = std::make_unique<Stage::ServerConnectReconnect>(context, network, url, 5);
    std::get<1>(stages) = std::make_unique<Stage::ServerRegister>(context, network);
    std::get<2>(stages) = std::move(request);
    std::get<3>(stages) = std::make_unique<Stage::CreatePeer>(context, network, configuration);
    if (consent) std::get<4>(stages) = std::make_unique<Stage::WaitForAuth>(context, network);
    std::get<5>(stages) = std::make_unique<Stage::WaitProfileData>(context, network);
    std::get<6>(stages) = std::make_unique<Stage::WaitForChannels>(context, network);
    std::get<7>(stages) = std::make_unique<Stage::ProcessNetwork<OperatorProcessor>>(context, network);
    pipeline = std::make_unique<PipelineWrapper<OperatorPipeline<TRequest>>>(context, std::move(stages));
  }
};

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
