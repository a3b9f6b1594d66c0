// The connection codes of the local signaling server and the names that
// connections join. A code is nine decimal digits (the first never zero), so
// that a user can read one aloud; a person may read it in groups, so a code
// given with spaces ("12 34 56 78 9") names the same code, whatever spaces a
// copy of it carries: every character that shows as blank space (Unicode
// White_Space: tabs, line breaks, U+00A0, U+2000-U+200A, U+202F, U+3000 ...)
// or as nothing at all (Unicode Default_Ignorable_Code_Point: U+200B, U+FEFF,
// U+00AD, joiners, bidirectional marks ...). Codes are drawn at
// random, so that no one can guess the next one from the last; a draw that
// hits a code some connection still holds is drawn again, so no two
// connections ever hold the same code. A person reads a digit in any script
// and any compatibility form as that digit ("１５１７９８２１３", Arabic-Indic,
// Devanagari, mathematical bold: DigitValue), so each names the same code.
//
// A joined name is a second way to reach a connection. It never stands for a
// code: a name that reads as a code (AsCode) is refused, and a target that
// reads as one is only ever looked up among the codes, so joining another
// connection's code, or one not yet drawn, in any spelling, reaches no one.
//
// Used on the server's one I/O thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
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
  // Gives `code` back and forgets the names its holder joined; codes this
  // book never handed out are ignored.
  void Release(const std::string& code);
  bool Held(const std::string& code) const { return held_.count(code) != 0; }

  // Makes `name` lead to the connection holding `holder` (a name joined
  // before by another connection now leads here). False, and nothing
  // changes, when `holder` is not held, when the name is empty, longer than
  // kMaxNameBytes, holds a control character or reads as a code (AsCode), or
  // when the holder already joined kMaxNamesPerHolder other names.
  bool Join(const std::string& name, const std::string& holder);
  // The holder that joined `name` exactly as given, if any.
  std::optional<std::string> Joined(const std::string& name) const;
  // The connection `target` is meant for: when it reads as a code (AsCode),
  // the holder of that code; otherwise the holder that joined the name.
  // Nullopt when no one.
  std::optional<std::string> Find(const std::string& target) const;

  static constexpr int kDigits = 9;
  static constexpr int kMaxDraws = 1000;
  static constexpr std::size_t kMaxNameBytes = 256;
  static constexpr std::size_t kMaxNamesPerHolder = 16;

 private:
  Draw draw_;
  std::set<std::string> held_;
  std::map<std::string, std::string> joined_;                // name -> holder
  // holder -> the names it joined, so that a release forgets them without a
  // walk over every joined name
  std::map<std::string, std::set<std::string>> names_of_;
};

// Whether `text` has the form of a code: nine decimal digits, the first not zero.
bool IsCode(const std::string& text);
// The code `text` names as a person's copy may write it: the digits of a code,
// each in any form DigitValue reads, with any number of blank or invisible
// characters (see the top of this file) before, between and after them, in
// UTF-8; the code is given in ASCII digits. Nullopt when it names none: when
// anything else is left, when the UTF-8 is not valid, or when `text` is longer
// than CodeBook::kMaxNameBytes (a name no one can join).
std::optional<std::string> AsCode(const std::string& text);

}  // namespace signaling_server
