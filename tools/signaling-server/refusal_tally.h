// Counts the relayed messages refused to each sender, so that the server's
// log says how many at most once a second for each ("RELAY REFUSED <sender>:
// N messages, M bytes in the last second") rather than once a message: a
// party that floods a receiver costs the log a line a second.
//
// The server notes each refusal and takes the lines once a second while
// there are any; used on its one I/O thread.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace signaling_server {

class RefusalTally {
 public:
  // One message of `bytes` refused to `sender`.
  void Note(const std::string& sender, std::size_t bytes) {
    Count& count = counts_[sender];
    count.messages += 1;
    count.bytes += bytes;
  }
  bool empty() const { return counts_.empty(); }
  // A line for each sender noted since the last call, which they were
  // counted over; then starts counting afresh.
  std::vector<std::string> TakeLines() {
    std::vector<std::string> lines;
    for (const auto& [sender, count] : counts_) {
      lines.push_back("RELAY REFUSED " + sender + ": " + std::to_string(count.messages) + " messages, " +
                      std::to_string(count.bytes) + " bytes in the last second");
    }
    counts_.clear();
    return lines;
  }

 private:
  struct Count {
    std::size_t messages = 0;
    std::size_t bytes = 0;
  };
  std::map<std::string, Count> counts_;
};

}  // namespace signaling_server
