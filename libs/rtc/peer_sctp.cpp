// The SCTP association of a peer connection: its socket, what usrsctp hands
// back (data, notifications, room to send) and the send path of the channels.
#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "libs/rtc/dcep.h"
#include "libs/rtc/peer_impl.h"
#include "libs/rtc/sctp_stack.h"

namespace rtc::detail {

void PeerImpl::StartSctp() {
  sink_ = std::make_shared<SctpSink>();
  sink_->impl = this;
  sctpId_ = SinkRegistry::Get().Add(sink_);
  void* address = reinterpret_cast<void*>(sctpId_);
  {
    SctpLock sctp(Gate());
    usrsctp_register_address(address);
  }
  uint16_t remotePort;
  {
    std::lock_guard<std::mutex> lock(infoMutex_);
    remotePort = remote_->sctpPort();
  }

  std::lock_guard<std::mutex> lock(sendMutex_);
  // The socket's association needs usrsctp's timers from its first packet
  // on; Shutdown releases them once the socket is closed.
  HoldSctpTimers();
  holdsSctpTimers_ = true;
  std::string failure;
  {
    SctpLock sctp(Gate());
    failure = OpenSctpSocketLocked(address, remotePort);
  }
  if (!failure.empty()) Fail(failure, State::Failed);
}

std::string PeerImpl::OpenSctpSocketLocked(void* address, uint16_t remotePort) {
  // The send buffer holds the largest message the peer accepts whole.
  size_t sendLimit = remoteMaxMessageSize_.load();
  sock_ = usrsctp_socket(AF_CONN, SOCK_STREAM, IPPROTO_SCTP, &SctpReceive, &SctpSendReady,
                         static_cast<uint32_t>(std::min<size_t>(sendLimit, 1 << 20) / 2), address);
  if (!sock_) return "cannot create the SCTP socket";
  usrsctp_set_non_blocking(sock_, 1);
  linger lingerOption{1, 0};
  usrsctp_setsockopt(sock_, SOL_SOCKET, SO_LINGER, &lingerOption, sizeof lingerOption);
  int sendBuffer = static_cast<int>(std::min<size_t>(sendLimit + (4u << 20), 1u << 30));
  usrsctp_setsockopt(sock_, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  int receiveBuffer = 4 << 20;
  usrsctp_setsockopt(sock_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sctp_assoc_value reset{};
  reset.assoc_id = SCTP_ALL_ASSOC;
  reset.assoc_value = SCTP_ENABLE_RESET_STREAM_REQ;
  usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_ENABLE_STREAM_RESET, &reset, sizeof reset);
  int on = 1;
  usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_RECVRCVINFO, &on, sizeof on);
  usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_NODELAY, &on, sizeof on);
  for (uint16_t type : {SCTP_ASSOC_CHANGE, SCTP_SENDER_DRY_EVENT, SCTP_STREAM_RESET_EVENT}) {
    sctp_event event{};
    event.se_assoc_id = SCTP_ALL_ASSOC;
    event.se_on = 1;
    event.se_type = type;
    usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_EVENT, &event, sizeof event);
  }
  sctp_initmsg init{};
  init.sinit_num_ostreams = kStreams;
  init.sinit_max_instreams = kStreams;
  usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_INITMSG, &init, sizeof init);
  SetPathParamsLocked();

  sockaddr_conn local{};
  local.sconn_family = AF_CONN;
  local.sconn_port = htons(kSctpPort);
  local.sconn_addr = address;
  if (usrsctp_bind(sock_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    return std::string("cannot bind the SCTP socket: ") + strerror(errno);
  sockaddr_conn remote = local;
  remote.sconn_port = htons(remotePort);
  if (usrsctp_connect(sock_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)
    return std::string("cannot connect the SCTP association: ") + strerror(errno);
  return {};
}

void PeerImpl::ApplyPathMtu() {
  // A pair selected after the association started changes the packet size
  // of the running association.
  std::lock_guard<std::mutex> lock(sendMutex_);
  if (!sock_) return;
  SctpLock sctp(Gate());
  SetPathParamsLocked();
}

void PeerImpl::SetPathParamsLocked() {
  // Fixed packet size (no path MTU discovery) and a heartbeat every second,
  // by which peer loss is noticed.
  sctp_paddrparams params{};
  params.spp_assoc_id = SCTP_ALL_ASSOC;
  params.spp_flags = SPP_PMTUD_DISABLE | SPP_HB_ENABLE;
  params.spp_pathmtu = loopbackPath_ ? kLoopbackSctpMtu : kSctpMtu;
  params.spp_hbinterval = 1000;
  usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_PEER_ADDR_PARAMS, &params, sizeof params);
}

int PeerImpl::OnSctpOutput(const void* data, size_t size) {
  // Called with the sink locked: dtls_ lives until the sink is cleared.
  return dtls_ && dtls_->Send(data, size) ? 0 : -1;
}

void PeerImpl::OnSctpData(uint16_t sid, uint32_t ppid, bool endOfRecord, void* data, size_t size) {
  InboxItem item(InboxItem::Data);
  item.sid = sid;
  item.ppid = ppid;
  item.endOfRecord = endOfRecord;
  item.piece.data.reset(static_cast<std::byte*>(data));
  item.piece.size = size;
  std::lock_guard<std::mutex> lock(inboxMutex_);
  inbox_.push_back(std::move(item));
  ScheduleInboxLocked();
}

void PeerImpl::OnSctpNotification(const void* data, size_t size) {
  InboxItem item(InboxItem::Notification);
  const std::byte* bytes = static_cast<const std::byte*>(data);
  item.bytes.assign(bytes, bytes + size);
  std::lock_guard<std::mutex> lock(inboxMutex_);
  inbox_.push_back(std::move(item));
  ScheduleInboxLocked();
}

void PeerImpl::OnSctpWritable() {
  std::lock_guard<std::mutex> lock(inboxMutex_);
  inbox_.emplace_back(InboxItem::Writable);
  ScheduleInboxLocked();
}

void PeerImpl::ScheduleInboxLocked() {
  // Inside usrsctp_conninput on the loop thread the caller processes the
  // inbox right after; from usrsctp's own threads the loop is woken.
  if (inboxScheduled_ || std::this_thread::get_id() == loopThread_) return;
  inboxScheduled_ = true;
  Post([this] { ProcessInbox(); });
}

void PeerImpl::ProcessInbox() {
  std::deque<InboxItem> items;
  {
    std::lock_guard<std::mutex> lock(inboxMutex_);
    items.swap(inbox_);
    inboxScheduled_ = false;
  }
  bool writable = false;
  for (InboxItem& item : items) {
    switch (item.kind) {
      case InboxItem::Data: HandleData(item); break;
      case InboxItem::Notification: HandleNotification(item.bytes); break;
      case InboxItem::Writable: writable = true; break;
    }
  }
  if (writable) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    FlushLocked();
  }
}

