#pragma once

// Joins one connection to one message codec: every frame that its own
// connection receives becomes exactly one event (the decoded message, or
// NetworkError<SerializationError> for a frame that does not decode, after
// the ERR line "SerializationError [type = ..; index = ..]"); Send encodes a
// message and sends it as one frame. Text that is not JSON at all throws out
// of the frame handler, and the event system logs it; the next frame is
// handled normally. Frames of other connections of the same type are ignored.
//
// A connection whose Send takes a byte vector (a data channel) gets the
// record followed by one zero byte; readers ignore bytes after a record.
//
// A held processor keeps the frames it receives instead of raising them, in
// order of arrival, until Release raises them: the client holds its "main"
// endpoint from the moment the channel opens until its session's controllers
// exist, so that what the peer sends in between is not raised to nobody. The
// kept frames are bounded (kKeptFramesLimit frames, kKeptBytesLimit bytes; a
// frame beyond either is dropped with a WARNING) and go with the processor.
//
// Threads: the logic thread only.

#include <cstddef>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <type_traits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "app/far-hand-client/implementation/logging/client_log.h"
#include "libs/fh-lib/implementation/network/signaling/signaling_messages.h"

namespace vuri {
namespace farhand {

template <class TConnection, class TSerialization>
class ConnectionProcessor {
 public:
  ConnectionProcessor(AppContext& context, TConnection& connection)
      : context_(context), subscriptions_(context.events), connection_(connection) {
    subscriptions_.Connect(&ConnectionProcessor::OnOpen, this)
        .Connect(&ConnectionProcessor::OnError, this)
        .Connect(&ConnectionProcessor::OnClosed, this)
        .Connect(&ConnectionProcessor::OnMessageBinary, this)
        .Connect(&ConnectionProcessor::OnMessageString, this);
    context.events.template DisableLog<typename TConnection::MessageBinary>();
    context.events.template DisableLog<typename TConnection::MessageString>();
  }
  ConnectionProcessor(const ConnectionProcessor&) = delete;
  ConnectionProcessor& operator=(const ConnectionProcessor&) = delete;

  static constexpr std::size_t kKeptFramesLimit = 4096;
  static constexpr std::size_t kKeptBytesLimit = 16u << 20;

  // From now on keeps received frames instead of raising them, until Release.
  void Hold() { holding_ = true; }
  bool IsHolding() const { return holding_; }
  // Raises the kept frames in order of arrival (each as it would have been
  // raised on arrival), then raises frames as they arrive. Stops early when a
  // handler destroys this processor. Does nothing when not held.
  void Release() {
    if (!holding_) return;
    holding_ = false;
    std::deque<std::string> kept;
    kept.swap(kept_);
    keptBytes_ = 0;
    droppedKept_ = 0;
    const std::weak_ptr<char> alive = alive_;
    for (std::string& text : kept) {
      if (alive.expired()) return;
      try {
        Receive(serialization_.Deserialize(text));
      } catch (const std::exception& e) {
        FH_LOG(kError, L"Kept frame not handled: %1%", ExceptionText(e));
      } catch (...) {
        FH_LOG(kError, L"Kept frame not handled");
      }
    }
  }
  // Queues Release on the logic thread behind every closure queued so far;
  // when the processor is gone by then, the closure does nothing.
  void ReleaseAfterQueued() {
    if (!holding_) return;
    context_.queue.Emplace([this, alive = std::weak_ptr<char>(alive_)] {
      if (!alive.expired()) Release();
    });
  }

  template <class TMessage>
  void Send(TMessage&& message) {
    std::string record = serialization_.Serialize(message);
    if constexpr (std::is_invocable<decltype(&TConnection::Send), TConnection&, std::vector<std::byte>&&>::value) {
      std::vector<std::byte> bytes(record.size() + 1, std::byte{0});
      std::memcpy(bytes.data(), record.data(), record.size());
      connection_.Send(std::move(bytes));
    } else {
      connection_.Send(std::move(record));
    }
  }

  void OnOpen(const typename TConnection::Open&) {}
  void OnError(const typename TConnection::Error&) {}
  void OnClosed(const typename TConnection::Closed&) {}
  void OnMessageBinary(const typename TConnection::MessageBinary& event) {
    if (event.source != &connection_) return;
    std::string text(reinterpret_cast<const char*>(event.data.data()), event.data.size());
    if (holding_) return Keep(std::move(text));
    Receive(serialization_.Deserialize(text));
  }
  void OnMessageString(const typename TConnection::MessageString& event) {
    if (event.source != &connection_) return;
    if (holding_) return Keep(std::string(event.data));
    Receive(serialization_.Deserialize(event.data));
  }

 private:
  void Keep(std::string&& text) {
    if (kept_.size() >= kKeptFramesLimit || text.size() > kKeptBytesLimit - keptBytes_) {
      if (droppedKept_++ == 0) {
        FH_LOG(kWarning, L"Frame dropped: %1% frames (%2% bytes) already kept until the session is ready",
               kept_.size(), keptBytes_);
      }
      return;
    }
    keptBytes_ += text.size();
    kept_.push_back(std::move(text));
  }

  void Receive(typename TSerialization::Decoded&& decoded) {
    std::visit([this](auto& message) { Raise(message); }, decoded);
  }
  void Raise(const SerializationError& error) {
    FH_LOG(kError, L"SerializationError [type = %1%; index = %2%]", static_cast<std::int32_t>(error.type),
           error.index ? std::to_wstring(*error.index) : std::wstring(L"null"));
    context_.events.template Log<NetworkError<SerializationError>>();
    context_.events.template GetList<NetworkError<SerializationError>>().Emit(error);
  }
  template <class M>
  void Raise(const M& message) {
    context_.events.template Log<M>();
    context_.events.template GetList<M>().Emit(message);
  }

  AppContext& context_;
  EventSubscriptionList subscriptions_;
  TConnection& connection_;
  TSerialization serialization_;
  bool holding_ = false;
  std::deque<std::string> kept_;
  std::size_t keptBytes_ = 0;
  std::size_t droppedKept_ = 0;
  // Expires with the processor: queued releases and a release in progress
  // check it.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace farhand
}  // namespace vuri
