// One DTLS 1.2 session over a datagram path that the owner provides: the
// handshake (client or server), application records in both directions and
// the retransmission timer of the handshake. Datagrams written while the
// session is held (Hold/Release) go out together, in the order written,
// through the owner's batch function: one system call for many packets.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "libs/rtc/certificate.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

namespace rtc::detail {

class DtlsSession {
 public:
  // Called, under the session's lock, with each datagram to send to the peer.
  using SendFn = std::function<void(const uint8_t* data, size_t size)>;
  // Called, under the session's lock, with datagrams to send in this order.
  using SendBatchFn = std::function<void(const iovec* datagrams, size_t count)>;

  // What one call did. An owner may keep one and Clear() it between calls:
  // the buffers keep their capacity.
  struct Outcome {
    // Application data received: the records one after the other, record i
    // ending at recordEnds[i].
    std::vector<uint8_t> records;
    std::vector<size_t> recordEnds;
    bool connected = false;  // the handshake just completed
    bool closed = false;     // the peer closed the session
    std::string error;       // non-empty: the session failed

    void Clear() {
      records.clear();
      recordEnds.clear();
      connected = closed = false;
      error.clear();
    }
  };

  // With `srtp`, the handshake also negotiates SRTP keying (the use_srtp
  // extension with SRTP_AES128_CM_SHA1_80) for a media track. Without
  // `sendBatch`, held datagrams go out one by one through `send`.
  DtlsSession(std::shared_ptr<Certificate> certificate, bool client, SendFn send, bool srtp = false,
              SendBatchFn sendBatch = nullptr);
  ~DtlsSession();
  DtlsSession(const DtlsSession&) = delete;
  DtlsSession& operator=(const DtlsSession&) = delete;

  // Starts the handshake (the client sends its hello; the server waits).
  void Start(Outcome& outcome);
  // Feeds one datagram received from the peer: one or more records, one
  // after the other (a receiving socket may join the datagrams of a burst).
  void Receive(const uint8_t* data, size_t size, Outcome& outcome);
  // Runs the handshake's retransmission timer.
  void HandleTimeout(Outcome& outcome);
  // Milliseconds until HandleTimeout is due; nullopt when no timer runs.
  std::optional<int64_t> TimeoutMs();

  // Sends one application record. Thread-safe. False when the session is not
  // connected or the record cannot be written.
  bool Send(const void* data, size_t size);
  // Sends close_notify, and whatever a hold kept back.
  void Close();

  // While the session is held (by any thread; holds nest), datagrams are kept
  // and sent together when the last hold is released, or as soon as
  // kMaxHeld of them wait. Thread-safe.
  void Hold();
  void Release();
  static constexpr size_t kMaxHeld = 64;
  // A DTLS 1.2 record header: type, version, epoch, sequence number, length.
  static constexpr size_t kRecordHeader = 13;

  // The peer certificate's fingerprint with the named digest; empty before
  // the handshake.
  std::string PeerFingerprint(const std::string& algorithm);

  // The SRTP master key and salt of this side's sending direction (16 + 14
  // bytes), exported from the handshake; empty when the peer did not agree
  // to SRTP_AES128_CM_SHA1_80 or the handshake is not done.
  std::vector<uint8_t> LocalSrtpKey();
  // The same for the peer's sending direction: what this side's SRTP
  // receiver is keyed with.
  std::vector<uint8_t> RemoteSrtpKey();

 private:
  static int BioWrite(BIO* bio, const char* data, int size);
  static int BioRead(BIO* bio, char* data, int size);
  static long BioCtrl(BIO* bio, int cmd, long num, void* ptr);

  void Step(Outcome& outcome);  // holds mutex_
  // The SRTP key and salt that the client's (or the server's) side sends with.
  std::vector<uint8_t> SrtpKey(bool clientSide);
  void Emit(const uint8_t* data, size_t size);  // holds mutex_
  void SendHeld();                              // holds mutex_

  std::mutex mutex_;
  std::shared_ptr<Certificate> certificate_;
  bool client_;
  SendFn send_;
  SendBatchFn sendBatch_;
  int holds_ = 0;
  std::vector<uint8_t> held_;      // held datagrams, one after the other
  std::vector<size_t> heldEnds_;   // where each ends in held_
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  const uint8_t* incoming_ = nullptr;  // the datagram being read
  size_t incomingSize_ = 0;
  bool connected_ = false;
  bool failed_ = false;
};

}  // namespace rtc::detail
