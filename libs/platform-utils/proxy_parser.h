// ProxyParser: unpacks the "proxy" option's value, which is Base64 of the
// UTF-8 text of an object with the text members "Url", "Port", "Login" and
// "Password", into a ProxySettings record. Failures give an empty optional
// after exactly one ERR line; the login and password never appear in a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vuri {
namespace farhand {

struct ProxySettings {
  std::string mUrl;
  std::uint16_t mPort = 0;
  std::string mLogin;
  std::string mPassword;
};

class ProxyParser {
 public:
  // The record, or empty when the value is not Base64, not an object, lacks
  // a member, holds a member that is not text, or has a bad port.
  static std::optional<ProxySettings> GetProxySettings(const std::wstring& value);
  // A decimal 16-bit number at the start of `text` (leading zeros allowed,
  // no sign or blank in front, anything after the digits ignored).
  static std::optional<std::uint16_t> ParsePort(const std::string& text);
};

}  // namespace farhand
}  // namespace vuri
