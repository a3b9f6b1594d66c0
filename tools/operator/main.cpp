// The test operator: joins a client by its code through a signaling server,
// waits for the user's consent, opens the peer and then sends peer messages
// given as arguments or on stdin, one per line, printing every message it
// receives on one line. Built from the operator-side connection stages.
//
//   operator --server URL (--code ID | --guid CODE) [--bind ADDRESS]
//            [--ca FILE] [--save-packets FILE] [--timeout-s N]
//            [--exit-after-connected] [--files-dir DIR] [--stop-at-offer]
//            [COMMAND...]
// --code asks for the client ID (or the client that joined the code ID), given
// with or without the spaces the client's window shows ("12 34 56 78 9");
// --guid watches CODE at the server and asks for the first client other than
// itself that the server announces under it (such a client asks its user no
// consent, so there is no consent to wait for).
// Commands: "mouse X Y [PRESSED BUTTON]", "key CODE PRESSED", "keyframe",
// "display INDEX", "logs DAYS", "disconnect" (the disconnect notice to the
// client), "wait MS", "quit", and the clipboard and file commands of
// transfers.h (received files go to --files-dir, by default "received" in the
// current folder).
// --stop-at-offer: as the client's offer arrives, prints "OFFER" and stops
// the whole process (SIGSTOP) before anything answers it: an operator that
// goes away in the middle of the set-up (a test then kills it).
// Output lines: "STATUS n", "CONNECTED", "RECV <message type>",
// "PACKET <size>", "STOPPED", "ERROR <text>", "OFFER". Received "desktop_over_dc"
// packets are appended to the --save-packets file as they come.
// Exit code: 0 after a connected session, 1 otherwise.

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "base/codecs/encoding.h"
#include "libs/quillet/quillet/utils/pipeline.h"
#include "libs/fh-lib/implementation/network/operator/operator_stages.h"
#include "libs/fh-lib/implementation/network/stages/server_stages.h"
#include "tools/operator/transfers.h"

namespace vuri {
namespace farhand {
namespace {

// The operator's stages around the stage `TRequest` that picks the client.
template <class TRequest>
using OperatorPipeline =
    Pipeline<Stage::ServerConnectReconnect, Stage::ServerRegister, TRequest, Stage::CreatePeer, Stage::WaitForAuth,
             Stage::WaitProfileData, Stage::WaitForChannels, Stage::ProcessNetwork<OperatorProcessor>>;

struct Options {
  std::string server;
  std::string code;
  std::string guid;
  std::string bind;
  std::string ca;
  std::string savePackets;
  std::string filesDir = "received";
  int timeoutSeconds = 60;
  bool exitAfterConnected = false;
  bool stopAtOffer = false;
  std::vector<std::string> commands;
};

void Out(const std::string& line) { std::cout << line << std::endl; }

class Operator {
 public:
  explicit Operator(const Options& options) : options_(options) {}

  int Run() {
    Subscribe();
    if (options_.guid.empty()) {
      pipeline_ = MakePipeline(std::make_unique<Stage::RequestConnectionById>(context_, network_, options_.code));
    } else {
      // Watch the code once registered; the server answers with who joined.
      watch_.Connect(std::function<void(const Events::Network::LocalIdChange&)>([this](const auto&) {
        if (network_.mServer) {
          network_.mServer->GetSignalServerProcessor()->Send(ConnectionGuidRequest{options_.guid, ""});
        }
      }));
      pipeline_ = MakePipeline(std::make_unique<Stage::RequestConnectionGuid>(context_, network_));
    }

    std::thread reader([this] {
      std::string line;
      while (!done_ && std::getline(std::cin, line)) {
        queue_.Emplace([this, line] { Command(line); });
      }
    });
    reader.detach();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options_.timeoutSeconds);
    while (!done_ && std::chrono::steady_clock::now() < deadline) {
      auto batch = queue_.TakeAll();
      for (auto& closure : batch) closure();
      if (waitUntil_ && std::chrono::steady_clock::now() >= *waitUntil_) {
        waitUntil_.reset();
        RunPending();
        continue;
      }
      // Everything that can stop the run comes through the queue (other
      // threads raise their events through it) or through a `wait` command's
      // end, so nothing else needs looking at while the queue is empty.
      if (batch.empty()) {
        queue_.WaitWhileIdleUntil(waitUntil_ ? std::min(deadline, *waitUntil_) : deadline);
      }
    }
    transfers_.reset();
    pipeline_.reset();
    network_.ResetPeer();
    network_.mServer.reset();
    return connected_ ? 0 : 1;
  }

