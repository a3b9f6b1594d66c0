// Fuzz target for cluster descriptions. The first byte picks how the bytes
// become wide text: one character a byte, or four bytes a character (any
// value, so that invalid code points reach the parser). A description that
// parses is written again as a JSON array and must parse to the same nodes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/codecs/exception.h"
#include "base/http/cluster_endpoint.h"
#include "tests/support/fuzz_driver.h"

namespace {

std::wstring Describe(const vuri::ClusterEndpoint& endpoint) {
  std::wstring out = L"[";
  for (const std::wstring& node : endpoint.GetNodes()) {
    if (out.size() > 1) out += L", ";
    out += L'"';
    for (wchar_t c : node) {
      if (c == L'"' || c == L'\\') {
        out += L'\\';
        out += c;
      } else if (c >= 0 && c < 0x20) {
        wchar_t escape[8];
        std::swprintf(escape, 8, L"\\u%04x", static_cast<unsigned>(c));
        out += escape;
      } else {
        out += c;
      }
    }
    out += L'"';
  }
  return out + L"]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  ++data;
  --size;
  std::wstring text;
  if (selector % 2 == 0) {
    text.assign(data, data + size);
  } else {
    for (size_t i = 0; i + sizeof(wchar_t) <= size; i += sizeof(wchar_t)) {
      wchar_t c;
      std::memcpy(&c, data + i, sizeof(c));
      text += c;
    }
  }
  std::vector<std::wstring> errors;
  vuri::ClusterEndpoint endpoint;
  const bool parsed = vuri::ClusterEndpoint::Parse(vuri::StringView(text.data(), text.size()), &errors, &endpoint);
  FUZZ_EXPECT(parsed == errors.empty());
  try {
    vuri::ClusterEndpoint thrown(vuri::StringView(text.data(), text.size()));
    FUZZ_EXPECT(parsed && thrown == endpoint);
  } catch (const vuri::Exception&) {
    FUZZ_EXPECT(!parsed);
  }
  if (!parsed) return 0;
  const std::wstring again = Describe(endpoint);
  vuri::ClusterEndpoint reparsed;
  FUZZ_EXPECT(vuri::ClusterEndpoint::Parse(vuri::StringView(again.data(), again.size()), nullptr, &reparsed));
  FUZZ_EXPECT(reparsed == endpoint);
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  using namespace std::string_literals;
  std::string wide = "\x01"s;
  for (wchar_t c : std::wstring(L"[\"узел-1:8080\", \"\\ud83d\\ude00\", \"10.0.0.2:80\"]")) {
    wide.append(reinterpret_cast<const char*>(&c), sizeof(c));
  }
  return {
      "\x00[\"10.0.0.1:8080\", \"10.0.0.2:8080\", \"10.0.0.1:8080\"]"s,
      "\x00[\"a\\\"b\\\\c\\u0000\\n\", \"\\u00e9\"]"s,
      "\x00  [ ]  "s,
      "\x00"s,
      "\x00[\"\", 5, null, {\"a\": [1, 2]}]"s,
      wide,
  };
}

std::vector<std::string> Tokens() {
  return {"[", "]", "\"", ",", "\\", "\\u", "\\ud800", "\\udc00", "null", "{", "}", ":", std::string("\0", 1)};
}

}  // namespace fuzz