void PeerImpl::HandleNotification(const binary& bytes) {
  if (bytes.size() < sizeof(sctp_notification::sctp_tlv)) return;
  sctp_notification notification{};
  std::memcpy(&notification, bytes.data(), std::min(bytes.size(), sizeof notification));
  switch (notification.sn_header.sn_type) {
    case SCTP_ASSOC_CHANGE:
      switch (notification.sn_assoc_change.sac_state) {
        case SCTP_COMM_UP:
          if (!sctpUp_) {
            sctpUp_ = true;
            AssignStreams();
          }
          break;
        case SCTP_COMM_LOST:
        case SCTP_SHUTDOWN_COMP:
        case SCTP_CANT_STR_ASSOC:
          // An association that was up and ends is how a peer hangs up (a
          // lost path is reported by ICE or DTLS on their own); one that
          // never came up is a failure.
          Fail("the SCTP association ended", sctpUp_ ? State::Disconnected : State::Failed,
               sctpUp_ ? LogLevel::Info : LogLevel::Error);
          sctpUp_ = false;
          break;
        default:
          break;
      }
      break;
    case SCTP_SENDER_DRY_EVENT: {
      std::lock_guard<std::mutex> lock(sendMutex_);
      FlushLocked();
      break;
    }
    case SCTP_STREAM_RESET_EVENT: {
      const auto* event = reinterpret_cast<const sctp_stream_reset_event*>(bytes.data());
      if (bytes.size() < sizeof(sctp_stream_reset_event)) break;
      size_t count = (std::min<size_t>(event->strreset_length, bytes.size()) - sizeof(sctp_stream_reset_event)) /
                     sizeof(uint16_t);
      if (event->strreset_flags & SCTP_STREAM_RESET_INCOMING_SSN) {
        for (size_t i = 0; i < count; ++i) ChannelRemotelyClosed(event->strreset_stream_list[i]);
      }
      std::lock_guard<std::mutex> lock(sendMutex_);
      FlushLocked();
      break;
    }
    default:
      break;
  }
}


// Holds a DTLS session for a scope: the datagrams of one burst of SCTP
// output go out together.
class PeerImpl::HoldScope {
 public:
  explicit HoldScope(DtlsSession* session) : session_(session) {
    if (session_) session_->Hold();
  }
  ~HoldScope() {
    if (session_) session_->Release();
  }
  HoldScope(const HoldScope&) = delete;
  HoldScope& operator=(const HoldScope&) = delete;

 private:
  DtlsSession* session_;
};

