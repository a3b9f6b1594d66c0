// The head of a message that the server reads before deciding whether to read
// the rest: its index, and for a relayed message its sender and receiver.
//
// Messages are {"value0": index, "value1": {"value0": from, "value1": to,
// ...}} and are read by position, as the server reads every message: the
// first member (or element) of the message is its index, the first two of its
// second are the ids. Reading stops as soon as these are known or known to be
// missing, so that a relayed message costs as little as its head until the
// server has decided to relay it: a relayed message may be 4 MiB, and a party
// that floods a receiver with them is refused at the cost of its heads.
#pragma once

#include <optional>
#include <string>

namespace signaling_server {

struct MessageHead {
  // The index, when the first value is an unsigned integer.
  std::optional<unsigned> index;
  // The first two values of the second one, when they are strings.
  std::optional<std::string> from;
  std::optional<std::string> to;
};

// Reads the head of `text`; what is not there or is of another kind (or lies
// past broken JSON) stays nullopt. Whether the rest is JSON is not checked.
MessageHead ReadMessageHead(const std::string& text);

}  // namespace signaling_server
