// usrsctp, set up once for the process and shared by every connection: the
// registry through which its callbacks reach a connection only while it
// lives, the gate that lets its timers run alone, and the sizes of the
// association. Not part of the library's interface.
#pragma once

#include <pthread.h>
#include <usrsctp.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace rtc::detail {

class PeerImpl;

inline constexpr uint16_t kSctpPort = 5000;
inline constexpr uint16_t kStreams = 1024;
inline constexpr uint32_t kSctpMtu = 1200;
// Between two loopback addresses no packet crosses a link, and the loopback
// interface carries datagrams of 64 KiB: SCTP packets then fill one DTLS
// record (at most 16 KiB of plain text, headers included), which cuts the
// packets, records, system calls and acknowledgements per byte more than
// tenfold.
// Peers of this library say so in their descriptions (a=x-max-packet-size,
// the DTLS plain-text limit); other implementations keep the usual size.
inline constexpr uint32_t kLoopbackSctpMtu = 16000;
// The largest SCTP packet that one DTLS record carries (a=x-max-packet-size).
inline constexpr size_t kMaxPacketInRecord = 16384;

// Lets usrsctp's callbacks, which may run on its own threads, reach the
// connection only while it lives.
struct SctpSink {
  std::mutex mutex;
  PeerImpl* impl = nullptr;  // null once the connection is going
};

// usrsctp is set up once per process; connections reach it through numbered
// sinks, so that a callback for a connection that is gone finds nothing.
class SinkRegistry {
 public:
  static SinkRegistry& Get() {
    static SinkRegistry* registry = new SinkRegistry;
    return *registry;
  }
  uintptr_t Add(std::shared_ptr<SctpSink> sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    uintptr_t id = ++next_;
    sinks_[id] = std::move(sink);
    return id;
  }
  void Remove(uintptr_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    sinks_.erase(id);
  }
  std::shared_ptr<SctpSink> Find(uintptr_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sinks_.find(id);
    return it == sinks_.end() ? nullptr : it->second;
  }

 private:
  std::mutex mutex_;
  uintptr_t next_ = 0;
  std::map<uintptr_t, std::shared_ptr<SctpSink>> sinks_;
};

// usrsctp's timers run alone: no other call is inside usrsctp while they
// run. A timer leaves usrsctp's timer queue before its handler takes the
// association's lock; a start of the retransmission timer from another
// thread in that gap counts the timer as running twice. With that count off,
// a timeout that finds no chunk old enough to resend no longer starts the
// timer again, and the data in flight is never retransmitted: the
// association stalls for good. The other calls (each connection's loop
// thread and the threads that send) share the gate, as usrsctp's own locks
// allow; the timer thread is let in before readers that come after it, so a
// steady stream of calls cannot hold the timers back. The callbacks
// (SctpOutput, SctpReceive, SctpSendReady) run inside these calls and never
// call into usrsctp.
class SctpGate {
 public:
  SctpGate() {
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&lock_, &attributes);
    pthread_rwlockattr_destroy(&attributes);
  }
  void lock() { pthread_rwlock_wrlock(&lock_); }
  void unlock() { pthread_rwlock_unlock(&lock_); }
  void lock_shared() { pthread_rwlock_rdlock(&lock_); }
  void unlock_shared() { pthread_rwlock_unlock(&lock_); }

 private:
  pthread_rwlock_t lock_;
};
SctpGate& Gate();
// A call into usrsctp, and usrsctp's timers.
using SctpLock = std::shared_lock<SctpGate>;
using SctpTimersLock = std::lock_guard<SctpGate>;

// Sets usrsctp up on first use (no threads of its own; a timer thread of ours).
void EnsureUsrsctp();

// usrsctp's timers run on the timer thread only while a hold is taken; with
// none it sleeps until the next one, and usrsctp's clock stands still (no
// association is left whose timers would need it). Each connection's SCTP
// socket holds them from before it opens until after it is closed, so its
// association has its timers for the whole of its life, its end included:
// closing aborts the association, which usrsctp then frees at once. Any
// thread; each hold is released once.
void HoldSctpTimers();
void ReleaseSctpTimers();

// usrsctp's receive and send-ready callbacks of a connection's socket; `ulp`
// is the connection's number in the SinkRegistry.
int SctpReceive(struct socket*, union sctp_sockstore, void* data, size_t length, struct sctp_rcvinfo info,
                int flags, void* ulp);
int SctpSendReady(struct socket*, uint32_t, void* ulp);

}  // namespace rtc::detail
