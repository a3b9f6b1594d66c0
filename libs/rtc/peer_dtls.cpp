// The DTLS side of a peer connection: the handshake over the selected pair,
// the check of the peer's certificate, its timers, and the records it hands
// to SCTP.
#include <nice/agent.h>

#include <algorithm>

#include "libs/rtc/peer_impl.h"
#include "libs/rtc/sctp_stack.h"

namespace rtc::detail {

void PeerImpl::OnIceReceive(const uint8_t* data, size_t size) {
  if (!dtls_ || size == 0) return;
  // RTP and RTCP start with version 2 (128 to 191): they belong to the
  // video track, if any.
  if (data[0] >= 128 && data[0] <= 191) {
    if (std::shared_ptr<TrackCore> track = Track()) track->Receive(track, data, size);
    return;
  }
  // DTLS records start with a content type between 20 and 63.
  if (data[0] < 20 || data[0] > 63) return;
  // What this datagram makes us send (acknowledgements, the data they let
  // go) waits until the loop has read what is there, then goes out in one
  // batch: the hold ends on the loop's next pass.
  if (!receiveHold_) {
    receiveHold_ = true;
    dtls_->Hold();
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer raw) -> gboolean {
          auto* self = static_cast<PeerImpl*>(raw);
          self->EndReceiveHold();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(source, context_);
    g_source_unref(source);
  }
  received_.Clear();
  dtls_->Receive(data, size, received_);
  HandleDtlsOutcome(received_);
}

void PeerImpl::EndReceiveHold() {
  if (!receiveHold_) return;
  receiveHold_ = false;
  if (dtls_) dtls_->Release();
}

void PeerImpl::StartDtls() {
  if (!dtls_ || dtlsStarted_) return;
  dtlsStarted_ = true;
  DtlsSession::Outcome outcome;
  dtls_->Start(outcome);
  HandleDtlsOutcome(outcome);
}

void PeerImpl::HandleDtlsOutcome(DtlsSession::Outcome& outcome) {
  if (!outcome.error.empty()) {
    Fail(outcome.error, everConnected_ ? State::Disconnected : State::Failed);
    return;
  }
  if (outcome.connected) {
    bool verified = false;
    std::vector<Description::Fingerprint> expected;
    {
      std::lock_guard<std::mutex> lock(infoMutex_);
      expected = remote_->fingerprints();
    }
    for (const auto& fingerprint : expected) {
      std::string actual = dtls_->PeerFingerprint(fingerprint.algorithm);
      if (!actual.empty() && actual == fingerprint.value) verified = true;
    }
    if (!verified) {
      Fail("DTLS certificate does not match the fingerprint of the remote description", State::Failed);
      dtls_->Close();
      return;
    }
    everConnected_ = true;
    SetState(State::Connected);
    OpenTrack();
    StartSctp();
  }
  if (sink_ && !outcome.recordEnds.empty()) {
    {
      SctpLock sctp(Gate());
      size_t begin = 0;
      for (size_t end : outcome.recordEnds) {
        usrsctp_conninput(reinterpret_cast<void*>(sctpId_), outcome.records.data() + begin, end - begin, 0);
        begin = end;
      }
    }
    ProcessInbox();
  }
  // A close_notify is the peer's orderly goodbye, not an error.
  if (outcome.closed) Fail("the peer closed the connection", State::Closed, LogLevel::Info);
  ScheduleDtlsTimer();
}

void PeerImpl::ScheduleDtlsTimer() {
  if (dtlsTimer_) {
    GSource* source = g_main_context_find_source_by_id(context_, dtlsTimer_);
    if (source) g_source_destroy(source);
    dtlsTimer_ = 0;
  }
  if (!dtls_) return;
  auto timeout = dtls_->TimeoutMs();
  if (!timeout) return;
  GSource* source = g_timeout_source_new(static_cast<guint>(std::max<int64_t>(*timeout, 1)));
  g_source_set_callback(
      source,
      [](gpointer raw) -> gboolean {
        auto* self = static_cast<PeerImpl*>(raw);
        self->dtlsTimer_ = 0;
        DtlsSession::Outcome outcome;
        self->dtls_->HandleTimeout(outcome);
        self->HandleDtlsOutcome(outcome);
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  dtlsTimer_ = g_source_attach(source, context_);
  g_source_unref(source);
}

}  // namespace rtc::detail
