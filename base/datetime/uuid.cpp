#include "base/datetime/uuid.h"

#include <cstdint>
#include <memory>
#include <mutex>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/random_device.hpp>

#include "base/codecs/action_trace.h"
#include "base/codecs/encoding.h"
#include "base/codecs/exception.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/allocator.h"
#include "base/strings/destringify.h"

namespace vuri {

namespace {

const char kHex[] = "0123456789abcdef";

template <typename CharT>
std::size_t WriteUuid(const boost::uuids::uuid& uuid, CharT* out, bool hyphens) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10)) out[n++] = static_cast<CharT>('-');
    out[n++] = static_cast<CharT>(kHex[uuid.data[i] >> 4]);
    out[n++] = static_cast<CharT>(kHex[uuid.data[i] & 0x0F]);
  }
  return n;
}

template <typename CharT>
int HexValue(CharT c) {
  const auto u = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<CharT>>(c));
  if (u >= '0' && u <= '9') return static_cast<int>(u - '0');
  if (u >= 'a' && u <= 'f') return static_cast<int>(u - 'a' + 10);
  if (u >= 'A' && u <= 'F') return static_cast<int>(u - 'A' + 10);
  return -1;
}

template <typename CharT>
boost::optional<boost::uuids::uuid> Parse(const CharT* text, std::size_t size) {
  std::size_t i = 0;
  const bool braced = size > 0 && text[0] == CharT('{');
  if (braced) ++i;
  const std::size_t origin = i;
  bool any_hyphen = false;
  boost::uuids::uuid uuid{};
  for (std::size_t b = 0; b < 16; ++b) {
    if (i < size && text[i] == CharT('-')) {
      if (!(b == 4 || b == 6 || b == 8 || b == 10) || i + 1 >= size) return boost::none;
      any_hyphen = true;
      ++i;
    }
    if (i + 1 >= size) return boost::none;
    const int high = HexValue(text[i]), low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return boost::none;
    uuid.data[b] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  if (braced) {
    if (i >= size || text[i] != CharT('}')) return boost::none;
    ++i;
  }
  if (i != size) return boost::none;
  if (any_hyphen) {
    for (std::size_t pos : {8u, 13u, 18u, 23u}) {
      if (text[origin + pos] != CharT('-')) return boost::none;
    }
  }
  return uuid;
}

std::wstring AsciiText(BinaryStringView text) {
  std::wstring out;
  StlContainerAllocator<std::wstring> a(out);
  DecodeString<Encoding::ASCII>(a, text.data(), text.size(),
                                detail::BaseReplacePolicy<wchar_t>{L'\uFFFD'});
  return out;
}

[[noreturn]] void ThrowInvalid(const std::wstring& text) {
  throw Exception(trace_utils::BuildTraceErrorMessage(L"invalid uuid string: " + text));
}

[[noreturn]] void ThrowNull() {
  const std::wstring message = L"null uuid string";
  detail::LogErrorBeforeThrow(StringView(message));
  throw DeStringifyError(-1, message, detail::InternalErrorUserMessage());
}

// Sixteen bytes from two 64-bit numbers, each from two 32-bit draws (the
// first the low half), lowest byte first; then version 4 and the variant.
template <typename Engine>
boost::uuids::uuid Draw(Engine& engine) {
  boost::uuids::uuid uuid{};
  for (int half = 0; half < 2; ++half) {
    const std::uint64_t low = static_cast<std::uint32_t>(engine());
    const std::uint64_t high = static_cast<std::uint32_t>(engine());
    const std::uint64_t value = low | (high << 32);
    for (int i = 0; i < 8; ++i) uuid.data[half * 8 + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  uuid.data[8] = static_cast<std::uint8_t>((uuid.data[8] & 0x3F) | 0x80);
  uuid.data[6] = static_cast<std::uint8_t>((uuid.data[6] & 0x0F) | 0x40);
  return uuid;
}

struct TwisterGenerator {
  TwisterGenerator() { engine.seed(device); }
  boost::random::random_device device;
  boost::random::mt19937 engine;
};

}  // namespace

std::wstring UUIDToStringWithHyphen(const boost::uuids::uuid& uuid) {
  wchar_t buffer[36];
  return std::wstring(buffer, WriteUuid(uuid, buffer, true));
}
StringView UUIDToStringWithHyphen(const boost::uuids::uuid& uuid, wchar_t* buffer) {
  return StringView(buffer, WriteUuid(uuid, buffer, true));
}
BinaryStringView UUIDToStringWithHyphen(const boost::uuids::uuid& uuid, char* buffer) {
  return BinaryStringView(buffer, WriteUuid(uuid, buffer, true));
}
std::wstring UUIDToStringWithoutHyphen(const boost::uuids::uuid& uuid) {
  wchar_t buffer[32];
  return std::wstring(buffer, WriteUuid(uuid, buffer, false));
}
StringView UUIDToStringWithoutHyphen(const boost::uuids::uuid& uuid, wchar_t* buffer) {
  return StringView(buffer, WriteUuid(uuid, buffer, false));
}
BinaryStringView UUIDToStringWithoutHyphen(const boost::uuids::uuid& uuid, char* buffer) {
  return BinaryStringView(buffer, WriteUuid(uuid, buffer, false));
}

boost::optional<boost::uuids::uuid> TryUUIDFromString(StringView text) {
  return Parse(text.data(), text.size());
}
boost::optional<boost::uuids::uuid> TryUUIDFromString(BinaryStringView text) {
  return Parse(text.data(), text.size());
}

boost::uuids::uuid UUIDFromString(StringView text) {
  const auto uuid = TryUUIDFromString(text);
  if (!uuid) ThrowInvalid(text.to_string());
  return *uuid;
}
boost::uuids::uuid UUIDFromString(const std::wstring& text) { return UUIDFromString(StringView(text)); }
boost::uuids::uuid UUIDFromString(BinaryStringView text) {
  const auto uuid = TryUUIDFromString(text);
  if (!uuid) ThrowInvalid(AsciiText(text));
  return *uuid;
}
boost::uuids::uuid UUIDFromString(const wchar_t* text) {
  if (text == nullptr) ThrowNull();
  return UUIDFromString(StringView(text));
}
boost::uuids::uuid UUIDFromString(const char* text) {
  if (text == nullptr) ThrowNull();
  return UUIDFromString(BinaryStringView(text));
}

boost::uuids::uuid GenerateUUIDRandomDevice() {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  static boost::random::random_device device;
  return Draw(device);
}

boost::uuids::uuid GenerateUUIDMt19937() {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  static TwisterGenerator generator;
  return Draw(generator.engine);
}

}  // namespace vuri
