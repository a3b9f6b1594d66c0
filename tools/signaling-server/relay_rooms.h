// The local signaling server's open connections as receivers of relayed
// messages, and for each sender the receivers whose outboxes remember it
// (by which it counts among their room's senders, Outbox), so that the close
// of a connection costs its own share: it visits the receivers that remember
// it and forgets what it remembered itself, whatever the number of
// connections open.
//
// Each receiver's outbox tells the rooms when it starts and stops
// remembering a sender (Outbox::Remembering), so the index holds exactly the
// pairs the outboxes hold, for the receivers open.
//
// Used on the server's one I/O thread.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/signaling-server/outbox.h"

namespace signaling_server {

class RelayRooms {
 public:
  // A connection's number, the same as a sender and as a receiver.
  using Number = Outbox::Sender;

  // An open connection as a receiver: the owner of one outbox.
  class Receiver {
   public:
    virtual ~Receiver() = default;
    // The connection numbered `sender` closed: the outbox forgets it
    // (Outbox::SenderClosed).
    virtual void SenderClosed(Number sender) = 0;
    // The outbox tells `remembering` what it starts and stops remembering
    // from now on (Outbox::WatchSenders); nullptr: no one.
    virtual void WatchSenders(Outbox::Remembering remembering) = 0;
  };

  RelayRooms() = default;
  RelayRooms(const RelayRooms&) = delete;
  RelayRooms& operator=(const RelayRooms&) = delete;
  // The receivers still open stop telling the rooms.
  ~RelayRooms();

  // Opens the room of connection `number`, whose outbox remembers no sender
  // yet; the rooms keep `receiver` until Remove.
  void Add(Number number, std::shared_ptr<Receiver> receiver);
  // Connection `number` closed: each receiver that remembers it is told
  // (Receiver::SenderClosed), and no other; its own outbox stops telling,
  // and what it remembered is forgotten here. Nothing when not open.
  void Remove(Number number);

  // The receivers that remember `sender` now.
  std::vector<Number> ReceiversOf(Number sender) const;
  // How many (sender, receiver) pairs are remembered.
  std::size_t size() const { return pairs_; }

 private:
  // Receiver `receiver`'s outbox started (`remembered`) or stopped
  // remembering `sender`.
  void Remembered(Number sender, Number receiver, bool remembered);

  std::unordered_map<Number, std::shared_ptr<Receiver>> receivers_;
  // Sender -> the receivers that remember it.
  std::unordered_map<Number, std::unordered_set<Number>> receiversOf_;
  // Receiver -> the senders it remembers.
  std::unordered_map<Number, std::unordered_set<Number>> sendersOf_;
  std::size_t pairs_ = 0;
};

}  // namespace signaling_server
