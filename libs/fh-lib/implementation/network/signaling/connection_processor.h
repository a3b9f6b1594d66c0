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
// Threads: the logic thread only.

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/far-hand-client/implementation/app/app_context.h"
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
    Receive(serialization_.Deserialize(text));
  }
  void OnMessageString(const typename TConnection::MessageString& event) {
    if (event.source != &connection_) return;
    Receive(serialization_.Deserialize(event.data));
  }

 private:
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
};

}  // namespace farhand
}  // namespace vuri
