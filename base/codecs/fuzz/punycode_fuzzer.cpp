// Fuzz target for punycode host names. The input is read as 32-bit
// characters (so surrogates and values beyond U+10FFFF occur) or as UTF-8; the
// encoded label is decoded by a small RFC 3492 decoder here and must give the
// label back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/codecs/punycode.h"
#include "tests/support/fuzz_driver.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// RFC 3492, section 6.2, for checking only; false for malformed input.
bool DecodePunycode(const std::wstring& input, std::wstring& output) {
  constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
  const auto adapt = [](std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
      delta /= kBase - kTMin;
      k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
  };
  const auto digit = [](wchar_t c) -> std::int32_t {
    if (c >= L'0' && c <= L'9') return c - L'0' + 26;
    if (c >= L'a' && c <= L'z') return c - L'a';
    if (c >= L'A' && c <= L'Z') return c - L'A';
    return -1;
  };
  std::uint64_t n = 128, i = 0, bias = 72;
  const std::size_t dash = input.rfind(L'-');
  std::size_t in = 0;
  output.clear();
  if (dash != std::wstring::npos) {
    output.assign(input, 0, dash);
    in = dash + 1;
  }
  while (in < input.size()) {
    const std::uint64_t old_i = i;
    std::uint64_t w = 1;
    for (std::uint64_t k = kBase;; k += kBase) {
      if (in >= input.size()) return false;
      const std::int32_t d = digit(input[in++]);
      if (d < 0) return false;
      i += static_cast<std::uint64_t>(d) * w;
      if (i > 0xFFFFFFFFu) return false;
      const std::uint64_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
      if (static_cast<std::uint64_t>(d) < t) break;
      w *= kBase - t;
    }
    const std::uint64_t points = output.size() + 1;
    bias = adapt(static_cast<std::uint32_t>(i - old_i), static_cast<std::uint32_t>(points), old_i == 0);
    n += i / points;
    i %= points;
    if (n > 0x10FFFF) return false;
    output.insert(output.begin() + static_cast<std::ptrdiff_t>(i), static_cast<wchar_t>(n));
    ++i;
  }
  return true;
}

bool IsAscii(const std::wstring& text) {
  for (const wchar_t c : text) {
    if (static_cast<std::uint32_t>(c) >= 0x80) return false;
  }
  return true;
}

void EncodeLabel(const std::wstring& label) {
  try {
    const std::wstring encoded = vuri::Punycode(vuri::StringView(label));
    Check(IsAscii(encoded));
    std::wstring decoded;
    Check(DecodePunycode(encoded, decoded));
    Check(decoded == label);
  } catch (const vuri::Exception&) {
  }
  try {
    const std::wstring address = vuri::ConvertAddressToIdn(vuri::StringView(label));
    Check(IsAscii(address));
  } catch (const vuri::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* rest = reinterpret_cast<const char*>(data) + 1;
  const std::size_t n = size - 1;
  std::wstring label;
  if (data[0] % 2 == 0) {
    for (std::size_t i = 0; i + 4 <= n; i += 4) {
      std::uint32_t unit;
      std::memcpy(&unit, rest + i, 4);
      label.push_back(static_cast<wchar_t>(unit));
    }
  } else {
    vuri::StlContainerAllocator<std::wstring> a(label);
    vuri::DecodeString<vuri::Encoding::UTF8>(a, rest, n, vuri::detail::BaseReplacePolicy<wchar_t>{L'?'});
  }
  EncodeLabel(label);
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  using namespace std::string_literals;
  return {
      "\x01" "b\xC3\xBC" "cher"s,
      "\x01" "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84"s,
      "\x01" "m\xC3\xBCnchen.example..test"s,
      "\x01" "\xE2\x98\x83-\xF0\x9F\x98\x80"s,
      "\x01" "plain-ascii"s,
      "\x00" "a\x00\x00\x00\x00\xD8\x00\x00\x16\x04\x00\x00"s,
      "\x00" "\xFF\xFF\x10\x00\x00\x00\x11\x00"s,
  };
}

std::vector<std::string> Tokens() { return {".", "-", "xn--", "\xD0\x96", "\xF0\x9F\x98\x80", "\x00\xD8\x00\x00"}; }

}  // namespace fuzz
