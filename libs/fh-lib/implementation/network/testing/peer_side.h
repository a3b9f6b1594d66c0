#pragma once

// One end of a peer session in a test: its own logic queue and event system,
// a signaling client registered at the local server, and (once made) a peer.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/testing/fake_app_context.h"
#include "libs/fh-lib/implementation/network/peer/fh_peer.h"
#include "libs/quillet/quillet/utils/co_invoker.h"

namespace vuri {
namespace farhand {
namespace testing {

struct PeerSide : FakeAppContext {
  std::optional<FhServer> server;
  CoInvoker stage{co, L"PipelineStage"};
  std::optional<ConnectionID> id;
  std::optional<FhPeer> peer;
  EventSubscriptionList watch{events};

  ~PeerSide() {
    peer.reset();
    stage.Stop();
    server.reset();
  }
  void Register(const std::string& url) {
    stage.Start(
        [this, url] {
          server.emplace(context, url);
          id = server->Register();
        },
        [](bool) {});
  }
  // Runs what is queued; true when something was.
  bool Pump() {
    auto batch = queue.TakeAll();
    for (auto& closure : batch) closure();
    return !batch.empty();
  }
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!Pump()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

}  // namespace testing
}  // namespace farhand
}  // namespace vuri
