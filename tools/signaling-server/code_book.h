// The connection codes of the local signaling server: nine decimal digits
// (the first never zero), so that a user can read one aloud. Codes are drawn
// at random, so that no one can guess the next one from the last; a draw that
// hits a code some connection still holds is drawn again, so no two
// connections ever hold the same code. Used on the server's one I/O thread.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace signaling_server {

class CodeBook {
 public:
  // A source of uniformly distributed 32-bit numbers.
  using Draw = std::function<std::uint32_t()>;

  // `draw` defaults to the system's random device.
  explicit CodeBook(Draw draw = {});

  // A code that no one holds, now held. Throws std::runtime_error when no
  // free code turned up within a bounded number of draws.
  std::string Take();
  // Gives `code` back; codes this book never handed out are ignored.
  void Release(const std::string& code);
  bool Held(const std::string& code) const { return held_.count(code) != 0; }

  static constexpr int kDigits = 9;
  static constexpr int kMaxDraws = 1000;

 private:
  Draw draw_;
  std::set<std::string> held_;
};

// Whether `text` has the form of a code: nine decimal digits, the first not zero.
bool IsCode(const std::string& text);

}  // namespace signaling_server
