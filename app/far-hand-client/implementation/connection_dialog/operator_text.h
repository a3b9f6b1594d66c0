#pragma once

// Texts that another party chooses (an operator's name, organisation and
// details, an operator's id): as the dialog may draw them, and as the log
// keeps them. What is drawn is one line of readable characters of bounded
// length; the log gets the whole text in a form that stays on one line.

#include <cstddef>
#include <string>
#include <string_view>

namespace vuri {
namespace farhand {

// The most characters a card keeps of a text (what its tooltip shows).
constexpr std::size_t kCardTextChars = 512;
// The most characters of a name or an organisation put into a question.
constexpr std::size_t kQuestionPartChars = 32;
// The most characters of an operator's id put into a title.
constexpr std::size_t kTitlePartChars = 64;

// `text` as one line of valid UTF-8 of at most `maxChars` characters:
// invalid bytes become U+FFFD; line breaks and tabs become spaces; other
// control characters, line and paragraph separators and the marks that
// reorder text direction become U+FFFD; a longer text is cut and ends in
// "…" (which counts as one of the `maxChars`). Only the first 4 * maxChars
// bytes are ever read, however long `text` is.
std::string BoundedLine(std::string_view text, std::size_t maxChars);

// The whole of `text` for the log, on one line: valid UTF-8 with invalid
// bytes as U+FFFD, control characters and direction marks written as \n,
// \r, \t or \u{XXXX}, and the backslash as \\.
std::string LoggedText(std::string_view text);

}  // namespace farhand
}  // namespace vuri
