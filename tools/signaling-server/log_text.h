// How the local signaling server's log quotes what a party sent: each line
// of the log is bounded, whatever the party sent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace signaling_server {

// The bytes of a party's text that a line quotes at most: a message of the
// protocol's requests or a name whole, a flood's large ones by their start.
constexpr std::size_t kQuotedBytes = 96;

// `text` on one line (line breaks dropped), cut to kQuotedBytes (not inside
// a UTF-8 sequence) and followed by its full size ("... [N bytes]") when
// longer.
std::string Quoted(const std::string& text);

// A message of index `index` (nullopt: not a message) as the log shows it:
// Quoted, or named by its index only when it carries TURN credentials (4,
// 13, 14).
std::string LoggedMessage(const std::string& text, std::optional<unsigned> index);

}  // namespace signaling_server
