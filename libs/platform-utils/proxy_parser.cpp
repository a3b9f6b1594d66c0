#include "libs/platform-utils/proxy_parser.h"

#include <charconv>
#include <exception>

#include "base/codecs/base64.h"
#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/values/any_value.h"
#include "base/values/hash_table.h"
#include "base/values/values_exceptions.h"
#include "libs/platform-utils/log.h"

namespace vuri {
namespace farhand {

namespace {

// The text of member `name` as UTF-8. A missing member reads as the empty
// value, which like a number, a boolean or any other kind raises the
// library's "Variant type mismatch" when read as text.
std::string ProxyMemberText(const HashTable& table, const wchar_t* name) {
  const AnyValue* value = table.TryGetItem(StringView(name));
  return EncodeString(value != nullptr ? value->AsText() : AnyValue().AsText(), Encoding::UTF8);
}

// The table reader's message quotes the text where it stopped, and the
// text may hold the password: the quote is left out of what is logged.
std::wstring WithoutQuotedText(const std::wstring& message) {
  static const std::wstring kAfterQuote = L"\" в позиции ";
  const std::size_t open = message.find(L'"');
  const std::size_t close = message.rfind(kAfterQuote);
  if (open == std::wstring::npos || close == std::wstring::npos || close <= open) {
    return L"the text is not a table";
  }
  return message.substr(0, open + 1) + L"\u2026" + message.substr(close);
}

}  // namespace

std::optional<std::uint16_t> ProxyParser::ParsePort(const std::string& text) {
  std::uint16_t port = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), port, 10);
  if (result.ec == std::errc::invalid_argument) {
    PU_LOG(ERR, L"Port parse error: command output is not an integer!");
    return std::nullopt;
  }
  if (result.ec == std::errc::result_out_of_range) {
    PU_LOG(ERR, L"Port parse error: result is out of range of giving type!");
    return std::nullopt;
  }
  return port;
}

std::optional<ProxySettings> ProxyParser::GetProxySettings(const std::wstring& value) {
  try {
    const std::wstring text = Base64ToStr(value, Encoding::UTF8);
    HashTable table;
    // Malformed text raises the reader's own exception.
    table.FromString(text, [](const std::wstring& message) {
      throw HashTableBadStringException(WithoutQuotedText(message));
    });
    const std::optional<std::uint16_t> port = ParsePort(ProxyMemberText(table, L"Port"));
    if (!port) return std::nullopt;
    ProxySettings settings;
    settings.mPort = *port;
    settings.mUrl = ProxyMemberText(table, L"Url");
    settings.mLogin = ProxyMemberText(table, L"Login");
    settings.mPassword = ProxyMemberText(table, L"Password");
    return settings;
  } catch (const Exception& e) {
    PU_LOG(ERR, L"Following vuri exception acquired while trying to extract proxy settings: " + e.ErrorMessage());
  } catch (const std::exception& e) {
    PU_LOG(ERR, std::string("Following exception acquired while trying to extract proxy settings: ") + e.what());
  } catch (...) {
    PU_LOG(ERR, L"Unknown exception acquired while trying to extract proxy settings");
  }
  return std::nullopt;
}

}  // namespace farhand
}  // namespace vuri