 private:
  template <class TRequest>
  std::unique_ptr<IPipelineWrapper> MakePipeline(std::unique_ptr<TRequest> request) {
    PeerConnectionConfiguration configuration;
    if (!options_.bind.empty()) configuration.BindAddress = options_.bind;
    typename OperatorPipeline<TRequest>::Stages stages;
    std::get<0>(stages) = std::make_unique<Stage::ServerConnectReconnect>(context_, network_, options_.server, 5,
                                                                          options_.ca);
    std::get<1>(stages) = std::make_unique<Stage::ServerRegister>(context_, network_);
    std::get<2>(stages) = std::move(request);
    std::get<3>(stages) = std::make_unique<Stage::CreatePeer>(context_, network_, configuration);
    // A client that joined a code asks its user nothing.
    if (options_.guid.empty()) std::get<4>(stages) = std::make_unique<Stage::WaitForAuth>(context_, network_);
    std::get<5>(stages) = std::make_unique<Stage::WaitProfileData>(context_, network_);
    std::get<6>(stages) = std::make_unique<Stage::WaitForChannels>(context_, network_);
    std::get<7>(stages) = std::make_unique<Stage::ProcessNetwork<OperatorProcessor>>(context_, network_);
    return std::make_unique<PipelineWrapper<OperatorPipeline<TRequest>>>(context_, std::move(stages));
  }

  template <class M>
  void Print() {
    watch_.Connect(std::function<void(const M&)>(
        [](const M&) { Out("RECV " + EncodeString(ReadableTypeName(typeid(M)), Encoding::UTF8)); }));
  }
  template <std::size_t... I>
  void PrintAll(std::index_sequence<I...>) {
    (Print<std::tuple_element_t<I, PeerMessageSet>>(), ...);
  }

  void Subscribe() {
    if (options_.stopAtOffer) {
      // Subscribed before the peer exists, so this runs before the peer's
      // own handler could answer the offer.
      watch_.Connect(std::function<void(const TransmitRequest<RtcDescription>&)>([](const auto&) {
        Out("OFFER");
        std::raise(SIGSTOP);
      }));
    }
    watch_.Connect(std::function<void(const Events::Network::Status&)>(
        [](const Events::Network::Status& s) { Out("STATUS " + std::to_string(s.status)); }));
    watch_.Connect(std::function<void(const Events::Network::Connected&)>([this](const auto&) {
      connected_ = true;
      if (network_.mMainChannel && network_.mDesktopChannel && !transfers_) {
        transfers_ = std::make_unique<OperatorTransfers>(context_, network_, options_.filesDir, Out);
      }
      Out("CONNECTED");
      pending_ = options_.commands;
      RunPending();
    }));
    watch_.Connect(std::function<void(const Events::Network::StopConnection&)>([this](const auto&) {
      Out("STOPPED");
      done_ = true;
    }));
    PrintAll(std::make_index_sequence<std::tuple_size<PeerMessageSet>::value>{});
    watch_.Connect(std::function<void(const NetworkError<SerializationError>&)>(
        [](const auto&) { Out("RECV SerializationError"); }));
    watch_.Connect(std::function<void(const Messages::Streaming::PacketGenerated&)>(
        [this](const Messages::Streaming::PacketGenerated& p) {
          if (!options_.savePackets.empty()) {
            std::ofstream file(options_.savePackets, std::ios::binary | std::ios::app);
            file.write(reinterpret_cast<const char*>(p.mData.data()), static_cast<std::streamsize>(p.mData.size()));
          }
          Out("PACKET " + std::to_string(p.mData.size()));
        }));
  }

