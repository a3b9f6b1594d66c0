#include "base/codecs/punycode.h"

#include <algorithm>
#include <cstdint>

#include "base/codecs/codec_exceptions.h"
#include "base/codecs/throw_helpers.h"
#include "base/strings/format.h"

namespace vuri {
namespace detail {

enum class PunycodeStatus { kSuccess, kBadInput, kBigOutput, kOverflow };

// The encoding procedure of RFC 3492, section 6.3, with the parameters of
// section 5. Writes at most `max_out` characters to `output` and stores
// their number in `out_length`.
PunycodeStatus EncodePunycode(StringView input, wchar_t* output, std::uint32_t max_out,
                              std::uint32_t& out_length) {
  constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700,
                          kInitialBias = 72, kInitialN = 128, kMaxInt = 0xFFFFFFFFu;
  auto digit = [](std::uint32_t d) -> wchar_t {
    return static_cast<wchar_t>(d < 26 ? L'a' + d : L'0' + (d - 26));
  };
  auto adapt = [](std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    for (; delta > ((kBase - kTMin) * kTMax) / 2; k += kBase) delta /= kBase - kTMin;
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
  };

  std::uint32_t out = 0;
  for (wchar_t c : input) {
    const auto value = static_cast<std::uint32_t>(c);
    if (value < 0x80) {
      if (max_out - out < 2) return PunycodeStatus::kBigOutput;
      output[out++] = c;
    } else if (static_cast<std::int32_t>(c) > 0x10FFFF || static_cast<std::int32_t>(c) < 0 ||
               (value >= 0xD800 && value <= 0xDBFF)) {
      return PunycodeStatus::kBadInput;
    }
  }
  const std::uint32_t basic = out;
  std::uint32_t handled = out;
  if (basic > 0) output[out++] = L'-';

  std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  const auto length = static_cast<std::uint32_t>(input.size());
  while (handled < length) {
    std::uint32_t m = kMaxInt;
    for (wchar_t c : input) {
      const auto value = static_cast<std::uint32_t>(c);
      if (value >= n && value < m) m = value;
    }
    if (m - n > (kMaxInt - delta) / (handled + 1)) return PunycodeStatus::kOverflow;
    delta += (m - n) * (handled + 1);
    n = m;
    for (wchar_t c : input) {
      const auto value = static_cast<std::uint32_t>(c);
      if (value < n && ++delta == 0) return PunycodeStatus::kOverflow;
      if (value == n) {
        std::uint32_t q = delta;
        for (std::uint32_t k = kBase;; k += kBase) {
          if (out >= max_out) return PunycodeStatus::kBigOutput;
          const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
          if (q < t) break;
          output[out++] = digit(t + (q - t) % (kBase - t));
          q = (q - t) / (kBase - t);
        }
        output[out++] = digit(q);
        bias = adapt(delta, handled + 1, handled == basic);
        delta = 0;
        ++handled;
      }
    }
    ++delta;
    ++n;
  }
  out_length = out;
  return PunycodeStatus::kSuccess;
}

[[noreturn]] void ThrowPunycodeException(StringView label) {
  const std::wstring message = Format(L"Failed to convert '%1%' to punycode", label);
  LogErrorBeforeThrow(message);
  throw PunycodeException(message, InternalErrorUserMessage());
}

}  // namespace detail

namespace {
constexpr std::uint32_t kLabelLimit = 256;
}  // namespace

StringView Punycode(const Allocator<wchar_t>& out, StringView label) {
  // The label goes behind the allocator's end; its start is restored when
  // the call ends, also by an exception.
  struct StartRestorer {
    const Allocator<wchar_t>& allocator;
    std::uint64_t start;
    ~StartRestorer() { allocator.SetStart(start); }
  } restorer{out, out.Start()};
  out.SetStart(out.End());
  wchar_t* at = out.Allocate(kLabelLimit);
  std::uint32_t written = 0;
  const detail::PunycodeStatus status = detail::EncodePunycode(label, at, kLabelLimit, written);
  if (status != detail::PunycodeStatus::kSuccess) {
    out.SetEnd(out.Start());
    if (out.HoldCount() < 1) out.Trim();
    detail::ThrowPunycodeException(label);
  }
  out.SetEnd(out.Start() + written);
  if (out.HoldCount() < 1) out.Trim();
  return StringView(out.Data() + out.Start(), written);
}

std::wstring Punycode(StringView label) {
  std::wstring result;
  StlContainerAllocator<std::wstring> out(result);
  Punycode(out, label);
  return result;
}

StringView ConvertAddressToIdn(const Allocator<wchar_t>& out, StringView address) {
  {
    detail::AllocatorTransaction<wchar_t> transaction(out);
    const wchar_t* const end = address.data() + address.size();
    const wchar_t* begin = address.data();
    while (!address.empty()) {
      const wchar_t* dot = std::find(begin, end, L'.');
      const StringView part(begin, static_cast<std::uint64_t>(dot - begin));
      // A negative value is no character at all: it goes to the encoder,
      // which refuses it, instead of being copied as if it were ASCII.
      bool ascii = true;
      for (wchar_t c : part) ascii = ascii && static_cast<std::uint32_t>(c) < 0x80;
      if (ascii) {
        transaction.Append(part.data(), part.size());
      } else {
        transaction.Append(L"xn--", 4);
        transaction.AppendPiece([part](const Allocator<wchar_t>& a) { Punycode(a, part); });
      }
      if (dot == end) break;
      transaction.Append(L'.');
      begin = dot + 1;
    }
  }
  return StringView(out.Data() + out.Start(), out.End() - out.Start());
}

std::wstring ConvertAddressToIdn(StringView address) {
  std::wstring result;
  StlContainerAllocator<std::wstring> out(result);
  ConvertAddressToIdn(out, address);
  return result;
}

}  // namespace vuri
