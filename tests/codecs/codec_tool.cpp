// Answers codec requests for the interop checks, one per line:
//   <operation> <argument> <argument> <hex data>
// and writes one line per request: the result in hexadecimal (or as a
// number), or "ERR" when the call threw.

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "base/codecs/base64.h"
#include "base/codecs/encoding.h"
#include "base/codecs/hash.h"
#include "base/codecs/md5.h"
#include "base/codecs/punycode.h"

namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Wide text travels as UTF-32LE.
std::wstring WideFromHex(const std::string& hex) {
  const std::string bytes = FromHex(hex);
  std::wstring text;
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[i + k]);
    text += static_cast<wchar_t>(v);
  }
  return text;
}

std::string WideToHex(const std::wstring& text) {
  std::string bytes;
  for (wchar_t c : text)
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>(static_cast<std::uint32_t>(c) >> (8 * k));
  return ToHex(bytes);
}

std::string Answer(const std::string& op, const std::string& a, const std::string& b,
                   const std::string& hex) {
  using namespace vuri;
  if (op == "decode") {
    const auto type = static_cast<Encoding::Type>(std::stoi(a));
    const std::string bytes = FromHex(hex);
    std::wstring result;
    StlContainerAllocator<std::wstring> out(result);
    if (b == "t") {
      DecodeString(out, bytes.data(), bytes.size(), type, ExceptionThrowPolicy{});
    } else {
      DecodeString(out, bytes.data(), bytes.size(), type,
                   detail::BaseReplacePolicy<wchar_t>{L'\xFFFD'});
    }
    return WideToHex(result);
  }
  if (op == "encode") {
    const auto type = static_cast<Encoding::Type>(std::stoi(a));
    const std::wstring text = WideFromHex(hex);
    std::string result;
    StlContainerAllocator<std::string> out(result);
    if (b == "t") {
      EncodeString(out, text.data(), text.size(), type, ExceptionThrowPolicy{});
    } else {
      EncodeString(out, text.data(), text.size(), type, detail::BaseReplacePolicy<char>{'?'});
    }
    return ToHex(result);
  }
  if (op == "b64enc") {
    const std::wstring text = StrToBase64(FromHex(hex), a == "1");
    return ToHex(std::string(text.begin(), text.end()));
  }
  if (op == "b64dec") {
    const std::string text = FromHex(hex);
    return ToHex(Base64ToStr(std::wstring(text.begin(), text.end())));
  }
  if (op == "md5") return ToHex(md5(FromHex(hex)));
  if (op == "adler") {
    const std::string bytes = FromHex(hex);
    return std::to_string(AdlerHash(std::stoull(a),
                                    reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size()));
  }
  if (op == "murmur128") {
    const std::wstring text = Hash(FromHex(hex));
    return std::string(text.begin(), text.end());
  }
  if (op == "murmur32") return std::to_string(Hash32(FromHex(hex)));
  if (op == "punycode") {
    const std::wstring label = Punycode(WideFromHex(hex));
    return ToHex(std::string(label.begin(), label.end()));
  }
  return "BADOP";
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream fields(line);
    std::string op, a, b, hex;
    fields >> op >> a >> b >> hex;
    try {
      std::cout << Answer(op, a, b, hex) << '\n';
    } catch (const std::exception&) {
      std::cout << "ERR\n";
    }
  }
  return 0;
}
