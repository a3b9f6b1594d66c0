// Fuzz target for Base64 text: the decoders into buffers, streams and strings,
// and the encoder's round trip. The first byte picks how the rest is read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/codecs/base64.h"
#include "base/codecs/exception.h"
#include "tests/support/fuzz_driver.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The text as wide characters, one per byte.
std::wstring Widen(const std::string& bytes) {
  std::wstring text;
  for (const unsigned char b : bytes) text.push_back(static_cast<wchar_t>(b));
  return text;
}

void Decode(const std::wstring& text) {
  const bool valid = vuri::IsBase64Valid(text.data(), text.size());
  const auto bytes = vuri::TryBase64ToStr(vuri::StringView(text));
  // Whatever decodes is valid text.
  if (bytes) Check(valid);
  // A buffer of exactly three quarters of the length is enough.
  std::vector<char> buffer(text.size() * 3 / 4);
  try {
    const std::size_t n = vuri::Base64ToBin(buffer.data(), text.data(), text.size());
    Check(n <= buffer.size());
    Check(valid);
    if (bytes) Check(std::string(buffer.data(), n) == *bytes);
    std::ostringstream stream;
    Check(vuri::Base64ToBin(stream, text.data(), text.size()) == n);
    Check(stream.str() == std::string(buffer.data(), n));
  } catch (const vuri::Exception&) {
    Check(!bytes);
  }
  if (bytes) {
    // The canonical encoding of the bytes decodes to the same bytes, with and
    // without line breaks.
    for (const bool breaks : {false, true}) {
      const std::wstring again = vuri::StrToBase64(vuri::BinaryStringView(*bytes), breaks);
      Check(again.size() == vuri::BinToBase64RequiredLength(bytes->size(), breaks));
      Check(vuri::Base64ToStr(vuri::StringView(again)) == *bytes);
    }
  }
  for (const auto encoding : {vuri::Encoding::UTF8, vuri::Encoding::CP1251, vuri::Encoding::UTF16LE}) {
    (void)vuri::TryBase64ToStr(vuri::StringView(text), encoding);
  }
}

void Encode(const std::string& bytes) {
  for (const bool breaks : {false, true}) {
    const std::size_t length = vuri::BinToBase64RequiredLength(bytes.size(), breaks);
    std::vector<char> narrow(length);
    std::vector<wchar_t> wide(length);
    Check(vuri::BinToBase64(narrow.data(), bytes.data(), bytes.size(), breaks) == length);
    Check(vuri::BinToBase64(wide.data(), bytes.data(), bytes.size(), breaks) == length);
    const std::wstring text(wide.begin(), wide.end());
    Check(std::wstring(narrow.begin(), narrow.end()) == text);
    if (!bytes.empty()) Check(vuri::Base64ToStr(vuri::StringView(text)) == bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    if (data[0] % 2 == 0) {
      Decode(Widen(input));
    } else {
      Encode(input);
    }
  } catch (const vuri::Exception&) {
  }
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  using namespace std::string_literals;
  return {
      "\x00" "TWFu"s,
      "\x00" "TWE="s,
      "\x00" "TQ=="s,
      "\x00" "SGVsbG8sIHdvcmxkIQ=="s,
      "\x00" "QUJD\nREVG\r\n R0hJ\t"s,
      "\x00" "0JbQltCW0JY="s,
      "\x00" "   "s,
      "\x00" "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\nNTY3ODk="s,
      "\x01" "\x00\xFF\x10 binary bytes"s,
      "\x01"s,
  };
}

std::vector<std::string> Tokens() { return {"=", "==", "\n", "\r\n", " ", "+", "/", "-", "_", "A", "\xC3\xA9"}; }

}  // namespace fuzz
