#pragma once

// Two event systems joined like two peers: every SENDING file-transfer
// event of one side is encoded with the peer codec, decoded again and
// raised as the RECEIVING event on the other side, queued on that side's
// logic queue. Pump runs both logic queues on the test thread until a
// condition holds or a deadline passes. Records can be captured as they
// would travel, for checks by an independent reader.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/far-hand-client/implementation/app/safe_queue.h"
#include "app/far-hand-client/implementation/events/catalogue.h"
#include "app/far-hand-client/implementation/events/event_subscription_list.h"
#include "libs/fh-lib/implementation/files/peer_translation.h"
#include "libs/fh-lib/implementation/messages/peer_serialization.h"

namespace vuri {
namespace farhand {
namespace files {
namespace testing {

struct TransferSide {
  EventSystem events;
  SafeQueue queue;

  // Runs the closures queued so far; the number run.
  std::size_t RunQueued() {
    auto batch = queue.TakeAll();
    for (auto& closure : batch) closure();
    return batch.size();
  }
};

class TransferLoop {
 public:
  TransferLoop(TransferSide& a, TransferSide& b) : a_(a), b_(b), subs_a_(a.events), subs_b_(b.events) {
    Join(a_, b_, subs_a_);
    Join(b_, a_, subs_b_);
  }

  // Every record that crossed, in order, with the side it left from.
  struct Record {
    bool from_a;
    std::string bytes;
  };
  std::vector<Record>& Captured() { return captured_; }
  void SetCapture(bool on) { capture_ = on; }

  // Runs both sides until `done` holds (true) or `timeout` passes (false).
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      const std::size_t ran = a_.RunQueued() + b_.RunQueued();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (ran == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

 private:
  template <class E>
  void Relay(TransferSide& from, TransferSide& to, EventSubscriptionList& subs) {
    subs.Connect<E>([this, &from, &to](const E& e) {
      const std::string bytes = codec_.Serialize(ToPeerMessage(e));
      if (capture_) captured_.push_back(Record{&from == &a_, bytes});
      auto decoded = codec_.Deserialize(bytes);
      to.queue.Emplace([&to, decoded = std::move(decoded)]() {
        std::visit(
            [&to](const auto& m) {
              using M = std::decay_t<decltype(m)>;
              if constexpr (std::is_same_v<M, Messages::FileCopy::FilesList> ||
                            std::is_same_v<M, Messages::FileCopy::FileDataChunk> ||
                            std::is_same_v<M, Messages::FileCopy::FileDataChunkAck> ||
                            std::is_same_v<M, Messages::FileCopy::FileCopyMessage> ||
                            std::is_same_v<M, Messages::FileCopy::FileSendingSession>) {
                EmitReceived(to.events, m);
              }
            },
            decoded);
      });
    });
  }

  void Join(TransferSide& from, TransferSide& to, EventSubscriptionList& subs) {
    Relay<events::FileSendingSession<Direction::SENDING>>(from, to, subs);
    Relay<events::FilesList<Direction::SENDING>>(from, to, subs);
    Relay<events::FileDataChunk<Direction::SENDING>>(from, to, subs);
    Relay<events::FileDataChunkAck<Direction::SENDING>>(from, to, subs);
    Relay<events::FileCopyMessage<Direction::SENDING>>(from, to, subs);
  }

  TransferSide& a_;
  TransferSide& b_;
  EventSubscriptionList subs_a_;
  EventSubscriptionList subs_b_;
  PeerSerialization codec_;
  bool capture_ = false;
  std::vector<Record> captured_;
};

}  // namespace testing
}  // namespace files
}  // namespace farhand
}  // namespace vuri