bool PeerImpl::Send(const std::shared_ptr<ChannelCore>& core, message_variant message) {
  size_t size = std::visit([](const auto& m) { return m.size(); }, message);
  size_t limit = remoteMaxMessageSize_.load();
  if (size > limit)
    throw std::invalid_argument("message of " + std::to_string(size) + " bytes exceeds the maximum message size " +
                                std::to_string(limit));
  Outgoing item;
  item.core = core;
  item.counted = size;
  if (auto* b = std::get_if<binary>(&message)) {
    item.ppid = size ? dcep::kPpidBinary : dcep::kPpidBinaryEmpty;
    item.data = std::move(*b);
  } else {
    item.ppid = size ? dcep::kPpidString : dcep::kPpidStringEmpty;
    item.text = std::move(std::get<std::string>(message));
  }
  std::lock_guard<std::mutex> lock(sendMutex_);
  if (core->state != ChannelState::Open || core->resetQueued)
    throw std::runtime_error("data channel \"" + core->label + "\" is not open");
  item.sid = static_cast<uint16_t>(core->sid.load());
  if (queue_.empty() && sock_) {
    std::string error;
    HoldScope hold(dtls_.get());
    if (TrySendLocked(item, &error)) return true;
    if (!error.empty()) throw std::runtime_error("data channel \"" + core->label + "\": " + error);
  }
  core->buffered += size;
  queue_.push_back(std::move(item));
  return false;
}

void PeerImpl::Enqueue(Outgoing item) {
  std::lock_guard<std::mutex> lock(sendMutex_);
  queue_.push_back(std::move(item));
  FlushLocked();
}

bool PeerImpl::TrySendLocked(Outgoing& item, std::string* error) {
  if (!sock_) return false;
  if (item.reset) {
    size_t length = sizeof(sctp_reset_streams) + sizeof(uint16_t);
    std::vector<uint8_t> buffer(length);
    auto* reset = reinterpret_cast<sctp_reset_streams*>(buffer.data());
    reset->srs_assoc_id = SCTP_ALL_ASSOC;
    reset->srs_flags = SCTP_STREAM_RESET_OUTGOING;
    reset->srs_number_streams = 1;
    reset->srs_stream_list[0] = item.sid;
    int result, failure;
    {
      SctpLock sctp(Gate());
      result = usrsctp_setsockopt(sock_, IPPROTO_SCTP, SCTP_RESET_STREAMS, reset, static_cast<socklen_t>(length));
      failure = errno;
    }
    if (result == 0) return true;
    if (failure == EAGAIN || failure == EWOULDBLOCK || failure == EALREADY || failure == EBUSY) return false;
    return true;  // the association is gone; nothing left to reset
  }
  sctp_sendv_spa spa{};
  spa.sendv_flags = SCTP_SEND_SNDINFO_VALID;
  spa.sendv_sndinfo.snd_sid = item.sid;
  spa.sendv_sndinfo.snd_ppid = htonl(item.ppid);
  spa.sendv_sndinfo.snd_flags = SCTP_EOR;
  if (item.core) {
    const Reliability& r = item.core->reliability;
    if (r.unordered) spa.sendv_sndinfo.snd_flags |= SCTP_UNORDERED;
    if (r.type == Reliability::Type::Rexmit) {
      spa.sendv_flags |= SCTP_SEND_PRINFO_VALID;
      spa.sendv_prinfo.pr_policy = SCTP_PR_SCTP_RTX;
      spa.sendv_prinfo.pr_value = r.maxRetransmits;
    } else if (r.type == Reliability::Type::Timed) {
      spa.sendv_flags |= SCTP_SEND_PRINFO_VALID;
      spa.sendv_prinfo.pr_policy = SCTP_PR_SCTP_TTL;
      spa.sendv_prinfo.pr_value = static_cast<uint32_t>(r.maxPacketLifeTime.count());
    }
  }
  static const uint8_t kZero = 0;
  const void* data;
  size_t size;
  if (item.ppid == dcep::kPpidStringEmpty || item.ppid == dcep::kPpidBinaryEmpty) {
    data = &kZero;  // an empty message travels as one zero byte
    size = 1;
  } else if (!item.text.empty()) {
    data = item.text.data();
    size = item.text.size();
  } else {
    data = item.data.data();
    size = item.data.size();
  }
  ssize_t sent;
  int failure;
  {
    SctpLock sctp(Gate());
    sent = usrsctp_sendv(sock_, data, size, nullptr, 0, &spa, sizeof spa, SCTP_SENDV_SPA, 0);
    failure = errno;
  }
  if (sent >= 0) return true;
  if (failure == EWOULDBLOCK || failure == EAGAIN) return false;
  if (error) *error = std::string("SCTP send failed: ") + strerror(failure);
  return false;
}

void PeerImpl::FlushLocked() {
  HoldScope hold(sock_ ? dtls_.get() : nullptr);
  while (!queue_.empty() && sock_) {
    Outgoing& item = queue_.front();
    std::string error;
    bool sent = TrySendLocked(item, &error);
    if (!sent && error.empty()) return;  // wait until SCTP has room
    std::shared_ptr<ChannelCore> core = item.core;
    size_t counted = item.counted;
    queue_.pop_front();
    if (!core) continue;
    if (!sent) core->DispatchError(core, error);
    size_t before = core->buffered.fetch_sub(counted);
    size_t threshold = core->lowThreshold.load();
    if (before > threshold && before - counted <= threshold) core->DispatchBufferedAmountLow(core);
  }
}

}  // namespace rtc::detail
