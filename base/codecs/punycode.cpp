#include "base/codecs/punycode.h"

#include <cstdint>

#include "base/codecs/codec_exceptions.h"

namespace vuri {
namespace detail {

enum class PunycodeStatus { kSuccess, kBadInput, kBigOutput, kOverflow };

// The encoding procedure of RFC 3492, section 6.3, with the parameters of
// section 5. Writes at most `max_out` characters to `output` and stores
// their number in `out_length`.
PunycodeStatus EncodePunycode(std::wstring_view input, wchar_t* output, std::uint32_t max_out,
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

[[noreturn]] void ThrowPunycodeException(std::wstring_view label) {
  std::wstring message = L"Failed to convert '";
  message += label;
  message += L"' to punycode";
  throw PunycodeException(message, InternalErrorUserMessage());
}

}  // namespace detail

namespace {
constexpr std::uint32_t kLabelLimit = 256;
}  // namespace

std::wstring_view Punycode(std::wstring& out, std::wstring_view label) {
  const std::size_t start = out.size();
  out.resize(start + kLabelLimit);
  std::uint32_t written = 0;
  const detail::PunycodeStatus status =
      detail::EncodePunycode(label, &out[start], kLabelLimit, written);
  if (status != detail::PunycodeStatus::kSuccess) {
    out.resize(start);
    detail::ThrowPunycodeException(label);
  }
  out.resize(start + written);
  return std::wstring_view(out.data() + start, written);
}

std::wstring Punycode(std::wstring_view label) {
  std::wstring out;
  Punycode(out, label);
  return out;
}

std::wstring_view ConvertAddressToIdn(std::wstring& out, std::wstring_view address) {
  const std::size_t start = out.size();
  if (address.empty()) return std::wstring_view(out.data() + start, 0);
  std::size_t begin = 0;
  for (;;) {
    const std::size_t dot = address.find(L'.', begin);
    const std::wstring_view part =
        address.substr(begin, dot == std::wstring_view::npos ? std::wstring_view::npos : dot - begin);
    bool ascii = true;
    for (wchar_t c : part) ascii = ascii && static_cast<std::int32_t>(c) < 0x80;
    if (ascii) {
      out += part;
    } else {
      out += L"xn--";
      Punycode(out, part);
    }
    if (dot == std::wstring_view::npos) break;
    out += L'.';
    begin = dot + 1;
  }
  return std::wstring_view(out.data() + start, out.size() - start);
}

std::wstring ConvertAddressToIdn(std::wstring_view address) {
  std::wstring out;
  ConvertAddressToIdn(out, address);
  return out;
}

}  // namespace vuri
