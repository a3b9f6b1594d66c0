#include "libs/platform-utils/proxy_parser.h"

#include <charconv>
#include <exception>
#include <map>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "base/codecs/base64.h"
#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "libs/platform-utils/log.h"

namespace vuri {
namespace farhand {

namespace {

// The text members of the option's object; reading a member that is
// missing or holds another kind of value fails as a type mismatch.
class ProxyObject {
 public:
  // Throws vuri::Exception when `text` is not an object.
  explicit ProxyObject(const std::wstring& text) {
    const std::string utf8 = EncodeString(text, Encoding::UTF8);
    rapidjson::Document document;
    document.Parse(utf8.c_str(), utf8.size());
    if (document.HasParseError()) {
      throw Exception(-1, L"Hash table text is malformed: " +
                              DecodeString(rapidjson::GetParseError_En(document.GetParseError()),
                                           Encoding::UTF8) +
                              L" (offset " + std::to_wstring(document.GetErrorOffset()) + L")");
    }
    if (!document.IsObject()) throw Exception(-1, L"Hash table text is not an object");
    for (const auto& member : document.GetObject()) {
      const std::string name(member.name.GetString(), member.name.GetStringLength());
      if (member.value.IsString()) {
        texts_[name] = std::string(member.value.GetString(), member.value.GetStringLength());
      } else {
        texts_.erase(name);  // a later member of another kind replaces an earlier text
      }
    }
  }

  // The text of member `name`; throws "Variant type mismatch" when it is
  // missing or not a text.
  const std::string& Text(const std::string& name) const {
    auto it = texts_.find(name);
    if (it == texts_.end()) throw Exception(-1, L"Variant type mismatch");
    return it->second;
  }

 private:
  std::map<std::string, std::string> texts_;
};

}  // namespace

std::optional<std::uint16_t> ProxyParser::ParsePort(const std::string& text) {
  std::uint16_t port = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), port, 10);
  if (result.ec == std::errc::invalid_argument) {
    PU_LOG(kError, L"Port parse error: command output is not an integer!");
    return std::nullopt;
  }
  if (result.ec == std::errc::result_out_of_range) {
    PU_LOG(kError, L"Port parse error: result is out of range of giving type!");
    return std::nullopt;
  }
  return port;
}

std::optional<ProxySettings> ProxyParser::GetProxySettings(const std::wstring& value) {
  try {
    const std::wstring text = Base64ToStr(value, Encoding::UTF8);
    const ProxyObject object(text);
    const std::optional<std::uint16_t> port = ParsePort(object.Text("Port"));
    if (!port) return std::nullopt;
    ProxySettings settings;
    settings.mPort = *port;
    settings.mUrl = object.Text("Url");
    settings.mLogin = object.Text("Login");
    settings.mPassword = object.Text("Password");
    return settings;
  } catch (const Exception& e) {
    PU_LOG(kError, L"Following vuri exception acquired while trying to extract proxy settings: " + e.ErrorMessage());
  } catch (const std::exception& e) {
    PU_LOG(kError, std::string("Following exception acquired while trying to extract proxy settings: ") + e.what());
  } catch (...) {
    PU_LOG(kError, L"Unknown exception acquired while trying to extract proxy settings");
  }
  return std::nullopt;
}

}  // namespace farhand
}  // namespace vuri
