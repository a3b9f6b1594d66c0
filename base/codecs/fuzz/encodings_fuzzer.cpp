// Fuzz target for the text encodings: every decoder under both policies, the
// encoders on arbitrary 32-bit characters, and detection of unknown bytes.
// Text that converts under the throwing policy converts back to the same
// bytes (or characters).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/codecs/codec_exceptions.h"
#include "base/codecs/encoding.h"
#include "base/codecs/encoding_detector.h"
#include "tests/support/fuzz_driver.h"

namespace {

using vuri::Encoding::Type;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

const Type kAll[] = {vuri::Encoding::FileSystem, vuri::Encoding::CP1251, vuri::Encoding::CP866,
                     vuri::Encoding::UTF8,       vuri::Encoding::UTF16LE, vuri::Encoding::UTF16BE,
                     vuri::Encoding::ASCII,      vuri::Encoding::KOI8R};

bool Decode(const std::string& bytes, Type type, std::wstring& text) {
  text.clear();
  vuri::StlContainerAllocator<std::wstring> a(text);
  try {
    vuri::DecodeString(a, bytes.data(), bytes.size(), type, vuri::ExceptionThrowPolicy{});
    return true;
  } catch (const vuri::EncodeException&) {
    return false;
  }
}

bool Encode(const std::wstring& text, Type type, std::string& bytes) {
  bytes.clear();
  vuri::StlContainerAllocator<std::string> a(bytes);
  try {
    vuri::EncodeString(a, text.data(), text.size(), type, vuri::ExceptionThrowPolicy{});
    return true;
  } catch (const vuri::EncodeException&) {
    return false;
  }
}

// The own UTF-8 encoder drops byte-order marks, so those do not come back.
bool RoundTrips(Type type, const std::wstring& text) {
  return type != vuri::Encoding::UTF8 || text.find(L'\xFEFF') == std::wstring::npos;
}

void FromBytes(const std::string& bytes) {
  for (const Type type : kAll) {
    const std::wstring replaced = vuri::DecodeString(bytes, type);
    std::wstring text;
    if (Decode(bytes, type, text)) {
      // Valid input: no replacement was needed, and it encodes back.
      Check(text == replaced);
      std::string again;
      Check(Encode(text, type, again));
      if (RoundTrips(type, text)) Check(again == bytes);
    }
  }
  try {
    (void)vuri::EncodingDetector::DetectEncoding(vuri::BinaryStringView(bytes), boost::none);
    (void)vuri::EncodingDetector::DecodeString(vuri::BinaryStringView(bytes), vuri::Encoding::CP1251);
  } catch (const vuri::Exception&) {
  }
}

void FromCharacters(const std::wstring& text) {
  for (const Type type : kAll) {
    (void)vuri::EncodeString(text, type);
    std::string bytes;
    if (!Encode(text, type, bytes)) continue;
    std::wstring back;
    // The own UTF-8 encoder writes values beyond U+10FFFF in the long forms,
    // which no decoder takes back.
    // UTF-16LE writes surrogate code points unchanged as units, which pair up
    // or are refused when read back.
    bool beyond = false;
    for (const wchar_t c : text) {
      const auto u = static_cast<std::uint32_t>(c);
      beyond = beyond || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF);
    }
    if (beyond) continue;
    Check(Decode(bytes, type, back));
    if (RoundTrips(type, text)) Check(back == text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    FromBytes(input);
  } else {
    std::wstring text;
    for (std::size_t i = 0; i + 4 <= input.size(); i += 4) {
      std::uint32_t unit;
      std::memcpy(&unit, input.data() + i, 4);
      text.push_back(static_cast<wchar_t>(unit));
    }
    FromCharacters(text);
  }
  // An encoding value outside the enumeration is refused, not converted.
  try {
    (void)vuri::DecodeString(input, static_cast<Type>(data[0]));
  } catch (const vuri::UnsupportedEncodingException&) {
    Check(data[0] > 7);
  }
  return 0;
}

namespace fuzz {

std::vector<std::string> Seeds() {
  using namespace std::string_literals;
  return {
      "\x00" "plain text"s,
      "\x00" "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"s,
      "\x00" "\xEF\xBB\xBF" "bom"s,
      "\x00" "\xE2\x82\x41\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80"s,
      "\x00" "\xCF\xF0\xE8\xE2\xE5\xF2"s,
      "\x00" "A\x00" "B\x00=\xD8\x00\xDE"s,
      "\x01" "A\x00\x00\x00\x1F\x04\x00\x00\x00\xF6\x01\x00\x00\xD8\x00\x00\xFF\xFE\x00\x00\x00\x00\x11\x00"s,
      "\x01" "\xFF\xFF\xFF\xFF"s,
  };
}

std::vector<std::string> Tokens() {
  return {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xD0", "\x80", "\xED\xA0\x80", "\x00\xD8", "\x00\xDC",
          "\xF4\x90\x80\x80", "\xC0\xAF"};
}

}  // namespace fuzz
