// A mixed tree (text-like and incompressible files, large and small) sent
// by the real sending side and written by the real receiving side: once
// joined through the peer codec on one logic loop, and once over a real
// data-channel pair on loopback (two peers connected through the local
// signaling server, each side with its own logic thread, the messages sent
// on "main" as the program sends them). Anchors, in the same run:
// single-thread zlib at level 7 compressing the same bytes in 5 MiB blocks,
// which bounds what the transfer can reach on one compressing thread, and a
// plain TCP copy of the same bytes over loopback.
// Every rate is bytes over wall-clock time. FH_BENCH_MB sets the tree's size
// (default 200); FH_BENCH_DST a folder for the received trees.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/far-hand-client/implementation/app/program_options.h"
#include "app/far-hand-client/implementation/gui/fake_gui_context.h"
#include "libs/fh-lib/implementation/files/file_processor_controller.h"
#include "libs/fh-lib/implementation/files/file_receiver.h"
#include "libs/fh-lib/implementation/files/file_sender.h"
#include "libs/fh-lib/implementation/files/peer_translation.h"
#include "libs/fh-lib/implementation/files/testing/temp_folder.h"
#include "libs/fh-lib/implementation/files/testing/transfer_loop.h"
#include "libs/fh-lib/implementation/network/peer/channel_processors.h"
#include "libs/fh-lib/implementation/network/peer/fh_peer.h"
#include "libs/fh-lib/implementation/network/processor/network_processor.h"
#include "libs/fh-lib/implementation/network/testing/peer_side.h"
#include "libs/quillet/quillet/utils/co_invoker.h"
#include "tools/signaling-server/local_server_process.h"

namespace vuri {
namespace farhand {
namespace files {
namespace {

struct Tree {
  testing::TempFolder tmp;
  std::vector<std::string> contents;
  std::size_t bytes = 0;

  Tree() {
    const char* mb = std::getenv("FH_BENCH_MB");
    const std::size_t total = static_cast<std::size_t>(mb ? std::atoi(mb) : 200) << 20;
    std::mt19937 rng(11);
    int n = 0;
    while (bytes < total) {
      // Sizes from 1 KiB to 24 MiB; every third file incompressible.
      const std::size_t size = std::min<std::size_t>(total - bytes, (1u << 10) << (rng() % 15));
      std::string data(size, '\0');
      if (n % 3 == 0) {
        for (auto& c : data) c = static_cast<char>(rng());
      } else {
        for (std::size_t i = 0; i < size; ++i) data[i] = "file transfer text 0123456789\n"[(i * 7 + i / 61) % 30];
      }
      tmp.Write("src/tree/d" + std::to_string(n % 7) + "/f" + std::to_string(n), data);
      contents.push_back(std::move(data));
      bytes += size;
      ++n;
    }
  }
};

Tree& SharedTree() {
  static Tree tree;
  return tree;
}

// Where a run writes what it received: below FH_BENCH_DST when it is set
// (a tmpfs leaves the disk's write-back out), else beside the tree.
std::string TargetFolder(Tree& tree, const std::string& name) {
  const char* root = std::getenv("FH_BENCH_DST");
  if (root && *root) return std::string(root) + "/fh-bench-" + name + "-" + std::to_string(::getpid());
  return tree.tmp / name;
}

void BM_TransferTree(benchmark::State& state) {
  Tree& tree = SharedTree();
  for (auto _ : state) {
    testing::TransferSide a, b;
    testing::TransferLoop loop(a, b);
    int finished = 0;
    EventSubscriptionList subs(b.events);
    subs.Connect<events::NotifyDownloadFinished>([&](const auto&) { ++finished; });
    const std::string target = TargetFolder(tree, "dst");
    FileSenderController sender(a.events, a.queue, std::make_unique<ZlibCompression>(7));
    FileReceiverController receiver(b.events, b.queue, std::make_unique<ZlibCompression>(7, kBlockSize), target,
                                    ReceiverPlatform{});
    sender.SendFiles({tree.tmp / "src/tree"});
    if (!loop.Pump([&] { return finished == 1; }, std::chrono::minutes(10))) state.SkipWithError("timed out");
    state.PauseTiming();
    std::filesystem::remove_all(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree.bytes));
}

void BM_ZlibAnchor(benchmark::State& state) {
  Tree& tree = SharedTree();
  std::vector<unsigned char> out(compressBound(kBlockSize));
  for (auto _ : state) {
    for (const auto& file : tree.contents) {
      for (std::size_t off = 0; off < file.size() || off == 0; off += kBlockSize) {
        const std::size_t n = std::min<std::size_t>(kBlockSize, file.size() - off);
        uLongf size = out.size();
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(file.data() + off), n, 7);
        benchmark::DoNotOptimize(size);
        if (file.empty()) break;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree.bytes));
}

// The same bytes through one loopback TCP connection, written by one thread
// and read by another.
void BM_TcpCopyAnchor(benchmark::State& state) {
  Tree& tree = SharedTree();
  for (auto _ : state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      state.SkipWithError("no loopback socket");
      ::close(listener);
      return;
    }
    std::size_t received = 0;
    std::thread reader([&] {
      const int connection = ::accept(listener, nullptr, nullptr);
      std::vector<char> buffer(1 << 20);
      ssize_t n;
      while ((n = ::read(connection, buffer.data(), buffer.size())) > 0) received += static_cast<std::size_t>(n);
      ::close(connection);
    });
    const int writer = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      for (const auto& file : tree.contents) {
        std::size_t off = 0;
        while (off < file.size()) {
          const ssize_t n = ::write(writer, file.data() + off, file.size() - off);
          if (n <= 0) break;
          off += static_cast<std::size_t>(n);
        }
      }
    }
    ::close(writer);
    reader.join();
    ::close(listener);
    if (received != tree.bytes) state.SkipWithError("short copy");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree.bytes));
}

// One end of a session over the real data channels: its own logic queue and
// event system, a signaling client, a peer and, once "main" and
// "desktop_over_dc" are open, their processors and the forwarding of the
// file-transfer events as the program does it.
// A test side that also takes the session's two channels as they open and
// forwards between them as the client does.
struct PeerSide : farhand::testing::PeerSide {
  std::optional<FhDataChannelProcessor> main;
  std::optional<FhDesktopChannel> desktop;
  std::optional<NetworkProcessor> forward;

