// Throughput of 16 KiB and 512 KiB messages on a reliable data channel and
// round trips of a 1-byte ping, each beside the same traffic over a plain TCP
// socket on loopback (length-prefixed messages), measured in the same run.
// The data channel runs on both packet sizes: 1200-byte SCTP packets (what
// every real network path and every other implementation gets; second
// argument 0) and the loopback-only large packets of two peers of ours
// (second argument 1). Throughput runs also report the CPU time of the whole
// process (both ends) per MiB carried.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <thread>

#include "libs/rtc/rtc.h"
#include "libs/rtc/test_peers.h"
#include "libs/rtc/test_ports.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A connected offerer/answerer pair; the answerer echoes messages of one
// byte and counts the others.
struct RtcPair {
  rtc::testing::Signaling signaling;
  std::unique_ptr<rtc::PeerConnection> offerer, answerer;
  std::shared_ptr<rtc::DataChannel> sender, receiver;
  std::mutex mutex;
  std::condition_variable cv;
  uint64_t receivedBytes = 0;
  uint64_t echoes = 0;
  bool open = false, lowBuffer = false;

  explicit RtcPair(bool largePackets) : signaling(largePackets) {
    offerer = std::make_unique<rtc::PeerConnection>(rtc::testing::LoopbackConfig());
    answerer = std::make_unique<rtc::PeerConnection>(rtc::testing::LoopbackConfig());
    signaling.Join(*offerer, *answerer);
    answerer->onDataChannel([this](std::shared_ptr<rtc::DataChannel> channel) {
      rtc::DataChannel* raw = channel.get();
      channel->onMessage([this, raw](rtc::binary data) {
        if (data.size() == 1) {
          raw->send(std::move(data));
          return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        receivedBytes += data.size();
        cv.notify_all();
      }, [](std::string) {});
      std::lock_guard<std::mutex> lock(mutex);
      receiver = channel;
    });
    sender = offerer->createDataChannel("main");
    sender->setBufferedAmountLowThreshold(4 << 20);
    sender->onBufferedAmountLow([this] {
      std::lock_guard<std::mutex> lock(mutex);
      lowBuffer = true;
      cv.notify_all();
    });
    sender->onOpen([this] {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
      cv.notify_all();
    });
    sender->onMessage([this](rtc::binary) {
      std::lock_guard<std::mutex> lock(mutex);
      ++echoes;
      cv.notify_all();
    }, [](std::string) {});
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait_for(lock, std::chrono::seconds(10), [this] { return open && receiver; });
  }
  ~RtcPair() {
    signaling.Detach();
    std::shared_ptr<rtc::DataChannel> r;
    {
      std::lock_guard<std::mutex> lock(mutex);
      r.swap(receiver);
    }
    r.reset();
    sender.reset();
    offerer.reset();
    answerer.reset();
  }
  // Sends while keeping at most ~16 MiB waiting in the channel's buffer.
  void Send(const rtc::binary& data) {
    if (sender->bufferedAmount() > (16u << 20)) {
      std::unique_lock<std::mutex> lock(mutex);
      lowBuffer = false;
      cv.wait(lock, [this] { return lowBuffer || sender->bufferedAmount() <= (4u << 20); });
    }
    sender->send(data);
  }
  void WaitReceived(uint64_t bytes) {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return receivedBytes >= bytes; });
  }
  void Ping() {
    std::unique_lock<std::mutex> lock(mutex);
    uint64_t before = echoes;
    lock.unlock();
    sender->send(rtc::binary(1));
    lock.lock();
    cv.wait(lock, [&] { return echoes > before; });
  }
};

// A TCP connection on loopback with a reader thread on the far side that
// counts length-prefixed messages and echoes those of one byte.
struct TcpPair {
  int client = -1, server = -1;
  std::thread reader;
  std::atomic<uint64_t> receivedBytes{0};

