#include "tools/signaling-server/log_text.h"

namespace signaling_server {

std::string Quoted(const std::string& text) {
  std::size_t cut = text.size();
  if (cut > kQuotedBytes) {
    cut = kQuotedBytes;
    // Back to the start of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  std::string out;
  out.reserve(cut);
  for (std::size_t i = 0; i < cut; ++i) {
    if (text[i] != '\n' && text[i] != '\r') out += text[i];
  }
  if (cut < text.size()) out += "... [" + std::to_string(text.size()) + " bytes]";
  return out;
}

std::string LoggedMessage(const std::string& text, std::optional<unsigned> index) {
  if (index && (*index == 4 || *index == 13 || *index == 14)) {
    return "[message " + std::to_string(*index) + ": TURN credentials not logged]";
  }
  return Quoted(text);
}

}  // namespace signaling_server