  PeerSide() {
    watch.Connect(std::function<void(const RtcDataChannel::Open&)>([this](const RtcDataChannel::Open& open) {
      if (!peer || !peer->Holds(open.source)) return;
      auto* channel = const_cast<RtcDataChannel*>(open.source);
      if (channel->GetLabel() == kMainChannelLabel) main.emplace(context, *channel);
      if (channel->GetLabel() == kDesktopChannelLabel) desktop.emplace(context, *channel);
      if (main && desktop && !forward) forward.emplace(context, *main, *desktop);
    }));
  }
  ~PeerSide() {
    forward.reset();
    main.reset();
    desktop.reset();
  }
};

bool PumpBoth(PeerSide& a, PeerSide& b, const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    const bool ran_a = a.Pump();
    const bool ran_b = b.Pump();
    if (!ran_a && !ran_b) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void BM_TransferTreeOverDataChannel(benchmark::State& state) {
  Tree& tree = SharedTree();
  signaling_server::testing::LocalServerProcess local(SIGNALING_SERVER_PATH);
  PeerSide client, operator_side;
  client.Register(local.Ws());
  operator_side.Register(local.Ws());
  if (!PumpBoth(client, operator_side, [&] { return client.id && operator_side.id; }, std::chrono::seconds(30))) {
    state.SkipWithError("no registration");
    return;
  }
  PeerConnectionConfiguration configuration;
  configuration.BindAddress = "127.0.0.1";
  client.peer.emplace(client.context, *client.id, *operator_side.id, client.server->GetSignalServerProcessor(),
                      configuration);
  operator_side.peer.emplace(operator_side.context, *operator_side.id, *client.id,
                             operator_side.server->GetSignalServerProcessor(), configuration);
  client.peer->CreateDataChannel(kMainChannelLabel, true);
  client.peer->CreateDataChannel(kDesktopChannelLabel, false);
  if (!PumpBoth(client, operator_side, [&] { return client.forward && operator_side.forward; },
                std::chrono::seconds(30))) {
    state.SkipWithError("no channels");
    return;
  }
  // The client sends; the operator's side is the program's file root.
  EventSubscriptionList client_in(client.events);
  client_in.Connect(std::function<void(const Messages::FileCopy::FileCopyMessage&)>(
      [&](const auto& m) { EmitReceived(client.events, m); }));
  client_in.Connect(std::function<void(const Messages::FileCopy::FileDataChunkAck&)>(
      [&](const auto& m) { EmitReceived(client.events, m); }));
  std::atomic<int> finished{0};
  EventSubscriptionList operator_watch(operator_side.events);
  operator_watch.Connect(std::function<void(const events::NotifyDownloadFinished&)>([&](const auto&) { ++finished; }));

  for (auto _ : state) {
    const std::string target = TargetFolder(tree, "dc");
    auto sender = std::make_unique<FileSenderController>(client.events, client.queue,
                                                         std::make_unique<ZlibCompression>(7));
    auto receiver = std::make_unique<FileProcessorController>(operator_side.events, operator_side.queue, target,
                                                              ReceiverPlatform{}, std::string());
    const int before = finished.load();
    std::atomic<bool> stop{false};
    std::thread operator_logic([&] {
      while (!stop) {
        if (!operator_side.Pump()) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    sender->SendFiles({tree.tmp / "src/tree"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (finished.load() == before && std::chrono::steady_clock::now() < deadline) {
      if (!client.Pump()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    operator_logic.join();
    if (finished.load() == before) state.SkipWithError("timed out");
    state.PauseTiming();
    // Let the closing messages cross before the controllers go.
    PumpBoth(client, operator_side, [] { return false; }, std::chrono::seconds(1));
    receiver.reset();
    sender.reset();
    std::filesystem::remove_all(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tree.bytes));
}

BENCHMARK(BM_ZlibAnchor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TcpCopyAnchor)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TransferTree)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TransferTreeOverDataChannel)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace files
}  // namespace farhand
}  // namespace vuri

BENCHMARK_MAIN();