  void RunPending() {
    while (!pending_.empty() && !waitUntil_ && !done_) {
      const std::string command = pending_.front();
      pending_.erase(pending_.begin());
      Command(command);
    }
    if (pending_.empty() && options_.exitAfterConnected && connected_ && !waitUntil_) done_ = true;
  }

  void Command(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb.empty()) return;
    if (verb == "quit") {
      done_ = true;
      return;
    }
    if (verb == "wait") {
      int ms = 0;
      in >> ms;
      waitUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      return;
    }
    if (verb == "disconnect") {
      if (!network_.mServer || !network_.mRemote) {
        Out("ERROR no client: " + line);
        return;
      }
      network_.mServer->GetSignalServerProcessor()->TransmitMessageToRemote(network_.mLocalId, network_.mRemote->id,
                                                                            DisconnectNotify{});
      return;
    }
    if (!network_.mMainChannel) {
      Out("ERROR not connected: " + line);
      return;
    }
    FhDataChannelProcessor& main = *network_.mMainChannel;
    if (verb == "mouse") {
      Messages::Mouse::State m;
      int pressed = 0, button = 0;
      in >> m.x >> m.y >> pressed >> button;
      m.pressed = pressed != 0;
      m.button = static_cast<MouseButton>(button);
      main.Send(m);
    } else if (verb == "key") {
      Messages::Keyboard::State k;
      int code = 0, pressed = 0;
      in >> code >> pressed;
      k.key = static_cast<std::uint8_t>(code);
      k.pressed = pressed != 0;
      main.Send(k);
    } else if (verb == "keyframe") {
      main.Send(Messages::Streaming::RtpKeyframeRequest{});
    } else if (verb == "display") {
      Messages::Streaming::SelectActiveDisplay d;
      in >> d.mIndex;
      main.Send(d);
    } else if (verb == "logs") {
      Messages::Misc::RequestDownloadLogs r;
      in >> r.mDays;
      main.Send(r);
    } else if (!transfers_ || !transfers_->Command(verb, in)) {
      Out("ERROR unknown command: " + line);
    }
  }

  const Options& options_;
  EventSystem events_;
  SafeQueue queue_;
  CoContext co_;
  informers::InfoDataStorage info_;
  ProgramOptionsData programOptions_;
  testing::FakeGUIContext gui_;
  AppContext context_{events_, queue_, gui_, info_, programOptions_, co_};
  EventSubscriptionList watch_{events_};
  NetworkContext network_;
  std::unique_ptr<IPipelineWrapper> pipeline_;
  std::unique_ptr<OperatorTransfers> transfers_;
  std::vector<std::string> pending_;
  std::optional<std::chrono::steady_clock::time_point> waitUntil_;
  std::atomic<bool> done_{false};
  bool connected_ = false;
};

}  // namespace
}  // namespace farhand
}  // namespace vuri

namespace {

// The code as typed from the client's window, without its spaces.
std::string WithoutSpaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  vuri::farhand::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "missing value for " << arg << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--server") options.server = value();
    else if (arg == "--code") options.code = WithoutSpaces(value());
    else if (arg == "--guid") options.guid = value();
    else if (arg == "--bind") options.bind = value();
    else if (arg == "--ca") options.ca = value();
    else if (arg == "--save-packets") options.savePackets = value();
    else if (arg == "--timeout-s") options.timeoutSeconds = std::stoi(value());
    else if (arg == "--exit-after-connected") options.exitAfterConnected = true;
    else if (arg == "--files-dir") options.filesDir = value();
    else if (arg == "--stop-at-offer") options.stopAtOffer = true;
    else options.commands.push_back(arg);
  }
  if (options.server.empty() || options.code.empty() == options.guid.empty()) {
    std::cerr << "usage: operator --server URL (--code ID | --guid CODE) [--bind ADDRESS] [--ca FILE]\n"
                 "                [--save-packets FILE] [--timeout-s N] [--exit-after-connected] [--files-dir DIR]\n"
                 "                [--stop-at-offer] [COMMAND...]\n";
    return 2;
  }
  return vuri::farhand::Operator(options).Run();
}