  explicit TcpPair(bool) {
    sockaddr_in address;
    const int listener = rtc::testing::BindLoopback(SOCK_STREAM, address);
    listen(listener, 1);
    client = socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    server = accept(listener, nullptr, nullptr);
    close(listener);
    int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    reader = std::thread([this] { Read(); });
  }
  ~TcpPair() {
    shutdown(client, SHUT_RDWR);
    reader.join();
    close(client);
    close(server);
  }
  static bool ReadAll(int fd, void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size) {
      ssize_t n = read(fd, p, size);
      if (n <= 0) return false;
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  static void WriteAll(int fd, const void* data, size_t size) {
    auto* p = static_cast<const char*>(data);
    while (size) {
      ssize_t n = write(fd, p, size);
      if (n <= 0) return;
      p += n;
      size -= static_cast<size_t>(n);
    }
  }
  void Read() {
    std::vector<char> buffer;
    for (;;) {
      uint32_t size;
      if (!ReadAll(server, &size, 4)) return;
      buffer.resize(size);
      if (!ReadAll(server, buffer.data(), size)) return;
      if (size == 1) {
        uint32_t one = 1;
        char frame[5];
        std::memcpy(frame, &one, 4);
        frame[4] = buffer[0];
        WriteAll(server, frame, 5);
      } else {
        receivedBytes += size;
      }
    }
  }
  void Send(const rtc::binary& data) {
    uint32_t size = static_cast<uint32_t>(data.size());
    WriteAll(client, &size, 4);
    WriteAll(client, data.data(), data.size());
  }
  void WaitReceived(uint64_t bytes) {
    while (receivedBytes.load() < bytes) std::this_thread::yield();
  }
  void Ping() {
    char frame[5] = {1, 0, 0, 0, 7};
    WriteAll(client, frame, 5);
    char back[5];
    ReadAll(client, back, 5);
  }
};

// Each iteration sends 8 MiB in messages of the given size and waits until
// the far side has all of it.
template <typename Pair>
void Throughput(benchmark::State& state) {
  Pair pair(state.range(1) != 0);
  rtc::binary message(static_cast<size_t>(state.range(0)), std::byte{0x5a});
  const size_t perIteration = std::max<size_t>(1, (8u << 20) / message.size());
  uint64_t sent = 0;
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) {
    for (size_t i = 0; i < perIteration; ++i) {
      pair.Send(message);
      sent += message.size();
    }
    pair.WaitReceived(sent);
  }
  state.SetBytesProcessed(static_cast<int64_t>(sent));
  // Both ends run in this process: the CPU time of every thread per MiB
  // carried, which a busy machine changes less than the wall-clock rate.
  if (sent) state.counters["cpu_ms_per_MiB"] = (ProcessCpuSeconds() - cpuBefore) * 1000 / (double(sent) / (1 << 20));
}

template <typename Pair>
void PingRoundTrip(benchmark::State& state) {
  Pair pair(state.range(0) != 0);
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    pair.Ping();
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }
}

void BM_DataChannelThroughput(benchmark::State& state) { Throughput<RtcPair>(state); }
void BM_TcpAnchorThroughput(benchmark::State& state) { Throughput<TcpPair>(state); }
void BM_DataChannelPing(benchmark::State& state) { PingRoundTrip<RtcPair>(state); }
void BM_TcpAnchorPing(benchmark::State& state) { PingRoundTrip<TcpPair>(state); }

BENCHMARK(BM_DataChannelThroughput)
    ->ArgNames({"size", "large_packets"})
    ->ArgsProduct({{16 * 1024, 512 * 1024}, {0, 1}})
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpAnchorThroughput)
    ->ArgNames({"size", ""})
    ->Args({16 * 1024, 0})
    ->Args({512 * 1024, 0})
    ->UseRealTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataChannelPing)->ArgName("large_packets")->Arg(0)->Arg(1)->UseRealTime()->Iterations(2000);
BENCHMARK(BM_TcpAnchorPing)->Arg(0)->UseRealTime()->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
