#include "libs/rtc/video_track.h"

#include <cmath>
#include <random>

#include "libs/rtc/track_core.h"

namespace rtc {
namespace detail {
namespace {

uint32_t Random32() {
  std::random_device device;
  return static_cast<uint32_t>(device());
}

// Now as a 64-bit NTP timestamp (seconds since 1900 and a binary fraction).
uint64_t NtpNow() {
  using namespace std::chrono;
  const auto since = system_clock::now().time_since_epoch();
  const uint64_t micros = static_cast<uint64_t>(duration_cast<microseconds>(since).count());
  const uint64_t seconds = micros / 1000000 + 2208988800ULL;
  const uint64_t fraction = ((micros % 1000000) << 32) / 1000000;
  return (seconds << 32) | fraction;
}

}  // namespace

TrackCore::TrackCore(VideoTrackInit initIn, bool receivingIn)
    : init(std::move(initIn)),
      receiving(receivingIn),
      startTimestamp(Random32()),
      packetizer_(init.payloadType, init.ssrc, static_cast<uint16_t>(Random32())) {}

void TrackCore::Open(std::shared_ptr<TrackCore> self, const std::vector<uint8_t>& key, SendFn send) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || srtp_ || srtpIn_) return;
    try {
      if (receiving) srtpIn_ = std::make_unique<SrtpReceiver>(key);
      else srtp_ = std::make_unique<SrtpSender>(key);
    } catch (const std::exception& e) {
      std::string text = e.what();
      Dispatch([self, text] { InvokeGuarded(self->guard, self->onError, text); });
      return;
    }
    send_ = std::move(send);
  }
  Dispatch([self] { InvokeGuarded(self->guard, self->onOpen); });
}

void TrackCore::Close(std::shared_ptr<TrackCore> self) {
  bool wasOpen;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    closed_ = true;
    wasOpen = srtp_ != nullptr || srtpIn_ != nullptr;
    send_ = nullptr;
    srtp_.reset();
    srtpIn_.reset();
  }
  if (wasOpen) Dispatch([self] { InvokeGuarded(self->guard, self->onClosed); });
}

bool TrackCore::IsOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return (srtp_ || srtpIn_) && !closed_;
}

bool TrackCore::IsClosed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

void TrackCore::SendReportLocked(uint32_t timestamp) {
  std::vector<uint8_t> report = SenderReport(init.ssrc, NtpNow(), timestamp, packets_, octets_);
  if (srtp_->ProtectRtcp(report)) send_(report.data(), report.size());
  lastReport_ = std::chrono::steady_clock::now();
}

bool TrackCore::SendFrame(const uint8_t* data, size_t size, uint32_t timestamp) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_ || !srtp_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (!lastReport_ || now - *lastReport_ >= std::chrono::seconds(1)) SendReportLocked(timestamp);
  for (std::vector<uint8_t>& packet : packetizer_.Packetize(data, size, timestamp)) {
    const size_t payload = packet.size() - kRtpHeaderSize;
    if (!srtp_->ProtectRtp(packet)) continue;
    send_(packet.data(), packet.size());
    ++packets_;
    octets_ += static_cast<uint32_t>(payload);
  }
  return true;
}

void TrackCore::Receive(std::shared_ptr<TrackCore> self, const uint8_t* data, size_t size) {
  // RTCP shares the port (rtcp-mux): its packet types 192 to 223 sit where
  // RTP has the marker bit and payload type.
  if (size < kRtpHeaderSize || (data[1] >= 192 && data[1] <= 223)) return;
  // Too much waits for the user: the packet goes before it costs anything.
  if (window.full()) {
    ++dropped;
    return;
  }
  std::vector<uint8_t> packet(data, data + size);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || !srtpIn_ || !srtpIn_->UnprotectRtp(packet)) return;
  }
  if ((packet[1] & 0x7f) != init.payloadType) return;
  const auto* bytes = reinterpret_cast<const std::byte*>(packet.data());
  const size_t length = packet.size();
  window.Take(length);
  Dispatch([self, message = binary(bytes, bytes + length), length]() mutable {
    // A packet that no callback takes counts as handled.
    if (!InvokeGuarded(self->guard, self->onBinary, std::move(message))) self->window.Release(length);
  });
}

}  // namespace detail

VideoTrack::VideoTrack(std::shared_ptr<detail::TrackCore> core) : core_(std::move(core)) {}

VideoTrack::~VideoTrack() { core_->guard.Kill(); }

std::string VideoTrack::mid() const { return core_->init.mid; }
bool VideoTrack::isReceiving() const { return core_->receiving; }
bool VideoTrack::isOpen() const { return core_->IsOpen(); }
bool VideoTrack::isClosed() const { return core_->IsClosed(); }
uint32_t VideoTrack::startTimestamp() const { return core_->startTimestamp; }

void VideoTrack::setMaxPendingReceive(size_t bytes) { core_->window.setLimit(bytes); }
void VideoTrack::acknowledge(size_t size) { core_->window.Release(size); }
size_t VideoTrack::pendingReceive() const { return core_->window.pending(); }
uint64_t VideoTrack::receiveDropped() const { return core_->dropped; }

uint32_t VideoTrack::secondsToTimestamp(double seconds) {
  const double ticks = std::floor(seconds * kClockRate);
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(ticks)));
}

bool VideoTrack::sendFrame(const std::byte* annexB, size_t size, uint32_t timestamp) {
  return core_->SendFrame(reinterpret_cast<const uint8_t*>(annexB), size, timestamp);
}

void VideoTrack::onOpen(std::function<void()> callback) {
  std::lock_guard<std::recursive_mutex> lock(core_->guard.mutex);
  core_->onOpen = std::move(callback);
}
void VideoTrack::onClosed(std::function<void()> callback) {
  std::lock_guard<std::recursive_mutex> lock(core_->guard.mutex);
  core_->onClosed = std::move(callback);
}
void VideoTrack::onError(std::function<void(std::string error)> callback) {
  std::lock_guard<std::recursive_mutex> lock(core_->guard.mutex);
  core_->onError = std::move(callback);
}
void VideoTrack::onMessage(std::function<void(binary data)> binaryCallback,
                           std::function<void(std::string data)> stringCallback) {
  std::lock_guard<std::recursive_mutex> lock(core_->guard.mutex);
  core_->onBinary = std::move(binaryCallback);
  core_->onText = std::move(stringCallback);
}

}  // namespace rtc
