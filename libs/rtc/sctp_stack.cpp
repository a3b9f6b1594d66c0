#include "libs/rtc/sctp_stack.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

#include "libs/rtc/peer_impl.h"
#include "libs/rtc/sctp_checksum.h"

namespace rtc::detail {
namespace {

// The share of outgoing SCTP packets, per mille, that the tests have dropped
// (SetSctpPacketLossForTesting), and the packets counted for it.
std::atomic<unsigned> gLossPerMille{0};
std::atomic<uint64_t> gLossCounter{0};

// True when the tests' packet loss takes this packet: a fixed scatter of the
// packets' running count, without a pattern the transport would follow.
bool LostForTesting() {
  unsigned loss = gLossPerMille.load(std::memory_order_relaxed);
  if (loss == 0) return false;
  uint64_t x = gLossCounter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  return x % 1000 < loss;
}

// The timer thread's state: the holds taken (HoldSctpTimers), whether the
// thread sleeps for want of one, and how often it has run usrsctp's timers.
// Never destroyed: the detached thread uses it until the process ends.
struct SctpTimerState {
  std::mutex mutex;
  std::condition_variable changed;  // a hold taken or released, the thread at rest
  unsigned holds = 0;
  bool resting = false;
  std::atomic<uint64_t> ticks{0};
};

SctpTimerState& SctpTimers() {
  static SctpTimerState* state = new SctpTimerState;
  return *state;
}

// The timer thread: every 10 ms it hands usrsctp the milliseconds that have
// passed, while a hold is taken. At rest it counts no time: the first tick
// after a rest carries only the time since the thread woke, so that the
// timers a new association has just started do not count the rest as
// theirs.
void RunSctpTimers() {
  SctpTimerState& timers = SctpTimers();
  auto last = std::chrono::steady_clock::now();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(timers.mutex);
      if (timers.holds == 0) {
        timers.resting = true;
        timers.changed.notify_all();
        timers.changed.wait(lock, [&] { return timers.holds > 0; });
        timers.resting = false;
        last = std::chrono::steady_clock::now();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto now = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
    if (elapsed <= 0) continue;
    last += std::chrono::milliseconds(elapsed);
    SctpTimersLock sctp(Gate());
    usrsctp_handle_timers(static_cast<uint32_t>(elapsed));
    timers.ticks.fetch_add(1, std::memory_order_relaxed);
  }
}

int SctpOutput(void* addr, void* buffer, size_t length, uint8_t, uint8_t) {
  // usrsctp leaves the checksum to us (see EnsureUsrsctp).
  StampSctpChecksum(buffer, length);
  if (LostForTesting()) return 0;  // gone, as on a lossy network
  auto sink = SinkRegistry::Get().Find(reinterpret_cast<uintptr_t>(addr));
  if (!sink) return -1;
  std::lock_guard<std::mutex> lock(sink->mutex);
  return sink->impl ? sink->impl->OnSctpOutput(buffer, length) : -1;
}

}  // namespace

int SctpReceive(struct socket*, union sctp_sockstore, void* data, size_t length, struct sctp_rcvinfo info,
                int flags, void* ulp) {
  auto sink = SinkRegistry::Get().Find(reinterpret_cast<uintptr_t>(ulp));
  if (sink && data) {
    std::lock_guard<std::mutex> lock(sink->mutex);
    if (sink->impl) {
      if (flags & MSG_NOTIFICATION) {
        sink->impl->OnSctpNotification(data, length);
      } else {
        // The connection takes the buffer.
        sink->impl->OnSctpData(info.rcv_sid, ntohl(info.rcv_ppid), (flags & MSG_EOR) != 0, data, length);
        return 1;
      }
    }
  }
  free(data);
  return 1;
}

int SctpSendReady(struct socket*, uint32_t, void* ulp) {
  auto sink = SinkRegistry::Get().Find(reinterpret_cast<uintptr_t>(ulp));
  if (!sink) return 0;
  std::lock_guard<std::mutex> lock(sink->mutex);
  if (sink->impl) sink->impl->OnSctpWritable();
  return 0;
}

SctpGate& Gate() {
  static SctpGate* gate = new SctpGate;
  return *gate;
}

void EnsureUsrsctp() {
  static std::once_flag once;
  std::call_once(once, [] {
    SctpTimersLock sctp(Gate());
    // No usrsctp threads: they would open raw SCTP sockets on the host. Only
    // AF_CONN associations are used, and their timers run on a thread of ours.
    usrsctp_init_nothreads(0, &SctpOutput, nullptr);
    // Outgoing packets get their CRC32c from SctpOutput, with the CPU's CRC
    // instruction; incoming ones are not checked again, as each came out of a
    // DTLS record whose authentication tag proved it whole.
    usrsctp_enable_crc32c_offload();
    std::thread(RunSctpTimers).detach();
    usrsctp_sysctl_set_sctp_ecn_enable(0);
    usrsctp_sysctl_set_sctp_pr_enable(1);
    usrsctp_sysctl_set_sctp_reconfig_enable(1);
    usrsctp_sysctl_set_sctp_auto_asconf(0);
    usrsctp_sysctl_set_sctp_max_chunks_on_queue(64 * 1024);
    usrsctp_sysctl_set_sctp_delayed_sack_time_default(20);
    usrsctp_sysctl_set_sctp_rto_min_default(200);
    usrsctp_sysctl_set_sctp_rto_initial_default(1000);
    usrsctp_sysctl_set_sctp_rto_max_default(1000);
    usrsctp_sysctl_set_sctp_init_rto_max_default(1000);
    usrsctp_sysctl_set_sctp_heartbeat_interval_default(1000);
    usrsctp_sysctl_set_sctp_assoc_rtx_max_default(5);
    usrsctp_sysctl_set_sctp_path_rtx_max_default(5);
    usrsctp_sysctl_set_sctp_initial_cwnd(10);
    // One acknowledgement for every fourth packet instead of every second:
    // on 1200-byte packets a third of all packets were acknowledgements, and
    // each costs both sides a DTLS record and a system call. The delayed
    // acknowledgement (20 ms) still answers the end of a burst.
    usrsctp_sysctl_set_sctp_sack_freq_default(4);
  });
}

void HoldSctpTimers() {
  SctpTimerState& timers = SctpTimers();
  std::lock_guard<std::mutex> lock(timers.mutex);
  if (timers.holds++ == 0) timers.changed.notify_all();
}

void ReleaseSctpTimers() {
  SctpTimerState& timers = SctpTimers();
  std::lock_guard<std::mutex> lock(timers.mutex);
  if (--timers.holds == 0) timers.changed.notify_all();
}

void SetSctpPacketLossForTesting(unsigned perMille) { gLossPerMille = perMille; }

bool WaitSctpTimersAtRestForTesting(std::chrono::milliseconds limit) {
  SctpTimerState& timers = SctpTimers();
  std::unique_lock<std::mutex> lock(timers.mutex);
  return timers.changed.wait_for(lock, limit, [&] { return timers.resting && timers.holds == 0; });
}

bool SctpTimersAtRestForTesting() {
  SctpTimerState& timers = SctpTimers();
  std::lock_guard<std::mutex> lock(timers.mutex);
  return timers.resting && timers.holds == 0;
}

uint64_t SctpTimerTicksForTesting() { return SctpTimers().ticks.load(std::memory_order_relaxed); }

}  // namespace rtc::detail
